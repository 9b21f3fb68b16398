/*
 * Loads one month of GPS attendance for the signed-in session and turns the answer into day
 * entries. A key made of the session's identity and the month selects the provider entry. The
 * build function derives that key again from the current session, refuses to fetch when the two
 * differ, and passes the answer to the parser, which either throws or returns the days.
 * Invalidation derives the key in the same way, so it reaches the same entry.
 */
#include "features/attendance/own/attendance_history.h"

#include "core/attendance/attendance_request.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "core/utils/vietnam_time.h"

#include <QSet>

#include <algorithm>

namespace vudar {

namespace json = boost::json;

namespace {

QString textOf(const json::value *value)
{
    if (!value || !value->is_string())
        return QString();
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

} // namespace

// An unknown or empty status, such as one left out of the answer, gets the last label.
QString SmartAttendanceHistoryDay::statusLabel() const
{
    if (status == u"completed")
        return QStringLiteral("Đã xác minh giờ đến và giờ về");
    if (status == u"working")
        return QStringLiteral("Đã xác minh giờ đến");
    if (status == u"temporarily_outside")
        return QStringLiteral("Tạm ra ngoài khu vực làm việc");
    if (status == u"incomplete")
        return QStringLiteral("Chưa xác minh giờ về");
    if (status == u"not_confirmed")
        return QStringLiteral("Chưa xác nhận lượt chấm công GPS");
    return QStringLiteral("Chưa rõ trạng thái xác minh");
}

SmartAttendanceHistory SmartAttendanceHistory::fromApi(const json::object &data, const QString &month)
{
    const json::value *available = data.if_contains("available");
    const json::value *items = data.if_contains("items");
    // Runs before the availability test, so an unavailable month must still carry an items array.
    if (!available || !available->is_bool() || textOf(data.if_contains("month")) != month
        || textOf(data.if_contains("timezone")) != u"Asia/Ho_Chi_Minh" || !items || !items->is_array())
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận lịch sử GPS của tháng này."));
    SmartAttendanceHistory history;
    // Leaves available false, which sets this case apart from an available month without days.
    if (!available->get_bool())
        return history;
    history.available = true;
    QSet<QDate> seen;
    int looked = 0;
    for (const json::value &item : items->get_array()) {
        if (!item.is_object())
            continue;
        // Counts objects before they are validated, so malformed and duplicate days also use up
        // the 31.
        if (++looked > 31)
            break;
        const json::object &map = item.get_object();
        const QString workDate = textOf(map.if_contains("work_date"));
        // For month 2024-05 this admits 2024-05-07 and drops 2024-06-01.
        if (workDate.size() != 10 || !workDate.startsWith(month + u'-'))
            continue;
        const QDateTime parsed = QDateTime::fromString(workDate + QStringLiteral("T00:00:00Z"), Qt::ISODate);
        // Writing the parsed date back must give the same ten characters, so no entry can land on
        // another day than its text names. Midnight UTC keeps the device's zone out of it.
        if (!parsed.isValid() || !parsed.toUTC().toString(Qt::ISODate).startsWith(workDate))
            continue;
        const QDate date = parsed.toUTC().date();
        // The first valid entry of a date wins; later ones are dropped.
        if (seen.contains(date))
            continue;
        seen.insert(date);
        SmartAttendanceHistoryDay day;
        day.date = date;
        day.branchName = textOf(map.if_contains("branch_name")).trimmed();
        day.checkInAt = parseApiTime(map.if_contains("check_in_at"));
        day.checkOutAt = parseApiTime(map.if_contains("check_out_at"));
        const json::value *review = map.if_contains("review_required");
        day.reviewRequired = review && review->is_bool() && review->get_bool();
        day.status = textOf(map.if_contains("status"));
        history.days.push_back(std::move(day));
    }
    std::stable_sort(history.days.begin(), history.days.end(),
                     [](const SmartAttendanceHistoryDay &a, const SmartAttendanceHistoryDay &b) { return a.date > b.date; });
    return history;
}

std::optional<SmartHistoryKey> smartHistoryKey(const AuthSessionPtr &session, const QString &month)
{
    if (!session)
        return std::nullopt;
    // The session calls may throw rt::Exception, which here means no key; other exceptions pass
    // through.
    try {
        return SmartHistoryKey{session->credentialGeneration(), month, session->principalNamespace()};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

QCoro::Task<SmartAttendanceHistory> build::smartAttendanceHistory(rt::Ref ref, SmartHistoryKey key)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    // An empty optional also differs from the key, so a session that yields no key is refused too.
    if (!session || smartHistoryKey(session, key.month) != key)
        throw ApiFailure(QStringLiteral("Phiên đăng nhập đã thay đổi."), 401);
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const AppConfig config = ref.watch(appConfigProvider);
    AttendanceCall call;
    call.query.append({QStringLiteral("month"), key.month});
    const QString path = QStringLiteral("/smart/history");
    const json::object data = co_await attendanceRequest(client, config, path, session, std::move(call));
    // Checks the answer against the same month that was sent in the query.
    co_return SmartAttendanceHistory::fromApi(data, key.month);
}

void invalidateAttendanceHistory(rt::ProviderContainer &container, const AuthSessionPtr &session, const QString &month)
{
    // Without a key there is no entry to address, so nothing happens.
    if (const std::optional<SmartHistoryKey> key = smartHistoryKey(session, month))
        container.invalidate(smartAttendanceHistoryProvider(*key));
}

} // namespace vudar
