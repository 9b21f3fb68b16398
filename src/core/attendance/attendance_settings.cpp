/*
 * Turns the server's attendance settings into a checked AttendanceSettings and holds the rules for
 * shifts, office positions and who may open the settings. AttendanceSettings::fromApi drives the
 * parsing: the small readers accept exact JSON types only, and a broken required part leaves
 * through invalid() with one message, so no half-filled result gets out. Version fields are read
 * before the offices because they decide which office values are acceptable. The validators do not
 * throw and can be used apart from parsing.
 */
#include "core/attendance/attendance_settings.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/network/api_failure.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vudar {

namespace json = boost::json;

namespace {

// Being noreturn, it lets callers dereference their optionals and pointers right after the check.
[[noreturn]] void invalid()
{
    throw ApiFailure(invalidAttendanceSettingsMessage());
}

bool isTrue(const json::value *value)
{
    // Strict on purpose for flags: a missing value, 1 or "true" all count as false.
    return value && value->is_bool() && value->get_bool();
}

// A JSON integer (never a real, never a text) that fits in 64 signed bits.
std::optional<qint64> integer(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    if (value->is_uint64() && value->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

bool integerEquals(const json::value *value, qint64 expected)
{
    const std::optional<qint64> n = integer(value);
    return n && *n == expected;
}

std::optional<QString> text(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

const json::array &list(const json::value *value)
{
    // Gives a reference into the parsed answer, so the result is valid only as long as that answer
    // lives.
    if (!value || !value->is_array())
        invalid();
    return value->get_array();
}

bool bounded(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value <= high;
}

bool isClock(const QString &t)
{
    // ^(?:[01][0-9]|2[0-3]):[0-5][0-9]$
    if (t.size() != 5 || t[2] != u':')
        return false;
    // Compares with ASCII digits, so digits of other scripts are refused. "23:59" passes; "9:00"
    // fails on length and "24:00" on the last test.
    const auto digit = [](QChar c, char16_t high) { return c >= u'0' && c <= QChar(high); };
    if (!digit(t[0], u'2') || !digit(t[1], u'9') || !digit(t[3], u'5') || !digit(t[4], u'9'))
        return false;
    return t[0] != u'2' || t[1] <= u'3';
}

AttendanceOffice office(const json::value &item, bool officeControls, bool extendedAccuracy, QSet<qint64> &seen)
{
    if (!item.is_object())
        invalid();
    const json::object &map = item.get_object();
    const std::optional<qint64> id = integer(map.if_contains("id"));
    const std::optional<qint64> radius = integer(map.if_contains("radius_m"));
    const std::optional<qint64> accuracy = integer(map.if_contains("maximum_accuracy_m"));
    const json::value *enabled = map.if_contains("enabled");
    // The seen set is shared by placed and unplaced offices, so an id may appear only once across
    // both lists.
    if (!id || *id < 1 || seen.contains(*id) || !radius || !accuracy || !enabled || !enabled->is_bool())
        invalid();
    seen.insert(*id);
    // Kept within int; anything larger fails the range checks below anyway.
    const auto small = [](qint64 v) { return int(std::clamp<qint64>(v, -1, 1'000'000)); };
    AttendanceOffice o;
    o.id = *id;
    o.radius = small(*radius);
    o.accuracy = small(*accuracy);
    o.enabled = enabled->get_bool();
    const json::value *latitude = map.if_contains("latitude");
    const json::value *longitude = map.if_contains("longitude");
    const auto none = [](const json::value *v) { return !v || v->is_null(); };
    // A cleared office has no coordinates to check and returns before the range tests. It needs
    // the office controls version, the explicit flag, both coordinates absent or null, and the
    // office disabled; otherwise missing coordinates are an error.
    if (officeControls && isTrue(map.if_contains("location_cleared")) && none(latitude) && none(longitude) && !o.enabled)
        return o;
    // Whole numbers are accepted too, since a coordinate such as 106 may arrive as a JSON integer.
    const auto number = [](const json::value *v) -> std::optional<double> {
        if (!v)
            return std::nullopt;
        if (v->is_double())
            return v->get_double();
        if (v->is_int64())
            return double(v->get_int64());
        if (v->is_uint64())
            return double(v->get_uint64());
        return std::nullopt;
    };
    o.latitude = number(latitude);
    o.longitude = number(longitude);
    if (!o.latitude || !o.longitude)
        invalid();
    // Without extended accuracy only 1 to 35 m is allowed: 80 fails here, but passes when
    // office_accuracy_version is 2.
    if (!extendedAccuracy && !bounded(o.accuracy, 1, 35))
        invalid();
    if (!validOfficeLocation(*o.latitude, *o.longitude, o.radius, o.accuracy))
        invalid();
    return o;
}

} // namespace

QString invalidAttendanceSettingsMessage()
{
    return QStringLiteral("ERP trả về cấu hình chấm công chưa hợp lệ.");
}

QString attendanceNotificationRoleWire(AttendanceNotificationRole role)
{
    return role == AttendanceNotificationRole::director ? QStringLiteral("branch_director")
                                                        : QStringLiteral("regional_recruitment_head");
}

QString attendanceNotificationRoleLabel(AttendanceNotificationRole role)
{
    return role == AttendanceNotificationRole::director ? QStringLiteral("Giám đốc chi nhánh")
                                                        : QStringLiteral("Trưởng phòng tuyển dụng khu vực");
}

std::optional<std::set<AttendanceNotificationRole>> parseAttendanceNotificationRoles(const json::value *value)
{
    // Nothing means an unreadable list; an empty array is readable and gives an empty set.
    if (!value || !value->is_array())
        return std::nullopt;
    std::set<AttendanceNotificationRole> roles;
    for (const json::value &item : value->get_array()) {
        std::optional<AttendanceNotificationRole> role;
        for (const AttendanceNotificationRole r : {AttendanceNotificationRole::director, AttendanceNotificationRole::recruitmentHead})
            if (item.is_string() && text(&item) == attendanceNotificationRoleWire(r))
                role = r;
        // One unknown or repeated role rejects the whole list rather than being skipped.
        if (!role || roles.contains(*role))
            return std::nullopt;
        roles.insert(*role);
    }
    return roles;
}

QString attendanceOfficeActionWire(AttendanceOfficeAction action)
{
    return action == AttendanceOfficeAction::clearPosition ? QStringLiteral("clear_position") : QStringLiteral("archive");
}

AttendanceSettings AttendanceSettings::fromApi(const json::object &data, std::optional<qint64> expectedBranch)
{
    AttendanceSettings s;
    const std::optional<qint64> branchId = integer(data.if_contains("branch_id"));
    const json::value *settingsValue = data.if_contains("settings");
    // The answer must grant configuring and, when a branch was expected, be for that very branch,
    // so settings of another branch are not taken for it.
    if (!isTrue(data.if_contains("can_configure")) || !branchId || *branchId <= 0
        || (expectedBranch && *branchId != *expectedBranch) || !settingsValue || !settingsValue->is_object())
        invalid();
    s.branchId = *branchId;
    const json::object &settings = settingsValue->get_object();

    bool listed = false;
    for (const json::value &item : list(data.if_contains("branches"))) {
        if (!item.is_object())
            invalid();
        const std::optional<qint64> id = integer(item.get_object().if_contains("id"));
        const std::optional<QString> name = text(item.get_object().if_contains("name"));
        if (!id || *id <= 0 || !name || name->trimmed().isEmpty())
            invalid();
        // Branch ids must be unique; a repeated one rejects the answer.
        for (const AttendanceSettingsBranch &b : s.branches)
            if (b.id == *id)
                invalid();
        s.branches.append({*id, name->trimmed()});
        listed = listed || *id == s.branchId;
    }
    // The branch being configured has to be among the listed ones, which also rules out an empty
    // list.
    if (!listed)
        invalid();

    const json::value *configured = settings.if_contains("configured");
    const json::value *enabled = settings.if_contains("enabled");
    const std::optional<QString> fingerprint = text(settings.if_contains("fingerprint"));
    if (!configured || !configured->is_bool() || !enabled || !enabled->is_bool() || !fingerprint || fingerprint->isEmpty())
        invalid();
    s.configured = configured->get_bool();
    s.enabled = enabled->get_bool();
    s.fingerprint = *fingerprint;
    s.canToggleOffices = isTrue(data.if_contains("can_toggle_geofences"));
    s.officeControls = integerEquals(data.if_contains("geofence_controls_version"), 1);
    s.extendedAccuracy = integerEquals(data.if_contains("office_accuracy_version"), 2);

    const json::array &weekdays = list(settings.if_contains("weekdays"));
    const json::array &schedule = list(settings.if_contains("schedule"));
    const json::array &placed = list(settings.if_contains("geofences"));
    static const json::array none;
    const json::value *unplacedValue = settings.if_contains("unplaced_geofences");
    // Only a missing key counts as no unplaced offices; a null or any other non-array value is
    // invalid. The static array gives the reference something that lives on.
    const json::array &unplaced = unplacedValue ? list(unplacedValue) : none;
    // The limit of 20 covers both office lists together: 15 placed and 6 unplaced are refused,
    // while no offices at all is accepted.
    if (weekdays.empty() || weekdays.size() > 7 || schedule.empty() || schedule.size() > 6
        || placed.size() + unplaced.size() > 20)
        invalid();

    for (const json::value &item : weekdays) {
        const std::optional<qint64> day = integer(&item);
        if (!day || !bounded(*day, 1, 7) || s.weekdays.contains(int(*day)))
            invalid();
        s.weekdays.append(int(*day));
    }
    // Sorted so that the order sent does not matter: 5, 1, 3 is kept as 1, 3, 5.
    std::sort(s.weekdays.begin(), s.weekdays.end());

    for (const json::value &item : schedule) {
        if (!item.is_object())
            invalid();
        const std::optional<QString> start = text(item.get_object().if_contains("start"));
        const std::optional<QString> end = text(item.get_object().if_contains("end"));
        if (!start || !end)
            invalid();
        s.shifts.append({*start, *end});
    }
    // Checks the shifts as a whole, because the ban on overlaps depends on their order.
    if (!areValidAttendanceShifts(s.shifts))
        invalid();

    QSet<qint64> seen;
    // Placed offices come first and the unplaced follow, each group in the order sent.
    for (const json::array *offices : {&placed, &unplaced})
        for (const json::value &item : *offices)
            s.offices.append(office(item, s.officeControls, s.extendedAccuracy, seen));

    // Days off are read only with this permission, and then they must be valid. Otherwise daysOff
    // is left as it was initialised and a bad list goes unnoticed.
    if (isTrue(data.if_contains("can_configure_days_off"))) {
        s.daysOff = readAttendanceDaysOff(settings.if_contains("days_off"));
        if (!s.daysOff)
            invalid();
    }
    // Unlike the parts above, an unreadable role list does not reject the settings; the field is
    // just left without a value.
    s.notificationRoles = parseAttendanceNotificationRoles(settings.if_contains("notification_roles"));
    return s;
}

bool validOfficeCoordinates(double latitude, double longitude)
{
    // The point 0, 0 is refused although it is in range; a single zero, as in 0, 105, is fine.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 && std::abs(longitude) <= 180
        && !(latitude == 0 && longitude == 0);
}

bool validOfficeLocation(double latitude, double longitude, int radius, int accuracy)
{
    // Accuracy has two separate ranges with a gap between them: 35 and 50 pass, 40 does not. The
    // radius must be 100 to 150.
    return validOfficeCoordinates(latitude, longitude) && bounded(radius, 100, 150)
        && (bounded(accuracy, 1, 35) || bounded(accuracy, 50, 200));
}

bool areValidAttendanceShifts(const QList<AttendanceShift> &shifts)
{
    if (shifts.isEmpty() || shifts.size() > 6)
        return false;
    QString previousEnd;
    for (const AttendanceShift &shift : shifts) {
        // Fixed-width clock texts sort in time order, so plain string comparison is enough once
        // isClock has passed. 08:00-12:00 then 12:00-17:00 is valid; a second start of 11:30
        // overlaps, and 22:00-06:00 fails because a shift cannot cross midnight.
        if (!isClock(shift.start) || !isClock(shift.end) || shift.start >= shift.end || shift.start < previousEnd)
            return false;
        previousEnd = shift.end;
    }
    return true;
}

bool eligibleForAttendanceSettings(const AuthSessionPtr &session)
{
    // The null test comes first, so a signed-out caller simply gets false. Within the company
    // profile, either the admin role or being a branch director is enough.
    return session && session->backendProfile() == BackendProfile::company
        && (session->user().role == UserRole::admin || session->user().isBranchDirector());
}

} // namespace vudar
