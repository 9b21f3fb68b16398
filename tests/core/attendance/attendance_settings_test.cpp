// A branch's attendance settings: the strict read of a reply (one broken bound per row), the shared
// checks, and the client over the fake backend: the read for the selected branch with its one
// retry, and the write that counts only when the reply carries what was sent.

#include "core/attendance/attendance_settings.h"
#include "core/attendance/smart_attendance_settings_api.h"
#include "core/network/api_failure.h"

#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QtTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Both the stubbed replies and the look-ups of recorded requests use this path, so GET and PUT are
// told apart by the method alone.
const QString settingsPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/settings");

// The fixed radius of 120 lies within the accepted 100 to 150 m, so a test that varies position,
// accuracy or state trips on nothing else.
json::object office(qint64 id, double latitude, double longitude, int accuracy = 30, bool enabled = true)
{
    return json::object{{"id", id},         {"latitude", latitude},         {"longitude", longitude},
                        {"radius_m", 120}, {"maximum_accuracy_m", accuracy}, {"enabled", enabled}};
}

// The baseline the tests start from, built afresh on every call so a patch cannot leak into
// another test. Some values are untidy on purpose: a padded branch name, weekdays out of order and
// a repeated day off, which readValues expects back trimmed, sorted and without repeats. The
// accuracies 20 and 80 sit on either side of the refused gap from 36 to 49.
json::object validReply()
{
    return json::object{
        {"can_configure", true},
        {"can_configure_days_off", true},
        {"can_toggle_geofences", true},
        {"geofence_controls_version", 1},
        {"office_accuracy_version", 2},
        {"branch_id", 7},
        {"branches", json::array{json::object{{"id", 7}, {"name", " Chi nhánh Hà Nội "}}, json::object{{"id", 9}, {"name", "Đà Nẵng"}}}},
        {"settings",
         json::object{{"configured", true},
                      {"enabled", true},
                      {"fingerprint", "fp-1"},
                      {"weekdays", json::array{5, 1, 2, 3, 4}},
                      {"schedule", json::array{json::object{{"start", "08:00"}, {"end", "12:00"}},
                                               json::object{{"start", "12:00"}, {"end", "17:00"}}}},
                      {"geofences", json::array{office(11, 21.0285, 105.8542, 20), office(12, 21.03, 105.85, 80)}},
                      {"unplaced_geofences", json::array{}},
                      {"days_off", json::array{"2025-05-02", "2025-01-01", "2025-05-02"}},
                      {"notification_roles", json::array{"regional_recruitment_head", "branch_director"}}}}};
}

// Objects merge key by key; null removes a key; anything else replaces.
void merge(json::object &into, const json::object &patch)
{
    // A patch of {"settings":{"enabled":"true"}} changes that one field and keeps the fingerprint
    // and the rest. Arrays are replaced whole, so a patch with one geofence drops areas 11 and 12
    // both. Nulls inside an array survive, because the merge does not descend into arrays.
    for (const auto &[key, value] : patch) {
        if (value.is_null())
            into.erase(key);
        else if (value.is_object() && into.contains(key) && into.at(key).is_object())
            merge(into.at(key).as_object(), value.get_object());
        else
            into[key] = value;
    }
}

// The patch must be a JSON object. Malformed text makes the parse throw, so a mistyped row fails
// loudly instead of testing the untouched reply.
json::object patched(const char *patch)
{
    json::object reply = validReply();
    merge(reply, json::parse(patch).as_object());
    return reply;
}

// Ids run on from firstId and latitudes step by 0.001, so a count of 15 gives ids 100 to 114 at
// 21.000 to 21.014. A list made here therefore holds no repeated id, and only its length can be at
// issue.
json::array offices(int count, int firstId = 100)
{
    json::array list;
    for (int i = 0; i < count; ++i)
        list.push_back(office(firstId + i, 21 + i * 0.001, 105.8));
    return list;
}

// An empty string means that run finished without an ApiFailure, which lets a test compare success
// and failure in one line. Other exceptions pass through and fail the test.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QString();
}

// The branch echo stands beside "data", as the gateway reads it.
Response envelope(const json::object &data, int status = 200, std::optional<qint64> branch = std::nullopt)
{
    // The "ok" flag follows the status, so 200 gives true and 422 gives false, and a stub cannot
    // contradict itself. The branch echo is left out entirely when no branch is given, rather than
    // sent as null.
    json::object answer{{"ok", status < 400}, {"data", data}};
    if (branch)
        answer["management_branch_id"] = *branch;
    return Response::json(answer, status);
}

// Works on a JSON copy, so the session passed in keeps its own role and both can be used side by
// side. The session's JSON must hold a "user" object.
AuthSessionPtr sessionWithRole(const AuthSessionPtr &like, const char *role)
{
    json::object map = like->toJson();
    map["user"].as_object()["role"] = role;
    return AuthSession::fromJson(map);
}

// The real client over the fake backend, signed in as an administrator; the selected branch is
// whatever `branch` says at the moment of asking.
struct Fixture {
    // Members are built in the order they are declared: the admin session and the client below
    // both read from this one, so it has to stay first.
    SignedInClient c{QStringLiteral("7"), TestErp::onTestOrigin};
    AuthSessionPtr admin = sessionWithRole(c.session, "admin");
    std::optional<qint64> branch;
    // The callback holds a pointer to this fixture and reads its branch on every call, so a test
    // can move the selection between or during requests. For the same reason a Fixture must not be
    // copied or moved once built.
    SmartAttendanceSettingsApiPtr api = std::make_shared<SmartAttendanceSettingsApi>(
        c.client, c.config, [this](const AuthSessionPtr &) { return branch; });

