/*
 * Loads and stores a branch's attendance settings through one ERP path, and checks after each
 * answer that the selected branch is still the one the call began with. A read asks for the
 * versioned form first and falls back to the plain one; a refusal ends as an empty result, other
 * failures as exceptions. A save starts from settings read earlier, because their fingerprint and
 * capability flags decide which fields are sent. It builds the body, sends it, and holds the reply
 * against the rounded areas that went out.
 */
#include "core/attendance/smart_attendance_settings_api.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_request.h"
#include "core/management/management_branch_selection.h"
#include "core/network/api_failure.h"
#include "core/providers/session_providers.h"

namespace vudar {

namespace json = boost::json;

namespace {

const QString settingsPath = QStringLiteral("/smart/settings");

// A failure without a status code is no refusal, so read passes it on to its caller instead of
// answering with nothing.
bool refusal(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    return status && (*status == 401 || *status == 403 || *status == 404);
}

// Goes through decimal text, so 10.12345678 becomes the double of 10.123457. The rounded value is
// both sent and later compared with ==, which would fail on digits that were never sent.
double sixDecimals(double value)
{
    return QString::number(value, 'f', 6).toDouble();
}

json::array stringsOf(const QStringList &texts)
{
    json::array out;
    for (const QString &t : texts)
        out.emplace_back(t.toStdString());
    return out;
}

// An area sent with an id must come back under that id. A new one must not come back under an id
// already known, or an existing area at the same place would pass for it. The enabled flag counts
// only where it can be toggled, since it is not sent otherwise.
bool sameOffice(const AttendanceOffice &reply, const AttendanceOffice &sent, const AttendanceSettings &current)
{
    if (sent.id) {
        if (reply.id != sent.id)
            return false;
    } else {
        for (const AttendanceOffice &known : current.offices)
            if (known.id && known.id == reply.id)
                return false;
    }
    return reply.latitude == sent.latitude && reply.longitude == sent.longitude && reply.radius == sent.radius
        && reply.accuracy == sent.accuracy && (!current.canToggleOffices || reply.enabled == sent.enabled);
}

void verify(const AttendanceSettings &reply, const AttendanceSettings &current, const AttendanceSettingsChanges &changes,
            const json::object &body, const QList<AttendanceOffice> &sentOffices)
{
    using Unconfirmed = AttendanceSettingsWriteUnverified::Unconfirmed;
    // The body carries the weekdays in ascending order, so the same order is expected of the reply
    // whatever order the caller gave.
    QList<int> weekdays = changes.weekdays;
    std::sort(weekdays.begin(), weekdays.end());
    const bool rolesSent = body.contains("notification_roles");
    if (reply.weekdays != weekdays || reply.shifts != changes.shifts
        || (rolesSent && reply.notificationRoles != changes.notificationRoles))
        throw AttendanceSettingsWriteUnverified(Unconfirmed::scheduleOrRoles);
    // Compared with what the body holds, not with the caller's list, because the body carries the
    // list as the reader returned it. Without the key nothing was sent, so nothing is checked.
    if (const json::value *daysOff = body.if_contains("days_off"))
        if (!reply.daysOff || *reply.daysOff != readAttendanceDaysOff(daysOff).value_or(QStringList()))
            throw AttendanceSettingsWriteUnverified(Unconfirmed::daysOff);
    // Each match is taken out of this copy, so one reply area cannot confirm two sent ones: two
    // identical new areas need two entries in the reply. Areas left over at the end do not fail
    // the check.
    QList<AttendanceOffice> left = reply.offices;
    for (const AttendanceOffice &sent : sentOffices) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < left.size() && found < 0; ++i)
            if (sameOffice(left[i], sent, current))
                found = i;
        if (found < 0)
            throw AttendanceSettingsWriteUnverified(Unconfirmed::office);
        left.removeAt(found);
    }
    for (const auto &[id, action] : changes.officeActions) {
        int carried = 0;
        bool cleared = true;
        for (const AttendanceOffice &o : reply.offices)
            if (o.id == id) {
                ++carried;
                cleared = cleared && !o.enabled && !o.latitude && !o.longitude;
            }
        // Archiving is confirmed when no area has the id any more. Any other action needs exactly
        // one area with the id, disabled and without coordinates; the count matters because
        // cleared stays true when no area was found.
        const bool done = action == AttendanceOfficeAction::archive ? carried == 0 : carried == 1 && cleared;
        if (!done)
            throw AttendanceSettingsWriteUnverified(Unconfirmed::officeAction);
    }
}

} // namespace

QString attendanceSettingsBranchChangedMessage()
{
    return QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình.");
}

SmartAttendanceSettingsApi::SmartAttendanceSettingsApi(std::shared_ptr<ApiClient> client, AppConfig config,
                                                       BranchLookup lookup)
    : m_client(std::move(client)), m_config(std::move(config)), m_lookup(std::move(lookup))
{
}

// Without a lookup function the answer is the same as for no additional branch selected.
std::optional<qint64> SmartAttendanceSettingsApi::lookup(const AuthSessionPtr &session) const
{
    return m_lookup ? m_lookup(session) : std::nullopt;
}

