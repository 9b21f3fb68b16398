/*
 * Reads the ERP's team map and location-sharing replies into checked values, and sends the
 * requests for them. Both readers keep one order: an explicit available=false ends the reading
 * early, then the privacy terms must match, then the remaining fields are required. A fault in the
 * reply as a whole throws ApiFailure, while a single bad person or branch entry is just left out.
 * The map request also takes the management branch selection before sending and compares it again
 * afterwards, so an answer for a selection that has since changed is not shown.
 */
#include "core/attendance/attendance_location.h"

#include "core/attendance/attendance_request.h"
#include "core/management/management_branch_selection.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace vudar {

namespace json = boost::json;

namespace {

// Applies to people and branches separately.
constexpr int itemLimit = 500;
const QString incompleteMap = QStringLiteral("ERP chưa trả về khu vực làm việc đã xác minh.");
const QString otherBranch = QStringLiteral("ERP chưa xác nhận chi nhánh của bản đồ.");

// Missing, null and blank values all come out empty, so callers need a single isEmpty() test.
QString textOf(const json::value *value)
{
    if (!value || value->is_null())
        return QString();
    return jsonTextForm(*value).trimmed();
}

// A missing value, a null, a 0 or the text "false" equals neither true nor false. A reply without
// "available" therefore does not pass as unavailable; it goes on to the stricter checks and fails
// there.
bool isExactly(const json::value *value, bool expected)
{
    return value && value->is_bool() && value->get_bool() == expected;
}

void validatePrivacy(const json::object &data)
{
    const json::value *precision = data.if_contains("precision");
    const json::value *expiry = data.if_contains("expires_after_seconds");
    const bool workplace = precision && precision->is_string() && precision->get_string() == "workplace_area";
    // The number is accepted in each numeric kind the parser can produce, so 600 and 600.0 both
    // pass, but the text "600" does not.
    const bool tenMinutes = expiry
        && ((expiry->is_int64() && expiry->get_int64() == 600) || (expiry->is_uint64() && expiry->get_uint64() == 600)
            || (expiry->is_double() && expiry->get_double() == 600.0));
    if (!workplace || !tenMinutes)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận giới hạn chia sẻ khu vực."));
}

// The first `itemLimit` maps of a list.
QList<const json::object *> firstMaps(const json::value *value)
{
    // The pointers lead into the caller's JSON value, which must outlive this list.
    QList<const json::object *> maps;
    if (!value || !value->is_array())
        return maps;
    for (const json::value &item : value->get_array()) {
        if (maps.size() == itemLimit)
            break;
        // Entries that are not objects are skipped without using up the limit.
        if (item.is_object())
            maps.append(&item.get_object());
    }
    return maps;
}

} // namespace