    // Waits for the task to finish. An empty result means there is nothing to configure, while a
    // failure comes out as an ApiFailure for failureOf to catch.
    std::optional<AttendanceSettings> read(std::optional<qint64> branchId = std::nullopt)
    {
        return waitForTask(api->read(admin, branchId));
    }
    AttendanceSettings current() { return AttendanceSettings::fromApi(validReply(), 7); }
    // Gives the body of the latest PUT, or an empty object when none was sent, in which case a
    // later at() throws on the missing key.
    json::object sentBody() const
    {
        const QList<RecordedRequest> puts = c.backend.requestsTo(settingsPath, "PUT");
        return puts.isEmpty() ? json::object() : puts.last().json()->as_object();
    }
};

// Copies the editable values and leaves officeActions empty. The fingerprint and the branch are
// not part of the changes; save takes them from the settings passed beside them. Tests start here
// and alter one thing, so whatever save then refuses comes from that alteration.
AttendanceSettingsChanges unchanged(const AttendanceSettings &s)
{
    AttendanceSettingsChanges c;
    c.weekdays = s.weekdays;
    c.shifts = s.shifts;
    c.offices = s.offices;
    c.notificationRoles = s.notificationRoles;
    c.daysOff = s.daysOff;
    return c;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table, and the slot of
// the same name without the ending runs once for each row. Renaming one of a pair without the
// other cuts the test off from its rows.
class AttendanceSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void strictRead_data();
    void strictRead();
    void readValues();
    void shifts_data();
    void shifts();
    void locations_data();
    void locations();
    void eligibility();
    void readForTheSelectedBranch();
    void readRetriesOnceWithoutTheVersion();
    void readRefusedGivesNothing_data();
    void readRefusedGivesNothing();
    void readBranchChecks();
    void saveSendsWhatWasChecked();
    void saveRefusesBadInput_data();
    void saveRefusesBadInput();
    void saveVerifiesTheReply_data();
    void saveVerifiesTheReply();
};

