/*
 * Sorts raw notification type strings into the filter's groups and supplies the text, icon and key
 * of each group. notificationGroup does the sorting; notificationFilterIncludes relies on it to
 * decide whether a type belongs under a chip, and notificationEventLabel words the event within
 * the group it is handed. Types are compared trimmed and in lower case. Nothing is remembered
 * between calls: results come from the arguments and constant tables.
 */
#include "features/notifications/notification_filter.h"

namespace vudar {

namespace {

struct FilterText {
    const char *key;
    const char *label;
    const char *icon;
};

// Indexed by the enum's numeric value, so the rows must keep the order of NotificationFilter:
// tasks is 6 and reads the seventh row. A row out of order would still compile and show another
// group's text.
constexpr std::array<FilterText, 7> texts{{
    {"all", "Tất cả", "notifications"},
    {"messages", "Tin nhắn", "chat_bubble"},
    {"inboxWork", "Phân công & SLA", "assignment_ind"},
    {"vudar", "Lead", "person_add"},
    {"attendance", "Chấm công", "schedule"},
    {"internal", "Nội bộ", "groups"},
    {"tasks", "Công việc", "task_alt"},
}};

QString normalized(const QString &type)
{
    return type.trimmed().toLower();
}

bool isAnyOf(const QString &type, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (type == QLatin1StringView(name))
            return true;
    return false;
}

} // namespace

QString notificationFilterLabel(NotificationFilter filter)
{
    // The labels hold Vietnamese letters, so they are decoded as UTF-8; Latin-1 would garble them.
    return QString::fromUtf8(texts[std::size_t(filter)].label);
}

QString notificationFilterIcon(NotificationFilter filter)
{
    return QString::fromLatin1(texts[std::size_t(filter)].icon);
}

QString notificationFilterKey(NotificationFilter filter)
{
    return QString::fromLatin1(texts[std::size_t(filter)].key);
}

NotificationFilter notificationFilterFromKey(const QString &key)
{
    // The match is exact and case-sensitive: "Messages" falls through to all.
    for (NotificationFilter filter : allNotificationFilters)
        if (notificationFilterKey(filter) == key)
            return filter;
    return NotificationFilter::all;
}

NotificationFilter notificationGroup(const QString &rawType)
{
    const QString type = normalized(rawType);
    // The prefixes go before the looser word tests: "internal.task.assigned" also contains
    // "assign" and would otherwise land in inboxWork.
    if (type.startsWith(u"internal.chat."))
        return NotificationFilter::internal;
    if (type.startsWith(u"internal.task.") || type.startsWith(u"internal.branch.task."))
        return NotificationFilter::tasks;
    // Tested ahead of "reminder", so that "attendance_checkin_reminder" stays out of inboxWork.
    if (type.contains(u"attendance"))
        return NotificationFilter::attendance;
    if (type.contains(u"lead") || type.contains(u"contact"))
        return NotificationFilter::vudar;
    if (type.contains(u"assign") || type.contains(u"sla") || type.contains(u"reminder"))
        return NotificationFilter::inboxWork;
    if (type.contains(u"message") || type.contains(u"comment"))
        return NotificationFilter::messages;
    return NotificationFilter::all;
}

bool notificationFilterIncludes(NotificationFilter filter, const QString &type)
{
    // A type that no rule matches therefore shows under all alone.
    return filter == NotificationFilter::all || filter == notificationGroup(type);
}

// The group is taken as given, not checked against the type: vudar with
// "attendance_checkin_reminder" gives "Lead".
QString notificationEventLabel(NotificationFilter group, const QString &rawType)
{
    const QString type = normalized(rawType);
    switch (group) {
    case NotificationFilter::internal:
        return QStringLiteral("Tin nhắn nội bộ");
    case NotificationFilter::tasks:
        if (isAnyOf(type, {"internal.task.assigned", "internal.branch.task.assigned"}))
            return QStringLiteral("Công việc được giao");
        if (isAnyOf(type, {"internal.task.submitted", "internal.branch.task.submitted"}))
            return QStringLiteral("Công việc chờ duyệt");
        if (isAnyOf(type, {"internal.task.reviewed", "internal.branch.task.reviewed"}))
            return QStringLiteral("Kết quả duyệt công việc");
        // Task types without a wording of their own still get a general one; the attendance and
        // lead cases end the same way.
        return QStringLiteral("Công việc nội bộ");
    case NotificationFilter::attendance:
        if (type == u"attendance_checkin_reminder")
            return QStringLiteral("Nhắc vào ca");
        if (type == u"attendance_checkout_reminder")
            return QStringLiteral("Nhắc ra ca");
        if (type == u"smart_attendance_check_in")
            return QStringLiteral("Đã xác minh giờ đến");
        if (type == u"smart_attendance_check_out")
            return QStringLiteral("Đã xác minh giờ về");
        return QStringLiteral("Chấm công");
    case NotificationFilter::vudar:
        if (isAnyOf(type, {"lead_created", "contact.created", "contact_created"}))
            return QStringLiteral("Lead mới");
        if (isAnyOf(type, {"lead_updated", "contact.updated", "contact_updated"}))
            return QStringLiteral("Lead được cập nhật");
        return QStringLiteral("Lead");
    case NotificationFilter::inboxWork:
        // Asked first, so a type holding both "sla" and "reminder" is worded as the SLA warning.
        if (type.contains(u"sla"))
            return QStringLiteral("Cảnh báo SLA");
        if (type.contains(u"reminder"))
            return QStringLiteral("Nhắc xử lý hội thoại");
        return QStringLiteral("Phân công hội thoại");
    case NotificationFilter::messages:
        return type.contains(u"comment") ? QStringLiteral("Bình luận") : QStringLiteral("Tin nhắn");
    case NotificationFilter::all:
        break;
    }
    return QStringLiteral("Thông báo hệ thống");
}

} // namespace vudar
