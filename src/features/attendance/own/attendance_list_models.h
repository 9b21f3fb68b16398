#pragma once

#include "features/attendance/own/attendance_month.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vudar {

// What a row shows beyond its record: the scope and the month's rights decide the actions.
struct AttendanceRowContext {
    bool team = false;
    bool correctionsAllowed = false; // own scope, open month, requests may be created
    bool actionsAllowed = false;     // the month is open
    QStringList requestTypes;
    QDate today;
    bool operator==(const AttendanceRowContext &) const = default;
};

// The correction types a record may offer ("adjust_checkin", "adjust_checkout"); none for a day
// after today, before 1 January two years back, or without a time to correct.
QStringList attendanceCorrectionOptions(const AttendanceDailyRecord &record, const AttendanceRowContext &context);

// The rows both lists share: one shared record a row and the context they are shown in.
template <typename Record>
class AttendanceRowList : public QAbstractListModel {
public:
    using Ptr = std::shared_ptr<const Record>;
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    Ptr at(int row) const { return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)] : nullptr; }

protected:
    // A list of another length is reset; one of the same length keeps its rows and tells only
    // those whose record changed, or all of them when the context changed.
    void replaceRows(std::vector<Ptr> rows, AttendanceRowContext context, bool (*same)(const Record &, const Record &))
    {
        const bool contextChanged = !(context == m_context);
        m_context = std::move(context);
        if (rows.size() != m_rows.size()) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const bool unchanged = m_rows[i] == rows[i] || same(*m_rows[i], *rows[i]);
            m_rows[i] = std::move(rows[i]);
            if (!unchanged || contextChanged)
                emit dataChanged(index(int(i)), index(int(i)));
        }
    }

    std::vector<Ptr> m_rows;
    AttendanceRowContext m_context;
};

// The month's daily records, in the answer's order.
class AttendanceDailyModel : public AttendanceRowList<AttendanceDailyRecord> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the attendance page")

public:
    enum Role { TitleRole = Qt::UserRole + 1, TextRole, GpsVerifiedRole, CorrectionRole, WorkDateRole };

    using AttendanceRowList::AttendanceRowList;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows of the same records stay; only changed rows are told.
    void setRows(std::vector<AttendanceDailyPtr> rows, AttendanceRowContext context);
};

// One page of the month's requests, in the answer's order.
class AttendanceRequestModel : public AttendanceRowList<AttendanceRequestRecord> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the attendance page")

public:
    enum Role { TitleRole = Qt::UserRole + 1, TextRole, CanCancelRole, CanDecideRole, RequestIdRole };

    using AttendanceRowList::AttendanceRowList;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<AttendanceRequestPtr> rows, AttendanceRowContext context);
    AttendanceRequestPtr byId(qint64 id) const;

    static QString textOf(const AttendanceRequestRecord &r, bool team);
};

} // namespace vudar