// Each patch is merged over validReply, so a row spells out only what it changes. Where an office
// list is given as a text such as "15" or "dup", strictRead swaps in a real list before reading.
void AttendanceSettingsTest::strictRead_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<bool>("valid");
    QTest::newRow("as sent") << QByteArray("{}") << true;
    QTest::newRow("not configurable") << QByteArray(R"({"can_configure":1})") << false;
    QTest::newRow("branch as text") << QByteArray(R"({"branch_id":"7"})") << false;
    QTest::newRow("branch not listed") << QByteArray(R"({"branch_id":8})") << false;
    QTest::newRow("repeated branch") << QByteArray(R"({"branches":[{"id":7,"name":"A"},{"id":7,"name":"B"}]})") << false;
    QTest::newRow("blank branch name") << QByteArray(R"({"branches":[{"id":7,"name":"  "}]})") << false;
    QTest::newRow("no fingerprint") << QByteArray(R"({"settings":{"fingerprint":""}})") << false;
    QTest::newRow("enabled not a boolean") << QByteArray(R"({"settings":{"enabled":"true"}})") << false;
    QTest::newRow("eight weekdays") << QByteArray(R"({"settings":{"weekdays":[1,2,3,4,5,6,7,1]}})") << false;
    QTest::newRow("repeated weekday") << QByteArray(R"({"settings":{"weekdays":[1,1]}})") << false;
    QTest::newRow("weekday 0") << QByteArray(R"({"settings":{"weekdays":[0]}})") << false;
    QTest::newRow("weekday 8") << QByteArray(R"({"settings":{"weekdays":[8]}})") << false;
    QTest::newRow("no weekdays") << QByteArray(R"({"settings":{"weekdays":[]}})") << false;
    // All seven days in descending order pass, so order does not matter to the reader, only range
    // and repeats.
    QTest::newRow("every weekday") << QByteArray(R"({"settings":{"weekdays":[7,6,5,4,3,2,1]}})") << true;
    QTest::newRow("seven shifts") << QByteArray(R"({"settings":{"schedule":[
        {"start":"01:00","end":"02:00"},{"start":"03:00","end":"04:00"},{"start":"05:00","end":"06:00"},
        {"start":"07:00","end":"08:00"},{"start":"09:00","end":"10:00"},{"start":"11:00","end":"12:00"},
        {"start":"13:00","end":"14:00"}]}})") << false;
    // Six shifts is the most a schedule may hold; the row above differs by one more shift that is
    // valid in itself.
    QTest::newRow("six shifts") << QByteArray(R"({"settings":{"schedule":[
        {"start":"01:00","end":"02:00"},{"start":"03:00","end":"04:00"},{"start":"05:00","end":"06:00"},
        {"start":"07:00","end":"08:00"},{"start":"09:00","end":"10:00"},{"start":"11:00","end":"12:00"}]}})") << true;
    QTest::newRow("overlapping shifts") << QByteArray(R"({"settings":{"schedule":[{"start":"08:00","end":"12:00"},{"start":"11:59","end":"13:00"}]}})") << false;
    QTest::newRow("shift time not a text") << QByteArray(R"({"settings":{"schedule":[{"start":800,"end":"12:00"}]}})") << false;
    // The limit of 20 counts placed and unplaced offices together: 15 + 6 = 21 is refused, while
    // 14 + 6 = 20 in the next row passes.
    QTest::newRow("21 offices") << QByteArray(R"({"settings":{"geofences":"15","unplaced_geofences":"6"}})") << false;
    QTest::newRow("20 offices") << QByteArray(R"({"settings":{"geofences":"14","unplaced_geofences":"6"}})") << true;
    // Leaving the list out is allowed and differs from a broken list. The null removes the key,
    // and strictRead makes sure it stays removed.
    QTest::newRow("unplaced list missing") << QByteArray(R"({"settings":{"unplaced_geofences":null}})") << true;
    // Puts office 11 in the unplaced list while the baseline still has it among the placed ones,
    // so ids must be unique across both lists.
    QTest::newRow("repeated office") << QByteArray(R"({"settings":{"unplaced_geofences":"dup"}})") << false;
    QTest::newRow("radius 99") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":21,"longitude":105,"radius_m":99,"maximum_accuracy_m":30,"enabled":true}]}})") << false;
    QTest::newRow("radius 151") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":21,"longitude":105,"radius_m":151,"maximum_accuracy_m":30,"enabled":true}]}})") << false;
    QTest::newRow("radius 100, accuracy 35") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":21,"longitude":105,"radius_m":100,"maximum_accuracy_m":35,"enabled":true}]}})") << true;
    // The parser keeps 120.0 as a floating-point value, and the reader wants an integer here even
    // though the amount is in range.
    QTest::newRow("radius as a real") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":21,"longitude":105,"radius_m":120.0,"maximum_accuracy_m":35,"enabled":true}]}})") << false;
    // With the extended limits an accuracy may be up to 35 or from 50 to 200. The rows for 35, 36,
    // 49 and 200 mark the edges of the gap between the two ranges.
    QTest::newRow("accuracy 36") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":21,"longitude":105,"radius_m":150,"maximum_accuracy_m":36,"enabled":true}]}})") << false;
    QTest::newRow("accuracy 49") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":21,"longitude":105,"radius_m":150,"maximum_accuracy_m":49,"enabled":true}]}})") << false;
    QTest::newRow("accuracy 200") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":21,"longitude":105,"radius_m":150,"maximum_accuracy_m":200,"enabled":true}]}})") << true;
    // The same 50 m that the extended limits allow is refused when the reply announces version 1.
    QTest::newRow("accuracy 50 without the extended limits") << QByteArray(R"({"office_accuracy_version":1,"settings":{"geofences":[{"id":1,"latitude":21,"longitude":105,"radius_m":150,"maximum_accuracy_m":50,"enabled":true}]}})") << false;
    QTest::newRow("latitude 90, longitude -180") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":90,"longitude":-180,"radius_m":120,"maximum_accuracy_m":30,"enabled":true}]}})") << true;
    QTest::newRow("latitude 90.5") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":90.5,"longitude":105,"radius_m":120,"maximum_accuracy_m":30,"enabled":true}]}})") << false;
    // Zero for both coordinates is refused as a pair; the next row shows that a latitude of zero
    // with a real longitude is a valid place.
    QTest::newRow("the point 0, 0") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":0,"longitude":0,"radius_m":120,"maximum_accuracy_m":30,"enabled":true}]}})") << false;
    QTest::newRow("latitude 0 alone") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":0,"longitude":105.8,"radius_m":120,"maximum_accuracy_m":30,"enabled":true}]}})") << true;
    QTest::newRow("latitude as text") << QByteArray(R"({"settings":{"geofences":[{"id":1,"latitude":"21","longitude":105,"radius_m":120,"maximum_accuracy_m":30,"enabled":true}]}})") << false;
    // A cleared area may carry a zero radius and accuracy and no position, all of which would be
    // refused in an ordinary area. It must be disabled, as the next row shows.
    QTest::newRow("cleared area") << QByteArray(R"({"settings":{"geofences":[{"id":1,"location_cleared":true,"latitude":null,"radius_m":0,"maximum_accuracy_m":0,"enabled":false}]}})") << true;
    QTest::newRow("cleared area still enabled") << QByteArray(R"({"settings":{"geofences":[{"id":1,"location_cleared":true,"radius_m":0,"maximum_accuracy_m":0,"enabled":true}]}})") << false;
    // The same cleared area fails once the controls version is 2 instead of 1, so a higher number
    // does not count as having the controls.
    QTest::newRow("cleared area without the controls") << QByteArray(R"({"geofence_controls_version":2,"settings":{"geofences":[{"id":1,"location_cleared":true,"radius_m":0,"maximum_accuracy_m":0,"enabled":false}]}})") << false;
    QTest::newRow("unreadable days off") << QByteArray(R"({"settings":{"days_off":["2025-02-30"]}})") << false;
    // The days off are checked only when the user may configure them; otherwise even a text in
    // place of the list does not spoil the reply.
    QTest::newRow("days off not asked for") << QByteArray(R"({"can_configure_days_off":false,"settings":{"days_off":"x"}})") << true;
    // Role names are compared with their case, but a name that is not recognised does not refuse
    // the reply as a whole.
    QTest::newRow("unknown role") << QByteArray(R"({"settings":{"notification_roles":["Branch_Director"]}})") << true;
}

