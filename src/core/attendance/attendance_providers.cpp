/*
 * Loads two attendance views for the provider layer: the month answer, kept whole behind a shared
 * pointer, and the check-in and check-out feed. Both watch their inputs before the first
 * suspension and send through attendanceRequest. A month failure reaches the reader as an error,
 * whereas the feed swallows failures and becomes empty.
 */
#include "core/attendance/attendance_providers.h"

#include "core/attendance/attendance_request.h"
#include "core/models/json_readers.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/management/management_branch_selection.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "core/utils/json_text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vudar {

namespace json = boost::json;

namespace {

// A text, or a whole number read as text.
std::optional<QString> itemId(const json::value *value)
{
    if (!value || !(value->is_string() || value->is_int64() || value->is_uint64()))
        return std::nullopt;
    return jsonTextForm(*value);
}

QString typeOf(const json::object &item)
{
    const json::value *type = item.if_contains("type");
    return type && type->is_string() ? jsonTextForm(*type).trimmed().toLower() : QString();
}

} // namespace

QCoro::Task<std::shared_ptr<const json::object>> build::attendanceMonth(rt::Ref ref, AttendanceMonthKey key)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    // The value is not used; watching it makes a change of management access reload the month.
    ref.watch(managementAccessRevisionProvider);
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const AppConfig config = ref.watch(appConfigProvider);
    AttendanceCall call;
    call.query.append({QStringLiteral("month"), key.month});
    call.query.append({QStringLiteral("scope"), key.scope});
    call.query.append({QStringLiteral("page"), QString::number(key.page)});
    call.query.append({QStringLiteral("per_page"), QStringLiteral("30")});
    if (key.requestStatus)
        call.query.append({QStringLiteral("status"), *key.requestStatus});
    // The whole answer is read once and kept as it is: one arena holds it.
    call.decodeIntoArena = true;
    const QString path;
    json::object data = co_await attendanceRequest(client, config, path, session, std::move(call));
    // Moves the map into the shared object, so the decoded storage is handed on instead of being
    // duplicated.
    co_return std::make_shared<const json::object>(std::move(data));
}

NotificationFeed smartAttendanceFeedOf(const json::object &data)
{
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,80}")));
    NotificationFeed feed;
    QSet<QString> seen;
    // Each item is a copy, so the rewriting below leaves the caller's answer untouched.
    for (json::object item : jsonItems(data.if_contains("items"))) {
        const std::optional<QString> id = itemId(item.if_contains("id"));
        if (!id || !idPattern.match(*id).hasMatch() || seen.contains(*id))
            continue;
        // Recorded before the type test, so a later item with the same id is skipped even when
        // this one turns out to be of another type.
        seen.insert(*id);
        const QString type = typeOf(item);
        if (type != QStringLiteral("smart_attendance_check_in") && type != QStringLiteral("smart_attendance_check_out"))
            continue;
        // The prefix is added after the pattern and duplicate tests, which work on the bare id: 42
        // is checked as "42" and becomes "smart-attendance:42".
        item["id"] = json::string((QStringLiteral("smart-attendance:") + *id).toStdString());
        // The time of the event takes the place of any created_at; without occurred_at the field
        // is removed, so a different time cannot pass for it.
        if (const json::value *occurred = item.if_contains("occurred_at"))
            item["created_at"] = *occurred;
        else
            item.erase("created_at");
        AppNotification notification = AppNotification::fromJson(item);
        if (notification.attendanceTarget)
            feed.items.push_back(std::move(notification));
    }
    // Counts outside the range are pulled to its ends: -3 gives 0 and 12000 gives 9999.
    feed.unreadCount = std::clamp<qint64>(apiInt(data.if_contains("unread_count")), 0, 9999);
    return feed;
}

QCoro::Task<NotificationFeed> build::smartAttendanceFeed(rt::Ref ref)
{
    // Unlike most readers, an unknown connectivity does not count as online here.
    const rt::AsyncValue<bool> connectivity = ref.watch(connectivityProvider);
    if (!connectivity.valueOr(false))
        co_return NotificationFeed();
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    const AppConfig config = ref.watch(appConfigProvider);
    // Session and configuration must both be of the company profile; a mismatch gives an empty
    // feed without a request.
    if (!session || session->backendProfile() != BackendProfile::company || config.profile() != BackendProfile::company)
        co_return NotificationFeed();
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const QString path = QStringLiteral("/smart/notifications");
    QueryItems query;
    query.append({QStringLiteral("limit"), QStringLiteral("50")});
    NotificationFeed feed;
    // Covers transport, refusal and decoding alike, so this feed's failure never reaches its
    // readers as an error.
    try {
        json::object data = co_await attendanceRequest(client, config, path, session, std::nullopt, std::move(query));
        feed = smartAttendanceFeedOf(data);
    } catch (...) {
        feed = NotificationFeed();
    }
    co_return feed;
}

} // namespace vudar
