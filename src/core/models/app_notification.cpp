/*
 * Turns the JSON of one notification into an AppNotification and works out what it points to: a
 * chat message, a task or an employee's attendance day. AppNotification::fromJson reads the plain
 * fields, then hands the raw id values to the two target parsers. Those check the type and the
 * format of each id and return nothing if any part does not fit, so a notification can keep its
 * text and have no target. The helpers treat a JSON null like a missing key.
 */
#include "core/models/app_notification.h"

#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"

#include <QDate>
#include <QRegularExpression>

#include <initializer_list>

namespace vudar {

namespace {

bool matches(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

// The whole text must match, so an id with a space or a sign around it is refused.
QRegularExpression anchored(const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

const QRegularExpression &id18()
{
    static const QRegularExpression pattern = anchored("[1-9][0-9]{0,17}");
    return pattern;
}

// Nineteen digits can exceed the qint64 range, so ids checked with this pattern stay text. The
// branch id is converted to a number and uses id18, whose values always fit.
const QRegularExpression &id19()
{
    static const QRegularExpression pattern = anchored("[1-9][0-9]{0,18}");
    return pattern;
}

bool present(const boost::json::value *value)
{
    return value && !value->is_null();
}

std::optional<QString> textOf(const boost::json::value *value)
{
    if (!present(value))
        return std::nullopt;
    return jsonTextForm(*value);
}

std::optional<QString> firstText(const boost::json::object &map, std::initializer_list<const char *> keys)
{
    // The first key with a non-null value wins, even if its text is empty; later keys are not
    // consulted then.
    for (const char *key : keys) {
        if (auto text = textOf(map.if_contains(key)))
            return text;
    }
    return std::nullopt;
}

// Ids of zero mean "none" to the server.
std::optional<QString> optionalId(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    // Only a lone "0" counts as none after trimming; "00" would be kept as an id.
    if (trimmed.isEmpty() || trimmed == u"0")
        return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<InternalNotificationTarget> InternalNotificationTarget::fromValues(const QString &type,
                                                                               const boost::json::value *messageId,
                                                                               const boost::json::value *taskId,
                                                                               const boost::json::value *branchId)
{
    const bool branchGiven = present(branchId);
    std::optional<qint64> branch;
    if (branchGiven) {
        const QString text = jsonTextForm(*branchId);
        // A branch that is given but malformed drops the whole target; ignoring it would turn a
        // branch message into one without a branch.
        if (!matches(id18(), text))
            return std::nullopt;
        branch = text.toLongLong();
    }
    const QString kind = type.trimmed().toLower();
    const std::optional<QString> message = textOf(messageId);
    const std::optional<QString> task = textOf(taskId);

    // A task id next to the message is tolerated unless a branch is given too. Message "12" with
    // task "3" gives a message target, and adding branch "4" gives none.
    if ((kind == u"internal.chat.message" || kind == u"internal.chat.mention") && message
        && matches(id19(), *message) && !(branch && task))
        return InternalNotificationTarget{message, std::nullopt, branch};
    // These types need a task and no branch at all; a message id that comes along is ignored.
    if ((kind == u"internal.task.assigned" || kind == u"internal.task.submitted" || kind == u"internal.task.reviewed")
        && !branchGiven && task && matches(id19(), *task))
        return InternalNotificationTarget{std::nullopt, task, std::nullopt};
    // The branch variant is stricter: branch and task are both required, a message id rules it
    // out, and the task id is limited to 18 digits.
    if ((kind == u"internal.branch.task.assigned" || kind == u"internal.branch.task.submitted"
         || kind == u"internal.branch.task.reviewed")
        && branch && !message && task && matches(id18(), *task))
        return InternalNotificationTarget{std::nullopt, task, branch};
    return std::nullopt;
}

bool SmartAttendanceTarget::isEvent(const QString &type)
{
    const QString kind = type.trimmed().toLower();
    return kind == u"smart_attendance_check_in" || kind == u"smart_attendance_check_out";
}

std::optional<SmartAttendanceTarget> SmartAttendanceTarget::fromValues(const QString &type,
                                                                       const boost::json::value *employeeId,
                                                                       const boost::json::value *workDate)
{
    if (!isEvent(type))
        return std::nullopt;
    return forEmployeeDate(employeeId, workDate);
}

std::optional<SmartAttendanceTarget> SmartAttendanceTarget::forEmployeeDate(const QString &employeeId,
                                                                            const QString &workDate)
{
    // Limits years to 2000 to 2099 and demands two-digit months and days, so "2025-2-3" fails
    // before any date is parsed.
    static const QRegularExpression datePattern = anchored("20[0-9]{2}-[0-9]{2}-[0-9]{2}");
    if (!matches(id18(), employeeId) || !matches(datePattern, workDate))
        return std::nullopt;
    // Round-tripping rejects days that do not exist, such as 2025-02-30.
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QDate date = QDate::fromString(workDate, format);
    if (!date.isValid() || date.toString(format) != workDate)
        return std::nullopt;
    return SmartAttendanceTarget{employeeId, workDate};
}

std::optional<SmartAttendanceTarget> SmartAttendanceTarget::forEmployeeDate(const boost::json::value *employeeId,
                                                                            const boost::json::value *workDate)
{
    // A missing or null value becomes empty text, which the id or date pattern then rejects.
    return forEmployeeDate(textOf(employeeId).value_or(QString()), textOf(workDate).value_or(QString()));
}

AppNotification AppNotification::fromJson(const boost::json::object &map)
{
    AppNotification n;
    n.id = textOf(map.if_contains("id")).value_or(QString());
    n.type = firstText(map, {"type", "event_type"}).value_or(QString());
    // Assigned only when a text is found, so otherwise the member keeps its default.
    if (auto summary = firstText(map, {"summary", "title"}))
        n.summary = *summary;
    n.conversationId = optionalId(textOf(map.if_contains("conversation_id")));
    n.leadId = optionalId(firstText(map, {"lead_id", "contact_id"}));

    // A branch key that is present but null still counts as a (bad) branch value.
    const boost::json::value emptyText = boost::json::string();
    const boost::json::value *branch = map.if_contains("internal_branch_id");
    // The helper present() treats null as missing, so a null branch passed on unchanged would
    // allow a target without a branch. The empty text counts as given and fails the id check,
    // while an absent key stays a null pointer and means no branch.
    if (branch && branch->is_null())
        branch = &emptyText;
    n.internalTarget = InternalNotificationTarget::fromValues(n.type, map.if_contains("internal_message_id"),
                                                              map.if_contains("task_id"), branch);
    n.attendanceTarget
        = SmartAttendanceTarget::fromValues(n.type, map.if_contains("employee_id"), map.if_contains("work_date"));

    // An unreadable creation time leaves the default in place, while the read time below takes the
    // parse result directly, empty or not.
    if (auto created = parseApiTime(map.if_contains("created_at")))
        n.createdAt = *created;
    n.readAt = parseApiTime(map.if_contains("read_at"));
    return n;
}

} // namespace vudar