void AttendanceSettingsTest::strictRead()
{
    QFETCH(QByteArray, patch);
    QFETCH(bool, valid);
    json::object reply = patched(patch.constData());
    // Office lists named by a count are made here, too long to write out.
    json::object &settings = reply["settings"].as_object();
    // The two lists draw ids from 100 and from 200, so a row about the total count cannot fail on
    // a repeated id instead.
    for (const char *key : {"geofences", "unplaced_geofences"}) {
        // The subscript adds a null entry when the key is absent, which is why the unplaced list
        // has to be erased again after the loop.
        json::value &list = settings[key];
        if (list.is_string() && list.get_string() == "dup")
            list = json::array{office(11, 21.0, 105.0)};
        else if (list.is_string())
            list = offices(QString::fromStdString(std::string(list.get_string())).toInt(), key[0] == 'g' ? 100 : 200);
    }
    // Turns the null back into a missing key; without this the "unplaced list missing" row would
    // test a null list instead.
    if (settings["unplaced_geofences"].is_null())
        settings.erase("unplaced_geofences");
    const QString failure = failureOf([&] { AttendanceSettings::fromApi(reply, 7); });
    // Every refusal carries the same message, so a row proves that the reply was refused but not
    // which check did it. That is why a row should break a single rule.
    QCOMPARE(failure, valid ? QString() : QStringLiteral("ERP trả về cấu hình chấm công chưa hợp lệ."));
}

void AttendanceSettingsTest::readValues()
{
    // The second argument is the branch the reply must be for.
    const AttendanceSettings s = AttendanceSettings::fromApi(validReply(), 7);
    QCOMPARE(s.branches.first().name, QStringLiteral("Chi nhánh Hà Nội"));
    // The reply lists 5, 1, 2, 3, 4; the reader hands the days on in ascending order.
    QCOMPARE(s.weekdays, (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(s.daysOff);
    // Three entries become two: the repeated 2 May is dropped and 1 January moves to the front.
    QCOMPARE(*s.daysOff, (QStringList{QStringLiteral("2025-01-01"), QStringLiteral("2025-05-02")}));
    QVERIFY(s.notificationRoles
            == (std::set<AttendanceNotificationRole>{AttendanceNotificationRole::director, AttendanceNotificationRole::recruitmentHead}));
    QVERIFY(s.officeControls && s.extendedAccuracy && s.canToggleOffices);
    QCOMPARE(s.offices.size(), 2);
    QCOMPARE(*s.offices[0].latitude, 21.0285);
    // Branch 9 is in the reply's list of branches, yet the read fails because the settings
    // themselves are for branch 7.
    QCOMPARE(failureOf([] { AttendanceSettings::fromApi(validReply(), 9); }),
             QStringLiteral("ERP trả về cấu hình chấm công chưa hợp lệ."));

    // With no expected branch the reply's own branch is taken as it comes.
    const AttendanceSettings plain = AttendanceSettings::fromApi(
        patched(R"({"can_configure_days_off":null,"settings":{"notification_roles":["branch_director","branch_director"],
                    "geofences":[{"id":1,"location_cleared":true,"radius_m":0,"maximum_accuracy_m":0,"enabled":false}]}})"),
        std::nullopt);
    // Unset is not the same as an empty list: it says that the days off are not this user's to
    // configure.
    QVERIFY(!plain.daysOff);
    // A repeated role leaves the whole set unset instead of failing the read or quietly dropping
    // the repeat.
    QVERIFY(!plain.notificationRoles);
    QCOMPARE(plain.offices.size(), 1);
    // A cleared area stays in the list, so it can still be shown and acted on by id, but has no
    // coordinates; code that dereferences them must check first.
    QVERIFY(!plain.offices[0].latitude && !plain.offices[0].longitude);
}

void AttendanceSettingsTest::shifts_data()
{
    QTest::addColumn<QStringList>("times"); // start, end, start, end …
    QTest::addColumn<bool>("valid");
    // A shift may begin at the very minute the previous one ends; the next row starts one minute
    // earlier, at 11:59, and is refused.
    QTest::newRow("touching") << QStringList{"08:00", "12:00", "12:00", "17:00"} << true;
    QTest::newRow("overlapping") << QStringList{"08:00", "12:00", "11:59", "13:00"} << false;
    QTest::newRow("one-digit hour") << QStringList{"8:00", "12:00"} << false;
    // Midnight cannot be written as 24:00, so the latest possible end is 23:59, as the next row
    // shows.
    QTest::newRow("24:00") << QStringList{"22:00", "24:00"} << false;
    QTest::newRow("23:59") << QStringList{"22:00", "23:59"} << true;
    QTest::newRow("minute 60") << QStringList{"08:60", "09:00"} << false;
    QTest::newRow("ends before it starts") << QStringList{"12:00", "08:00"} << false;
    QTest::newRow("zero length") << QStringList{"12:00", "12:00"} << false;
    // The end must be later than the start within the same day, so 22:00 to 06:00 is not read as
    // running into the next morning.
    QTest::newRow("across midnight") << QStringList{"22:00", "06:00"} << false;
    // An empty schedule is invalid, not a way of saying that there are no working hours.
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("with seconds") << QStringList{"08:00:00", "12:00"} << false;
}

void AttendanceSettingsTest::shifts()
{
    QFETCH(QStringList, times);
    QFETCH(bool, valid);
    QList<AttendanceShift> shifts;
    // Takes the times two by two: four texts make two shifts, and an empty row runs no pass and so
    // tests an empty list.
    for (qsizetype i = 0; i + 1 < times.size(); i += 2)
        shifts.append({times[i], times[i + 1]});
    QCOMPARE(areValidAttendanceShifts(shifts), valid);
}