std::optional<QDateTime> attendanceMapTimestamp(const json::value *value)
{
    // A zone is mandatory: "2024-05-01T08:00:00Z" matches, the same text without the Z does not.
    // The fraction may have one to six digits.
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})T(?:[01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d(?:\\.\\d{1,6})?(?:Z|[+-](?:[01]\\d|2[0-3]):[0-5]\\d)$"));
    if (!value || !value->is_string())
        return std::nullopt;
    const json::string &raw = value->get_string();
    const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString day = match.captured(1);
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // The pattern checks only the shape of the day, so 2024-02-30 gets this far and is stopped
    // here.
    if (!date.isValid() || date.toString(QStringLiteral("yyyy-MM-dd")) != day)
        return std::nullopt;
    return parseApiTime(text);
}

std::optional<AttendanceAreaPerson> AttendanceAreaPerson::fromApi(const json::object &item)
{
    AttendanceAreaPerson person;
    person.employeeId = textOf(item.if_contains("employee_id"));
    person.displayName = textOf(item.if_contains("subject_display_name"));
    person.branchId = apiInt(item.if_contains("branch_id"));
    person.branchName = textOf(item.if_contains("branch_name"));
    person.officeId = apiInt(item.if_contains("geofence_id"));
    person.areaName = textOf(item.if_contains("area_name"));
    const std::optional<double> latitude = apiNum(item.if_contains("latitude"));
    const std::optional<double> longitude = apiNum(item.if_contains("longitude"));
    const std::optional<double> radius = apiNum(item.if_contains("radius_m"));
    // QDateTime holds no more than milliseconds, so the finer part of each time is kept beside it
    // for the span below.
    int observedMicros = 0;
    int expiresMicros = 0;
    std::optional<QDateTime> observed = attendanceMapTimestamp(item.if_contains("observed_at"));
    std::optional<QDateTime> expires = attendanceMapTimestamp(item.if_contains("expires_at"));
    // A parsed time proves the key is present, which makes the dereference of if_contains valid.
    if (observed)
        parseApiTime(*item.if_contains("observed_at"), &observedMicros);
    if (expires)
        parseApiTime(*item.if_contains("expires_at"), &expiresMicros);
    // The ids, position, radius and both times are required, with 100 and 150 metres still
    // allowed. The display, branch and area names may be empty.
    if (person.employeeId.isEmpty() || person.branchId <= 0 || person.officeId <= 0 || !latitude
        || std::abs(*latitude) > 90 || !longitude || std::abs(*longitude) > 180 || !radius || *radius < 100
        || *radius > 150 || !observed || !expires)
        return std::nullopt;
    // Microseconds count: one more than ten minutes is already too long.
    const qint64 span = (observed->msecsTo(*expires)) * 1000 + (expiresMicros - observedMicros);
    // Exactly ten minutes passes: 600000 ms * 1000 is 600000000, and one microsecond more is
    // refused. Times in the same millisecond with finer parts 400 and 900 give 0 + 500 and pass;
    // equal or reversed times do not.
    if (span <= 0 || span > 600'000'000)
        return std::nullopt;
    person.latitude = *latitude;
    person.longitude = *longitude;
    person.observedAt = *observed;
    person.expiresAt = *expires;
    return person;
}

bool AttendanceAreaPerson::isVisibleAt(const QDateTime &now) const
{
    // The end is exclusive, while the start allows for a device clock up to 15 seconds behind. A
    // person observed at 08:00:10 already shows at 08:00:00, but not at 07:59:54.
    return expiresAt > now && observedAt <= now.addSecs(15);
}

AttendanceMapSnapshot AttendanceMapSnapshot::fromApi(const json::object &data)
{
    const json::value *stamp = data.if_contains("generated_at");
    // server_time stands in only when generated_at is absent; a null or malformed generated_at
    // stays in use and yields no timestamp.
    if (!stamp)
        stamp = data.if_contains("server_time");
    AttendanceMapSnapshot snapshot;
    snapshot.generatedAt = attendanceMapTimestamp(stamp);
    // Returns before the privacy check, so an unavailable map need not state its terms; the
    // timestamp may be empty here.
    if (isExactly(data.if_contains("available"), false))
        return snapshot;
    validatePrivacy(data);
    const json::value *items = data.if_contains("items");
    // From here on the timestamp is required, and "live" must be present and false.
    if (!isExactly(data.if_contains("available"), true) || !snapshot.generatedAt
        || !isExactly(data.if_contains("live"), false) || !items || !items->is_array())
        throw ApiFailure(incompleteMap);
    snapshot.available = true;
    for (const json::object *item : firstMaps(items)) {
        if (std::optional<AttendanceAreaPerson> person = AttendanceAreaPerson::fromApi(*item))
            snapshot.people.append(std::move(*person));
    }
    // Holds each branch's index in the list, which stays valid as the list grows.
    QHash<qint64, qsizetype> positions;
    for (const json::object *item : firstMaps(data.if_contains("branches"))) {
        const qint64 id = apiInt(item->if_contains("id"));
        const QString name = textOf(item->if_contains("name"));
        if (id <= 0 || name.isEmpty())
            continue;
        // A repeated id keeps its first place and takes the latest name: 3 "A", 5 "B", 3 "C" gives
        // 3 "C", 5 "B".
        if (const auto at = positions.constFind(id); at != positions.constEnd()) {
            snapshot.branches[*at].name = name;
            continue;
        }
        positions.insert(id, snapshot.branches.size());
        snapshot.branches.append(AttendanceMapBranch{id, name});
    }
    const qint64 cursor = apiInt(data.if_contains("next_cursor"));
    // Anything below 1 leaves nextCursor as it was, so it is not offered as a further page.
    if (cursor >= 1)
        snapshot.nextCursor = cursor;
    return snapshot;
}

AttendanceSharingState AttendanceSharingState::fromApi(const json::object &data)
{
    AttendanceSharingState state;
    // Set before the early return, so the right to view the team map is reported even when sharing
    // is unavailable.
    state.canViewTeamMap = isExactly(data.if_contains("can_view_team_map"), true);
    if (isExactly(data.if_contains("available"), false))
        return state;
    validatePrivacy(data);
    const json::value *enabled = data.if_contains("enabled");
    if (!isExactly(data.if_contains("available"), true) || !enabled || !enabled->is_bool())
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận được tùy chọn chia sẻ."));
    state.available = true;
    state.enabled = enabled->get_bool();
    return state;
}

SmartAttendanceLocationApi::SmartAttendanceLocationApi(std::shared_ptr<ApiClient> client, AppConfig config,
                                                       AttendanceSelectionReader selection)
    : m_client(std::move(client)), m_config(std::move(config)), m_selection(std::move(selection))
{
}

// Asks the reader afresh on each call, which is what lets map() notice a change. Without a reader
// there is no review branch.
std::optional<qint64> SmartAttendanceLocationApi::reviewBranch(const AuthSessionPtr &session) const
{
    if (!m_selection)
        return std::nullopt;
    return additionalManagementBranchId(m_selection(session));
}

QCoro::Task<AttendanceMapSnapshot> SmartAttendanceLocationApi::map(AuthSessionPtr session,
                                                                   std::optional<qint64> branchId,
                                                                   std::optional<qint64> cursor)
{
    // Taken before the await, and both the request and the checks after it use this value.
    const std::optional<qint64> review = reviewBranch(session);
    AttendanceCall call;
    if (branchId)
        call.query.append({QStringLiteral("branch_id"), QString::number(*branchId)});
    if (cursor)
        call.query.append({QStringLiteral("cursor"), QString::number(*cursor)});
    call.query.append({QStringLiteral("limit"), QStringLiteral("100")});
    call.reviewBranch = review;
    const QString path = QStringLiteral("/smart/team-map");
    const json::object data = co_await attendanceRequest(m_client, m_config, path, session, std::move(call));
    AttendanceMapSnapshot snapshot = AttendanceMapSnapshot::fromApi(data);
    // If branch 7 was selected when the request left and 9 when the answer came, the answer is
    // refused, even if its contents are consistent.
    if (reviewBranch(session) != review)
        throw ApiFailure(otherBranch);
    // One entry from another branch rejects the whole snapshot instead of being filtered out.
    // Without a review branch, entries from several branches are allowed.
    if (review) {
        for (const AttendanceAreaPerson &person : std::as_const(snapshot.people)) {
            if (person.branchId != *review)
                throw ApiFailure(otherBranch);
        }
        for (const AttendanceMapBranch &branch : std::as_const(snapshot.branches)) {
            if (branch.id != *review)
                throw ApiFailure(otherBranch);
        }
    }
    co_return snapshot;
}

QCoro::Task<AttendanceSharingState> SmartAttendanceLocationApi::sharing(AuthSessionPtr session,
                                                                        std::optional<bool> enabled)
{
    AttendanceCall call;
    // Tests whether a value was given, not what it is: false still sends a body that turns sharing
    // off, and only an empty optional sends none.
    if (enabled)
        call.body = json::value(json::object{{"enabled", *enabled}});
    const QString path = QStringLiteral("/smart/location-sharing");
    const json::object data = co_await attendanceRequest(m_client, m_config, path, session, std::move(call));
    // The state comes from the reply, not from the value asked for, so the caller sees what the
    // ERP confirmed.
    co_return AttendanceSharingState::fromApi(data);
}

SmartAttendanceLocationApiPtr build::smartAttendanceLocationApi(rt::Ref &ref)
{
    // Client and config are watched, so a change in either builds a new API object.
    return std::make_shared<SmartAttendanceLocationApi>(ref.watch(apiClientProvider), ref.watch(appConfigProvider),
                                                        attendanceSelectionReader(ref));
}

} // namespace vudar