// Two empty values are equal, so having no additional branch at both moments passes, while going
// from none to a branch, or back, counts as a change. Needed after a co_await, since the selection
// can change while the coroutine is suspended.
void SmartAttendanceSettingsApi::requireSameBranch(const AuthSessionPtr &session, std::optional<qint64> branch) const
{
    if (lookup(session) != branch)
        throw ApiFailure(attendanceSettingsBranchChangedMessage());
}

// The target goes into the query; the branch found by the lookup travels separately in the call
// and may be empty while a target is set.
QCoro::Task<json::object> SmartAttendanceSettingsApi::get(AuthSessionPtr session, std::optional<qint64> target,
                                                          std::optional<qint64> branch, bool versioned)
{
    AttendanceCall call;
    if (target)
        call.query.append({QStringLiteral("branch_id"), QString::number(*target)});
    if (versioned)
        call.query.append({QStringLiteral("office_accuracy_version"), QStringLiteral("2")});
    call.settingsBranch = branch;
    return attendanceRequest(m_client, m_config, settingsPath, std::move(session), std::move(call));
}

QCoro::Task<std::optional<AttendanceSettings>> SmartAttendanceSettingsApi::read(AuthSessionPtr session,
                                                                                std::optional<qint64> branchId)
{
    // Holds the object for the whole coroutine, as its frame keeps only a bare this pointer across
    // a suspension. The object must therefore be owned by a shared_ptr.
    const SmartAttendanceSettingsApiPtr self = shared_from_this();
    if (!eligibleForAttendanceSettings(session))
        co_return std::nullopt;
    const std::optional<qint64> branch = self->lookup(session);
    if (branch && branchId && *branch != *branchId)
        throw ApiFailure(attendanceSettingsBranchChangedMessage());
    // The selected branch comes first: a lookup of 7 with no argument targets 7. With no selection
    // and an argument of 3 the target is 3, but branch stays empty, and that emptiness is what
    // later checks compare with.
    const std::optional<qint64> target = branch ? branch : branchId;
    std::optional<json::object> data;
    // A co_await is not allowed inside a catch handler, so the flag carries the decision to ask
    // again out of it.
    bool retry = false;
    try {
        data = co_await self->get(session, target, branch, true);
    } catch (const ApiFailure &failure) {
        // Only a 422 leads to the second request, the one without the accuracy version.
        if (failure.statusCode() != 422) {
            if (refusal(failure))
                co_return std::nullopt;
            throw;
        }
        retry = true;
    }
    // The second request sits in its own try so that its refusal also ends as nothing. Another 422
    // here is thrown on, so there is at most one retry.
    try {
        if (retry) {
            self->requireSameBranch(session, branch);
            data = co_await self->get(session, target, branch, false);
        }
        self->requireSameBranch(session, branch);
        // Only a JSON true grants access; a missing key, a 1 or the text "true" gives nothing.
        const json::value *canConfigure = data->if_contains("can_configure");
        if (!canConfigure || !canConfigure->is_bool() || !canConfigure->get_bool())
            co_return std::nullopt;
        co_return AttendanceSettings::fromApi(*data, target);
    } catch (const ApiFailure &failure) {
        if (refusal(failure))
            co_return std::nullopt;
        throw;
    }
}

