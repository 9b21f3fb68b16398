#pragma once

#include "core/models/app_notification.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>

#include <vector>

namespace vudar {

// The entries of the notification centre, newest first. A new set of entries is merged into the
// rows (removed, moved, inserted, changed), never reset, so the list keeps its place; the time
// labels follow the display clock through setNow().
class NotificationListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        IconRole,
        TitleRole,
        SubtitleRole,
        UnreadRole,
        TimeRole,
        OpeningRole,
    };

    explicit NotificationListModel(QObject *parent = nullptr);

    void setEntries(std::vector<AppNotification> entries);
    void setNow(const QDateTime &now);
    // The entry being opened (empty: none).
    void setOpening(const QString &id);

    const AppNotification *find(const QString &id) const;
    int rowOf(const QString &id) const { return m_rows.value(id, -1); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The title and subtitle an entry shows: the summary when it says more than the event label.
    static QString titleOf(const AppNotification &n);
    static QString subtitleOf(const AppNotification &n);

private:
    void reindex();
    QList<int> changedRoles(const AppNotification &before, const AppNotification &after) const;

    std::vector<AppNotification> m_entries;
    QHash<QString, int> m_rows;
    QDateTime m_now;
    QString m_opening;
};

} // namespace vudar
