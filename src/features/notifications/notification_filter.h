#pragma once

#include <QString>

#include <array>

namespace vudar {

// The groups of the notification centre's filter, in the order its chips show them. `all` is also
// the group of a notification that fits no other.
enum class NotificationFilter { all, messages, inboxWork, vudar, attendance, internal, tasks };

inline constexpr std::array<NotificationFilter, 7> allNotificationFilters{
    NotificationFilter::all,        NotificationFilter::messages, NotificationFilter::inboxWork,
    NotificationFilter::vudar,      NotificationFilter::attendance, NotificationFilter::internal,
    NotificationFilter::tasks};

QString notificationFilterLabel(NotificationFilter filter);
// A name of the application's icons.
QString notificationFilterIcon(NotificationFilter filter);
// Stable names for QML and object names ("all", "messages", …); none gives `all`.
QString notificationFilterKey(NotificationFilter filter);
NotificationFilter notificationFilterFromKey(const QString &key);

// The group of a notification type; the first rule that matches wins.
NotificationFilter notificationGroup(const QString &type);
bool notificationFilterIncludes(NotificationFilter filter, const QString &type);
// What happened, in words, for the group and the type.
QString notificationEventLabel(NotificationFilter group, const QString &type);
inline QString notificationEventLabel(const QString &type)
{
    return notificationEventLabel(notificationGroup(type), type);
}

} // namespace vudar