void AttendanceSettingsTest::locations_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("accuracy");
    // Two results are expected because there are two checks: the coordinates alone, and the whole
    // location with radius and accuracy. Rows such as "radius 99" pass the first and fail the
    // second.
    QTest::addColumn<bool>("coordinates");
    QTest::addColumn<bool>("location");
    QTest::newRow("Hà Nội") << 21.0285 << 105.8542 << 120 << 30 << true << true;
    // Each value sits on a limit that still counts as valid, including the smallest radius, 100,
    // and the smallest accuracy, 1.
    QTest::newRow("the poles' edge") << 90.0 << -180.0 << 100 << 1 << true << true;
    QTest::newRow("past the pole") << 90.5 << 105.0 << 120 << 30 << false << false;
    QTest::newRow("past the date line") << 10.0 << 180.1 << 120 << 30 << false << false;
    QTest::newRow("the point 0, 0") << 0.0 << 0.0 << 120 << 30 << false << false;
    QTest::newRow("on the equator") << 0.0 << 105.8 << 120 << 30 << true << true;
    // Every ordered comparison with NaN is false, so a check that merely looks for values below
    // the minimum or above the maximum would let it through.
    QTest::newRow("not a number") << qQNaN() << 105.8 << 120 << 30 << false << false;
    QTest::newRow("radius 99") << 21.0 << 105.0 << 99 << 30 << true << false;
    QTest::newRow("radius 150") << 21.0 << 105.0 << 150 << 30 << true << true;
    QTest::newRow("accuracy 0") << 21.0 << 105.0 << 120 << 0 << true << false;
    QTest::newRow("accuracy 36") << 21.0 << 105.0 << 120 << 36 << true << false;
    // This check accepts 50 without being told a version, so it works by the extended limits, with
    // the gap from 36 to 49 and the top at 200.
    QTest::newRow("accuracy 50") << 21.0 << 105.0 << 120 << 50 << true << true;
    QTest::newRow("accuracy 201") << 21.0 << 105.0 << 120 << 201 << true << false;
}

void AttendanceSettingsTest::locations()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, radius);
    QFETCH(int, accuracy);
    QFETCH(bool, coordinates);
    QFETCH(bool, location);
    QCOMPARE(validOfficeCoordinates(latitude, longitude), coordinates);
    QCOMPARE(validOfficeLocation(latitude, longitude, radius, accuracy), location);
}

void AttendanceSettingsTest::eligibility()
{
    Fixture f;
    QVERIFY(eligibleForAttendanceSettings(f.admin));
    QVERIFY(!eligibleForAttendanceSettings(f.c.session)); // an employee
    QVERIFY(!eligibleForAttendanceSettings(sessionWithRole(f.c.session, "manager")));
    json::object director = f.c.session->toJson();
    // The role code is matched after trimming and without regard to case, and it makes the session
    // eligible although the plain role is still that of an employee.
    director["user"].as_object()["role_code"] = " Branch_Director ";
    QVERIFY(eligibleForAttendanceSettings(AuthSession::fromJson(director)));
    json::object personal = f.admin->toJson();
    // The administrator role is not enough by itself: a session with this backend profile is
    // turned away too.
    personal["backend_profile"] = "zoviri";
    QVERIFY(!eligibleForAttendanceSettings(AuthSession::fromJson(personal)));
    QVERIFY(!eligibleForAttendanceSettings(nullptr));
    // Nothing is asked for a session that may not configure.
    QVERIFY(!waitForTask(f.api->read(f.c.session)));
    // The read above came back empty without an exception, and the zero count shows that the
    // client decided this locally.
    QCOMPARE(f.c.backend.requestCount(), 0);
}

void AttendanceSettingsTest::readForTheSelectedBranch()
{
    Fixture f;
    f.branch = 7;
    // The echo beside the data names branch 7 as well, in line with the selected branch.
    f.c.backend.on("GET", settingsPath, envelope(validReply(), 200, 7));
    const std::optional<AttendanceSettings> s = f.read();
    QVERIFY(s);
    QCOMPARE(s->branchId, qint64(7));
    const RecordedRequest sent = f.c.backend.requestsTo(settingsPath).first();
    QCOMPARE(sent.queryValue(QStringLiteral("branch_id")), QStringLiteral("7"));
    QCOMPARE(sent.queryValue(QStringLiteral("office_accuracy_version")), QStringLiteral("2"));
    // A selected branch travels twice, in the query and in this header.
    QCOMPARE(sent.header("X-ZOZ-Management-Branch"), QByteArray("7"));

    // Without a selected branch, the branch asked for goes in the query only.
    Fixture g;
    // This reply carries no echo, and the read still succeeds because no branch is selected to
    // compare it with.
    g.c.backend.on("GET", settingsPath, envelope(patched(R"({"branch_id":9})")));
    QCOMPARE(g.read(9)->branchId, qint64(9));
    const RecordedRequest plain = g.c.backend.requestsTo(settingsPath).first();
    QCOMPARE(plain.queryValue(QStringLiteral("branch_id")), QStringLiteral("9"));
    QCOMPARE(plain.header("X-ZOZ-Management-Branch"), QByteArray());
    // The reply must be for the branch asked for.
    Fixture h;
    // The reply is valid in itself but for branch 7, while 9 was asked for; the reader's own
    // branch check refuses it.
    h.c.backend.on("GET", settingsPath, envelope(validReply()));
    QCOMPARE(failureOf([&] { h.read(9); }), QStringLiteral("ERP trả về cấu hình chấm công chưa hợp lệ."));
    // A reply saying the user may not configure is nothing, not a failure.
    Fixture k;
    k.c.backend.on("GET", settingsPath, envelope(patched(R"({"can_configure":false})")));
    QVERIFY(!k.read());
}

