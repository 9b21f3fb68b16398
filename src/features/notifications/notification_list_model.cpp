/*
 * Presents notifications to a view as a flat list and turns each new set of entries into the
 * smallest row signals it can, instead of a reset. setEntries removes, inserts, moves and
 * refreshes rows, while the id-to-row index is rebuilt after structural changes so that lookups
 * stay right. Titles, icons and time labels are computed on request from the entry, the stored
 * current time and the id being opened; setNow and setOpening signal just the rows those values
 * affect.
 */
#include "features/notifications/notification_list_model.h"

#include "core/utils/vietnam_time.h"
#include "features/notifications/notification_filter.h"

#include <QSet>

namespace vudar {

namespace {

bool summarySaysMore(const AppNotification &n)
{
    // A summary that is blank, repeats the type or equals the event label adds nothing. For type
    // "lead_created", the summary "LEAD_CREATED" is dropped and the title becomes "Lead mới" with
    // no subtitle.
    const QString summary = n.summary.trimmed();
    return !summary.isEmpty() && summary.compare(n.type.trimmed(), Qt::CaseInsensitive) != 0
           && summary != notificationEventLabel(n.type);
}

} // namespace

NotificationListModel::NotificationListModel(QObject *parent) : QAbstractListModel(parent) {}

QString NotificationListModel::titleOf(const AppNotification &n)
{
    return summarySaysMore(n) ? n.summary.trimmed() : notificationEventLabel(n.type);
}

QString NotificationListModel::subtitleOf(const AppNotification &n)
{
    return summarySaysMore(n) ? notificationEventLabel(n.type) : QString();
}

int NotificationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant NotificationListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, out-of-range and child indexes before the row is used to address the
    // vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppNotification &n = m_entries[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return n.id;
    case IconRole:
        return notificationFilterIcon(notificationGroup(n.type));
    case TitleRole:
    case Qt::DisplayRole:
        return titleOf(n);
    case SubtitleRole:
        return subtitleOf(n);
    case UnreadRole:
        return !n.readAt.has_value();
    case TimeRole:
        return VietnamTime::relative(n.createdAt, m_now);
    case OpeningRole:
        // The empty test keeps an entry with an empty id from being marked while nothing is
        // opening.
        return !m_opening.isEmpty() && n.id == m_opening;
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    return {{IdRole, "notificationId"}, {IconRole, "groupIcon"},     {TitleRole, "title"},    {SubtitleRole, "subtitle"},
            {UnreadRole, "unread"},     {TimeRole, "timeLabel"}, {OpeningRole, "opening"}};
}

// Null when the id is not listed. The pointer goes into the entry vector, so it must not be kept
// across setEntries.
const AppNotification *NotificationListModel::find(const QString &id) const
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &m_entries[std::size_t(row)];
}

void NotificationListModel::reindex()
{
    m_rows.clear();
    for (int i = 0; i < int(m_entries.size()); ++i)
        m_rows.insert(m_entries[std::size_t(i)].id, i);
}

// Expects two versions of the same id. Title and subtitle also depend on the type, through the
// event label; readAt counts only as set or unset.
QList<int> NotificationListModel::changedRoles(const AppNotification &a, const AppNotification &b) const
{
    QList<int> roles;
    if (a.type != b.type)
        roles << IconRole;
    if (a.type != b.type || a.summary != b.summary)
        roles << TitleRole << Qt::DisplayRole << SubtitleRole;
    if (a.readAt.has_value() != b.readAt.has_value())
        roles << UnreadRole;
    if (VietnamTime::relative(a.createdAt, m_now) != VietnamTime::relative(b.createdAt, m_now))
        roles << TimeRole;
    return roles;
}

// Works from front to back, so rows before i already match the wanted order. From [A, B, C] to [C,
// A, D]: B is removed, C moves from row 1 to 0, A stays, D is inserted at row 2.
void NotificationListModel::setEntries(std::vector<AppNotification> entries)
{
    // One row per id: a later duplicate is the same notification listed twice.
    std::vector<AppNotification> wanted;
    QSet<QString> ids;
    for (AppNotification &n : entries) {
        if (!ids.contains(n.id)) {
            ids.insert(n.id);
            wanted.push_back(std::move(n));
        }
    }
    // Backwards, so that an erased row does not shift those still to be examined.
    for (int row = int(m_entries.size()) - 1; row >= 0; --row) {
        if (!ids.contains(m_entries[std::size_t(row)].id)) {
            beginRemoveRows({}, row, row);
            m_entries.erase(m_entries.begin() + row);
            endRemoveRows();
        }
    }
    reindex();
    for (int i = 0; i < int(wanted.size()); ++i) {
        AppNotification &n = wanted[std::size_t(i)];
        const int at = m_rows.value(n.id, -1);
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_entries.insert(m_entries.begin() + i, std::move(n));
            endInsertRows();
            reindex();
            continue;
        }
        if (at != i) {
            // Here at is greater than i, since earlier rows are settled; the move is always
            // upwards, and i is a valid destination both for Qt and for the insert after the
            // erase.
            beginMoveRows({}, at, at, {}, i);
            AppNotification moving = std::move(m_entries[std::size_t(at)]);
            m_entries.erase(m_entries.begin() + at);
            m_entries.insert(m_entries.begin() + i, std::move(moving));
            endMoveRows();
            reindex();
        }
        // Compared before the new entry overwrites the old one, which is needed to tell what
        // changed.
        const QList<int> roles = changedRoles(m_entries[std::size_t(i)], n);
        m_entries[std::size_t(i)] = std::move(n);
        if (!roles.isEmpty())
            emit dataChanged(index(i), index(i), roles);
    }
}

void NotificationListModel::setNow(const QDateTime &now)
{
    const QDateTime before = m_now;
    // Stored before the signals, because a view answers dataChanged by reading data() again.
    m_now = now;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const QDateTime &at = m_entries[std::size_t(i)].createdAt;
        if (VietnamTime::relative(at, before) != VietnamTime::relative(at, now))
            emit dataChanged(index(i), index(i), {TimeRole});
    }
}

void NotificationListModel::setOpening(const QString &id)
{
    if (id == m_opening)
        return;
    // Both the row losing the mark and the one gaining it are signalled, after the swap. An id not
    // listed yet is still kept, so its row shows as opening once inserted.
    const QString before = std::exchange(m_opening, id);
    for (const QString &changed : {before, id}) {
        const int row = rowOf(changed);
        if (!changed.isEmpty() && row >= 0)
            emit dataChanged(index(row), index(row), {OpeningRole});
    }
}

} // namespace vudar