// Optional parts depend on what the current settings support, and bad input throws before any
// result is handed out, leaving sentOffices untouched.
json::object SmartAttendanceSettingsApi::saveBody(const AttendanceSettings &current,
                                                  const AttendanceSettingsChanges &changes,
                                                  QList<AttendanceOffice> *sentOffices)
{
    json::object body;
    body["branch_id"] = current.branchId;
    body["expected_fingerprint"] = current.fingerprint.toStdString();
    if (current.extendedAccuracy)
        body["office_accuracy_version"] = 2;
    if (current.officeControls)
        body["geofence_controls_version"] = 1;

    // Sent only if both the current settings and the changes have days off. The list is checked by
    // reading its JSON form back, and the list read, not the one given, is sent.
    std::optional<QStringList> daysOff;
    if (current.daysOff && changes.daysOff) {
        const json::value given = stringsOf(*changes.daysOff);
        daysOff = readAttendanceDaysOff(&given);
        if (!daysOff)
            throw ApiFailure(QStringLiteral("Danh sách ngày nghỉ không hợp lệ."));
    }

    QList<AttendanceOffice> offices;
    for (const AttendanceOffice &given : changes.offices) {
        if (!given.latitude || !given.longitude)
            continue;
        AttendanceOffice o = given;
        o.latitude = sixDecimals(*given.latitude);
        o.longitude = sixDecimals(*given.longitude);
        bool valid = validOfficeLocation(*o.latitude, *o.longitude, o.radius, o.accuracy);
        // Without extended accuracy the limit is 1 to 35. With it, 50 to 200 is accepted, and a
        // value outside only for a stored area that keeps it: an area stored with 35 may be sent
        // again with 35, but 40 is refused and 60 passes this test.
        if (!current.extendedAccuracy) {
            valid = valid && o.accuracy >= 1 && o.accuracy <= 35;
        } else if (o.accuracy < 50 || o.accuracy > 200) {
            // An area already stored may keep the narrower limit it has; a new or changed one may not.
            bool kept = false;
            for (const AttendanceOffice &known : current.offices)
                kept = kept || (o.id && known.id == o.id && known.accuracy == o.accuracy);
            valid = valid && kept;
        }
        if (!valid)
            throw ApiFailure(QStringLiteral("Tọa độ hoặc giới hạn khu vực GPS chưa hợp lệ."));
        offices.append(o);
    }
    // Refused rather than left out, so the caller is not told of a successful save whose actions
    // were never sent.
    if (!changes.officeActions.isEmpty() && !current.officeControls)
        throw ApiFailure(QStringLiteral("ERP chưa hỗ trợ xóa vị trí khu vực."));

    if (!changes.officeActions.isEmpty()) {
        json::array actions;
        for (const auto &[id, action] : changes.officeActions)
            actions.push_back(json::object{{"id", id}, {"action", attendanceOfficeActionWire(action).toStdString()}});
        body["geofence_actions"] = std::move(actions);
    }
    QList<int> weekdays = changes.weekdays;
    std::sort(weekdays.begin(), weekdays.end());
    json::array weekdayList;
    for (const int day : weekdays)
        weekdayList.push_back(day);
    body["weekdays"] = std::move(weekdayList);
    json::array schedule;
    for (const AttendanceShift &shift : changes.shifts)
        schedule.push_back(json::object{{"start", shift.start.toStdString()}, {"end", shift.end.toStdString()}});
    body["schedule"] = std::move(schedule);
    json::array geofences;
    for (const AttendanceOffice &o : offices) {
        json::object area;
        if (o.id)
            area["id"] = *o.id;
        area["latitude"] = *o.latitude;
        area["longitude"] = *o.longitude;
        area["radius_m"] = o.radius;
        area["maximum_accuracy_m"] = o.accuracy;
        if (current.canToggleOffices)
            area["enabled"] = o.enabled;
        geofences.push_back(std::move(area));
    }
    body["geofences"] = std::move(geofences);
    if (current.notificationRoles && changes.notificationRoles) {
        json::array roles;
        for (const AttendanceNotificationRole role : *changes.notificationRoles) // a set keeps their fixed order
            roles.emplace_back(attendanceNotificationRoleWire(role).toStdString());
        body["notification_roles"] = std::move(roles);
    }
    if (daysOff)
        body["days_off"] = stringsOf(*daysOff);
    // Must stay after the geofences are written, because the move empties the list they are built
    // from.
    if (sentOffices)
        *sentOffices = std::move(offices);
    return body;
}

QCoro::Task<AttendanceSettings> SmartAttendanceSettingsApi::save(AuthSessionPtr session, AttendanceSettings current,
                                                                 AttendanceSettingsChanges changes)
{
    const SmartAttendanceSettingsApiPtr self = shared_from_this();
    if (!eligibleForAttendanceSettings(session))
        throw ApiFailure(QStringLiteral("Phiên không còn quyền cấu hình chấm công."));
    const std::optional<qint64> branch = self->lookup(session);
    // With no additional branch selected the save goes on, and branch_id in the body names the
    // branch.
    if (branch && *branch != current.branchId)
        throw ApiFailure(attendanceSettingsBranchChangedMessage());
    QList<AttendanceOffice> sentOffices;
    // Kept apart from the call, which is moved into the request, because verify needs to know
    // afterwards which optional keys were sent.
    const json::object body = saveBody(current, changes, &sentOffices);
    AttendanceCall call;
    call.body = json::value(body);
    call.updateSettings = true;
    call.settingsBranch = branch;
    const json::object data = co_await attendanceRequest(self->m_client, self->m_config, settingsPath, session, std::move(call));
    const AttendanceSettings reply = AttendanceSettings::fromApi(data, current.branchId);
    // Checked before verify, so a switched branch is reported as such and not as an unconfirmed
    // write. The request has been answered by then, so an exception from here on does not mean
    // that nothing was stored.
    self->requireSameBranch(session, branch);
    verify(reply, current, changes, body, sentOffices);
    co_return reply;
}

SmartAttendanceSettingsApiPtr build::smartAttendanceSettingsApi(rt::Ref &ref)
{
    // A running read or save can outlive the provider. Once this is false the lookup gives nothing
    // and no longer touches the raw container pointer.
    auto alive = std::make_shared<bool>(true);
    ref.onDispose([alive] { *alive = false; });
    rt::ProviderContainer *container = &ref.container();
    // Read at each call, never watched: a change of branch must not replace the client.
    SmartAttendanceSettingsApi::BranchLookup lookup = [alive, container](const AuthSessionPtr &session) -> std::optional<qint64> {
        if (!*alive || !session)
            return std::nullopt;
        return additionalManagementBranchId(container->read(managementBranchSelectionProvider.notifier())->forOwner(session));
    };
    return std::make_shared<SmartAttendanceSettingsApi>(ref.watch(apiClientProvider), ref.watch(appConfigProvider),
                                                        std::move(lookup));
}

} // namespace vudar