void AttendanceSettingsTest::readRetriesOnceWithoutTheVersion()
{
    Fixture f;
    // Queued replies are used up in order: the first request gets the 422 and the retry gets the
    // settings below.
    f.c.backend.queue("GET", settingsPath, envelope(json::object(), 422));
    // The patch has to replace the geofences as well: without the version, area 12 with its
    // accuracy of 80 would exceed the older limit of 35 and the read would fail.
    f.c.backend.queue("GET", settingsPath,
                      envelope(patched(R"({"office_accuracy_version":null,"settings":{"geofences":[
                          {"id":11,"latitude":21.0285,"longitude":105.8542,"radius_m":120,"maximum_accuracy_m":20,"enabled":true}]}})")));
    const std::optional<AttendanceSettings> s = f.read();
    QVERIFY(s);
    QVERIFY(!s->extendedAccuracy);
    const QList<RecordedRequest> sent = f.c.backend.requestsTo(settingsPath);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].queryValue(QStringLiteral("office_accuracy_version")), QStringLiteral("2"));
    // The retry leaves the parameter out altogether instead of sending a lower number.
    QVERIFY(!sent[1].query.hasQueryItem(QStringLiteral("office_accuracy_version")));

    // A second 422 is passed on.
    Fixture g;
    g.c.backend.on("GET", settingsPath, envelope(json::object(), 422));
    QVERIFY(!failureOf([&] { g.read(); }).isEmpty());
    // The stub answers every request with 422, so a count of two shows that the client stops after
    // one retry.
    QCOMPARE(g.c.backend.requestsTo(settingsPath).size(), 2);
}

void AttendanceSettingsTest::readRefusedGivesNothing_data()
{
    QTest::addColumn<int>("first");
    // Zero means that no second reply is queued, because the first status already settles the
    // result.
    QTest::addColumn<int>("second");
    QTest::newRow("403") << 403 << 0;
    QTest::newRow("404") << 404 << 0;
    // A refusal is also treated as nothing to configure when it comes on the retry, not just on
    // the first request.
    QTest::newRow("422, then 403") << 422 << 403;
}

void AttendanceSettingsTest::readRefusedGivesNothing()
{
    QFETCH(int, first);
    QFETCH(int, second);
    Fixture f;
    f.c.backend.queue("GET", settingsPath, envelope(json::object(), first));
    if (second)
        f.c.backend.queue("GET", settingsPath, envelope(json::object(), second));
    // The placeholder text is not empty, so the comparison below can pass only after failureOf has
    // really run.
    QString failure = QStringLiteral("not run");
    std::optional<AttendanceSettings> s;
    failure = failureOf([&] { s = f.read(); });
    QCOMPARE(failure, QString());
    QVERIFY(!s);
}

void AttendanceSettingsTest::readBranchChecks()
{
    const QString changed = QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình.");
    // Another branch than the one selected: nothing is asked.
    Fixture f;
    f.branch = 7;
    QCOMPARE(failureOf([&] { f.read(9); }), changed);
    QCOMPARE(f.c.backend.requestCount(), 0);
    // The selection moves while the request is under way.
    Fixture g;
    g.branch = 7;
    // The selection changes inside the handler, after the request has gone out and before its
    // reply is read. The reply itself is right for branch 7, so the failure can come only from
    // comparing the selection again afterwards.
    g.c.backend.on("GET", settingsPath, [&g](const RecordedRequest &) {
        g.branch = 9;
        return envelope(validReply(), 200, 7);
    });
    QCOMPARE(failureOf([&] { g.read(); }), changed);
}

