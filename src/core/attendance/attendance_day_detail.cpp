/*
 * Loads one employee's attendance day and hands it on only while it still fits the key it was
 * opened for. The provider first compares the signed-in session, the connection and the branch
 * selection with the key and gives an empty result on a mismatch. Only then does it send the
 * request, and the answer has to name the key's employee and day before it is returned; otherwise
 * an ApiFailure comes out. The map link stands apart from that path and depends on nothing but the
 * coordinates passed in.
 */
#include "core/attendance/attendance_day_detail.h"

#include "core/attendance/attendance_request.h"
#include "core/management/management_branch_selection.h"
#include "core/models/json_readers.h"
#include "core/models/notification_session.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "core/utils/json_text.h"

#include <QUrlQuery>

#include <charconv>
#include <cmath>

namespace vudar {

namespace json = boost::json;

namespace {

// The company role code wins; the name of the user's general role stands in only when there is no
// code.
QString roleOf(const AuthSession &session)
{
    return session.user().companyRoleCode.value_or(session.user().role.name());
}

// A number as the answer wrote it: an integer bare, a real in its shortest exact form.
std::optional<std::pair<double, QString>> coordinate(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return std::pair{double(value->get_int64()), QString::number(value->get_int64())};
    if (value->is_uint64())
        return std::pair{double(value->get_uint64()), QString::number(value->get_uint64())};
    // Numbers sent as JSON strings end here too, since no numeric kind matches them.
    if (!value->is_double() || !std::isfinite(value->get_double()))
        return std::nullopt;
    // The shortest form of a double fits well within 64 characters, so the result's error code is
    // not consulted. 10.5 becomes "10.5" and 0.00001 becomes "1e-05".
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value->get_double());
    return std::pair{value->get_double(), QString::fromLatin1(text, int(written.ptr - text))};
}

} // namespace

bool isCurrentDetailOwner(const AuthSessionPtr &owner, const AuthSessionPtr &current)
{
    return owner && current && roleOf(*owner) == roleOf(*current) && isSameNotificationSession(owner, current);
}

std::optional<QUrl> attendanceMapUrl(const json::value *coordinates)
{
    const json::object *map = coordinates ? coordinates->if_object() : nullptr;
    if (!map)
        return std::nullopt;
    const auto latitude = coordinate(map->if_contains("latitude"));
    const auto longitude = coordinate(map->if_contains("longitude"));
    // The bounds themselves pass, and a zero on one axis alone is a valid position.
    if (!latitude || !longitude || std::abs(latitude->first) > 90 || std::abs(longitude->first) > 180
        || (latitude->first == 0 && longitude->first == 0))
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("www.google.com"));
    url.setPath(QStringLiteral("/maps/search/"));
    const QString query = latitude->second + u',' + longitude->second;
    // The comma is percent-encoded before strict parsing: 10.5 and 106 leave as query=10.5%2C106.
    url.setQuery(QStringLiteral("api=1&query=") + QString::fromLatin1(QUrl::toPercentEncoding(query)),
                 QUrl::StrictMode);
    return url;
}

void requireAttendanceDetailEcho(const json::object &data, const AttendanceDetailKey &key)
{
    const json::value *employee = data.if_contains("employee_id");
    const json::value *day = data.if_contains("work_date");
    const bool sameEmployee = employee && !employee->is_null() && jsonTextForm(*employee) == key.target.employeeId;
    const bool sameDay = day && day->is_string() && jsonTextForm(*day) == key.target.workDate;
    // Without an expected branch the answer's branch_id is not looked at.
    const bool sameBranch = !key.branchId || isJsonIntegerEqual(data.if_contains("branch_id"), *key.branchId);
    if (!sameEmployee || !sameDay || !sameBranch)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận được chi tiết này."));
}

QCoro::Task<std::optional<json::object>> build::attendanceDayDetail(rt::Ref ref, AttendanceDetailKey key)
{
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    const bool online = !knownOffline(ref.watch(connectivityProvider));
    if (!isCurrentDetailOwner(key.owner, current) || !online)
        co_return std::nullopt;
    // Watched for its changes alone; the value is dropped.
    ref.watch(managementAccessRevisionProvider);
    ref.watch(managementBranchSelectionProvider);
    const std::optional<qint64> selected = additionalManagementBranchId(
        ref.container().read(managementBranchSelectionProvider.notifier())->forOwner(key.owner));
    // A selected branch must equal both the one stored at opening and the expected one. With 7
    // selected, a branchId of 9 or an empty one gives nothing; with none selected at either time,
    // branchId is free.
    if (selected != key.selectedBranch || (selected && selected != key.branchId))
        co_return std::nullopt;
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const AppConfig config = ref.watch(appConfigProvider);
    AttendanceCall call;
    call.query.append({QStringLiteral("employee_id"), key.target.employeeId});
    call.query.append({QStringLiteral("work_date"), key.target.workDate});
    call.reviewBranch = selected;
    const QString path = QStringLiteral("/smart/team-detail");
    json::object data = co_await attendanceRequest(client, config, path, key.owner, std::move(call));
    // Must run before the data is returned, as callers get the object without any further mark of
    // whose day it is.
    requireAttendanceDetailEcho(data, key);
    co_return data;
}

} // namespace vudar
