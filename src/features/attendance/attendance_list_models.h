#pragma once

#include "features/attendance/attendance_month.h"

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

// The month's daily records, in the answer's order.
class AttendanceDailyModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the attendance page")

public:
    enum Role { TitleRole = Qt::UserRole + 1, TextRole, GpsVerifiedRole, CorrectionRole, WorkDateRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows of the same records stay; only changed rows are told.
    void setRows(std::vector<AttendanceDailyPtr> rows, AttendanceRowContext context);
    AttendanceDailyPtr at(int row) const;

private:
    std::vector<AttendanceDailyPtr> m_rows;
    AttendanceRowContext m_context;
};

// One page of the month's requests, in the answer's order.
class AttendanceRequestModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the attendance page")

public:
    enum Role { TitleRole = Qt::UserRole + 1, TextRole, CanCancelRole, CanDecideRole, RequestIdRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<AttendanceRequestPtr> rows, AttendanceRowContext context);
    AttendanceRequestPtr at(int row) const;
    AttendanceRequestPtr byId(qint64 id) const;

    static QString textOf(const AttendanceRequestRecord &r, bool team);

private:
    std::vector<AttendanceRequestPtr> m_rows;
    AttendanceRowContext m_context;
};

} // namespace vudar