void AttendanceSettingsTest::saveSendsWhatWasChecked()
{
    Fixture f;
    const AttendanceSettings current = f.current();
    AttendanceSettingsChanges changes = unchanged(current);
    // Removing the office and naming it in officeActions go together: the list says what is kept,
    // the action says what becomes of the one left out.
    changes.offices.removeLast(); // area 12 is archived
    changes.weekdays = {3, 1, 2};
    AttendanceOffice added;
    // The coordinates have more than six decimals so that the rounding shows: 21.0284567 is sent
    // as 21.028457 and 105.85421234 as 105.854212.
    added.latitude = 21.0284567;
    added.longitude = 105.85421234;
    added.radius = 130;
    added.accuracy = 60;
    // A new area that starts disabled must reach the server that way, which the last check of this
    // test confirms.
    added.enabled = false;
    changes.offices.append(added);
    AttendanceOffice unplaced;
    unplaced.radius = 120;
    unplaced.accuracy = 60;
    changes.offices.append(unplaced); // no position: not sent
    changes.daysOff = QStringList{QStringLiteral("2025-09-02"), QStringLiteral("2025-04-30"), QStringLiteral("2025-09-02")};
    changes.officeActions = {{12, AttendanceOfficeAction::archive}};
    f.c.backend.on("PUT", settingsPath, [](const RecordedRequest &request) {
        // The stored settings as the body asks, under a new version token.
        const json::object body = request.json()->as_object();
        json::object reply = validReply();
        json::object &settings = reply["settings"].as_object();
        settings["fingerprint"] = "fp-2";
        settings["weekdays"] = body.at("weekdays");
        settings["schedule"] = body.at("schedule");
        settings["days_off"] = body.at("days_off");
        settings["notification_roles"] = body.at("notification_roles");
        json::array stored;
        // Gives the new area id 40, which is neither 11 nor 12, so save can accept it as newly
        // created. Without an id, or with a known one, the write would count as unconfirmed.
        for (const json::value &area : body.at("geofences").as_array()) {
            json::object o = area.as_object();
            if (!o.contains("id"))
                o["id"] = 40;
            stored.push_back(o);
        }
        settings["geofences"] = stored;
        return envelope(reply);
    });
    const AttendanceSettings saved = waitForTask(f.api->save(f.admin, current, changes));
    QCOMPARE(saved.fingerprint, QStringLiteral("fp-2"));
    // Area 11 and the new 40 remain; 12 was archived and the office without a position was never
    // sent.
    QCOMPARE(saved.offices.size(), 2);

    const json::object body = f.sentBody();
    // The token comes from the settings the user was editing, not from the changes, so the server
    // can tell which state the edit was based on.
    QCOMPARE(json::serialize(body.at("expected_fingerprint")), std::string(R"("fp-1")"));
    QCOMPARE(json::serialize(body.at("branch_id")), std::string("7"));
    QCOMPARE(json::serialize(body.at("office_accuracy_version")), std::string("2"));
    QCOMPARE(json::serialize(body.at("geofence_controls_version")), std::string("1"));
    QCOMPARE(json::serialize(body.at("weekdays")), std::string("[1,2,3]"));
    QCOMPARE(json::serialize(body.at("days_off")), std::string(R"(["2025-04-30","2025-09-02"])"));
    // The roles are sent in the order of the set, director first, although the reply had listed
    // them the other way round.
    QCOMPARE(json::serialize(body.at("notification_roles")), std::string(R"(["branch_director","regional_recruitment_head"])"));
    QCOMPARE(json::serialize(body.at("geofence_actions")), std::string(R"([{"id":12,"action":"archive"}])"));
    // Values that the screen does not edit are kept out of the body, so a save cannot be taken as
    // a request to change them.
    QVERIFY(!body.contains("configured") && !body.contains("enabled") && !body.contains("branches"));
    const json::array &areas = body.at("geofences").as_array();
    QCOMPARE(areas.size(), std::size_t(2)); // the stored one kept, the new one
    const json::object &newArea = areas.back().as_object();
    QVERIFY(!newArea.contains("id"));
    QCOMPARE(newArea.at("latitude").as_double(), 21.028457);
    QCOMPARE(newArea.at("longitude").as_double(), 105.854212);
    QCOMPARE(json::serialize(newArea.at("enabled")), std::string("false"));
}

void AttendanceSettingsTest::saveRefusesBadInput_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // Area 11 is stored with the same 20 m and may be sent back as it is, but a new area has to
    // start at 50 m or more under the extended limits.
    QTest::newRow("new area at 20 m under the extended limits") << "new area 20" << "Tọa độ hoặc giới hạn khu vực GPS chưa hợp lệ.";
    // The old limit of 20 m is tolerated only while it is left alone; moving it to 25 m brings the
    // newer range into force.
    QTest::newRow("a stored area's limit changed to 25 m") << "stored area 25" << "Tọa độ hoặc giới hạn khu vực GPS chưa hợp lệ.";
    QTest::newRow("area at the point 0, 0") << "area at 0, 0" << "Tọa độ hoặc giới hạn khu vực GPS chưa hợp lệ.";
    QTest::newRow("unreadable day off") << "bad day off" << "Danh sách ngày nghỉ không hợp lệ.";
    QTest::newRow("area action without the controls") << "action without controls" << "ERP chưa hỗ trợ xóa vị trí khu vực.";
    QTest::newRow("an employee") << "employee" << "Phiên không còn quyền cấu hình chấm công.";
    QTest::newRow("another branch selected") << "other branch" << "Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình.";
}

void AttendanceSettingsTest::saveRefusesBadInput()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    Fixture f;
    AttendanceSettings current = f.current();
    AttendanceSettingsChanges changes = unchanged(current);
    AuthSessionPtr session = f.admin;
    // Each branch makes one change to an otherwise acceptable save, so the message can be traced
    // to that change.
    if (change == u"new area 20") {
        AttendanceOffice o;
        o.latitude = 21.1;
        o.longitude = 105.9;
        o.radius = 120;
        o.accuracy = 20;
        changes.offices.append(o);
    } else if (change == u"stored area 25") {
        changes.offices[0].accuracy = 25;
    } else if (change == u"area at 0, 0") {
        // Not quite zero, but it becomes zero at the six decimals that are sent, so the pair lands
        // on the refused point 0, 0.
        changes.offices[1].latitude = 0.0000001;
        changes.offices[1].longitude = 0.0;
    } else if (change == u"bad day off") {
        // The month has one digit; a day must be written in full, as in 2025-02-03.
        changes.daysOff = QStringList{QStringLiteral("2025-2-03")};
    } else if (change == u"action without controls") {
        // Takes the controls away from the loaded settings, so that the action below asks for
        // something this server has not offered.
        current.officeControls = false;
        changes.officeActions = {{11, AttendanceOfficeAction::clearPosition}};
    } else if (change == u"employee") {
        session = f.c.session;
    } else if (change == u"other branch") {
        // The settings were loaded for branch 7, so a selection of 9 means that the user has moved
        // on since then.
        f.branch = 9;
    }
    QCOMPARE(failureOf([&] { waitForTask(f.api->save(session, current, changes)); }), message);
    // All these refusals happen before sending, so no half-valid change can reach the server.
    QCOMPARE(f.c.backend.requestCount(), 0);
}

