#pragma once

#include "core/models/lead.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar::leads {

// The lead rows, one shared lead a row. A list that keeps the rows' order and only adds rows at
// its end (a refreshed page, a page loaded after it) is told as changed and inserted rows, so the
// view keeps its place; any other list replaces the rows.
class LeadListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the leads screen")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        AvatarRole,
        StageLabelRole,
        StageColorRole,
        PhoneTextRole,
        HasPhoneRole,
        SourceRole,
        TimeRole,
    };
    Q_ENUM(Role)

    explicit LeadListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLeads(const QList<Lead> &rows);
    const QList<Lead> &leads() const { return m_rows; }
    std::optional<Lead> lead(const QString &id) const;
    // The display clock: the rows' relative times follow it.
    void setNow(const QDateTime &now);

private:
    QList<Lead> m_rows;
    QHash<QString, int> m_rowById;
    QDateTime m_now;
};

} // namespace vudar::leads