void AttendanceSettingsTest::saveVerifiesTheReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    // An empty message stands for a save that is accepted.
    QTest::newRow("confirmed") << "same" << "";
    QTest::newRow("a weekday lost") << "weekdays" << "ERP chưa xác nhận lịch làm việc hoặc nhóm nhận thông báo. Đang tải lại cấu hình.";
    QTest::newRow("a shift moved") << "shift" << "ERP chưa xác nhận lịch làm việc hoặc nhóm nhận thông báo. Đang tải lại cấu hình.";
    QTest::newRow("roles unreadable") << "roles" << "ERP chưa xác nhận lịch làm việc hoặc nhóm nhận thông báo. Đang tải lại cấu hình.";
    QTest::newRow("a day off lost") << "days off" << "ERP chưa xác nhận thay đổi ngày nghỉ. Hãy tải lại cấu hình.";
    QTest::newRow("one of two new areas dropped") << "new area dropped" << "ERP chưa xác nhận khu vực GPS vừa lưu. Hãy kiểm tra lại cấu hình.";
    // Id 12 belonged to an area in the loaded settings, so it cannot prove that a new one was
    // created, even though position and limits match.
    QTest::newRow("a new area given a known id") << "new area known id" << "ERP chưa xác nhận khu vực GPS vừa lưu. Hãy kiểm tra lại cấu hình.";
    QTest::newRow("an area's state not kept") << "area disabled" << "ERP chưa xác nhận khu vực GPS vừa lưu. Hãy kiểm tra lại cấu hình.";
    QTest::newRow("an archived area still there") << "archive kept" << "ERP chưa xác nhận thao tác khu vực. Hãy tải lại cấu hình.";
    // An area nobody sent does not spoil the confirmation: save asks whether its own areas are
    // there, not whether the lists are equal.
    QTest::newRow("another area left over") << "extra area" << "";
}

void AttendanceSettingsTest::saveVerifiesTheReply()
{
    QFETCH(QString, reply);
    QFETCH(QString, message);
    Fixture f;
    const AttendanceSettings current = f.current();
    AttendanceSettingsChanges changes = unchanged(current);
    changes.offices.removeLast(); // area 12 is archived
    changes.officeActions = {{12, AttendanceOfficeAction::archive}};
    // Two new areas that differ in latitude alone, so the reply has to account for each of them;
    // finding one match is not enough.
    for (const double latitude : {21.2, 21.3}) {
        AttendanceOffice o;
        o.latitude = latitude;
        o.longitude = 105.7;
        o.radius = 110;
        o.accuracy = 100;
        changes.offices.append(o);
    }
    f.c.backend.on("PUT", settingsPath, [reply](const RecordedRequest &) {
        json::object answer = validReply();
        json::object &settings = answer["settings"].as_object();
        json::array areas{office(11, 21.0285, 105.8542, 20), office(41, 21.2, 105.7, 100), office(42, 21.3, 105.7, 100)};
        // The helper gives every area a radius of 120, but the new ones were sent with 110.
        // Setting that here makes the "confirmed" reply match the request, and area 11 keeps its
        // 120.
        for (json::value &a : areas)
            a.as_object()["radius_m"] = a.as_object()["id"] == json::value(11) ? 120 : 110;
        // Each name spoils one detail of a matching reply; "same" fits no branch and leaves the
        // reply as it was.
        if (reply == u"weekdays")
            settings["weekdays"] = json::array{1, 2, 3, 4};
        else if (reply == u"shift")
            settings["schedule"].as_array()[1].as_object()["end"] = "17:30";
        else if (reply == u"roles")
            settings["notification_roles"] = json::array{"branch_director", "x"};
        else if (reply == u"days off")
            settings["days_off"] = json::array{"2025-01-01"};
        else if (reply == u"new area dropped")
            areas.pop_back();
        else if (reply == u"new area known id")
            areas[2].as_object()["id"] = 12;
        else if (reply == u"area disabled")
            areas[0].as_object()["enabled"] = false;
        else if (reply == u"archive kept")
            areas.push_back(office(12, 21.03, 105.85, 80));
        else if (reply == u"extra area")
            areas.push_back(office(50, 21.5, 105.5, 80));
        // Stored after the changes above, because the assignment copies the array and later edits
        // to it would not reach the reply.
        settings["geofences"] = areas;
        return envelope(answer);
    });
    QCOMPARE(failureOf([&] { waitForTask(f.api->save(f.admin, current, changes)); }), message);
    // The message alone does not show the kind of failure, so the save is run again against the
    // same stub to look at the exception itself.
    if (!message.isEmpty()) {
        try {
            waitForTask(f.api->save(f.admin, current, changes));
        } catch (const ApiFailure &failure) {
            // This kind marks a write that went out but was not confirmed, so a caller can reload
            // the settings instead of treating the input as wrong.
            QVERIFY(failure.is<AttendanceSettingsWriteUnverified>());
        }
    }
}

// Supplies main and runs the slots. The class is declared in a source file, so its generated
// meta-object code has to be included below, after the class.
QTEST_MAIN(AttendanceSettingsTest)
#include "attendance_settings_test.moc"
