/*
 * Covers the shared work areas of employees: reading the team map, deciding who is visible on it,
 * and the employee's own sharing option. Most tests work on plain JSON: person() and mapData()
 * build a valid answer, merged() changes it in one respect, and outcome() turns the result into a
 * text to compare. The privacy terms are strict and fail the whole answer, while a single bad
 * person, branch or cursor is merely left out. The last tests send real requests through Location
 * to check the branch rules around them.
 */
#include "core/attendance/attendance_location.h"

#include "core/management/management_fixture.h"
#include "core/utils/vietnam_time.h"

#include <QtTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString mapPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-map");
const QString sharingPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/location-sharing");
// The refusals have different texts, so a row also shows which check failed and not just that one
// did.
const QString privacyRefused = QStringLiteral("ERP chưa xác nhận giới hạn chia sẻ khu vực.");
const QString incompleteMap = QStringLiteral("ERP chưa trả về khu vực làm việc đã xác minh.");
const QString otherBranch = QStringLiteral("ERP chưa xác nhận chi nhánh của bản đồ.");
const QString sharingRefused = QStringLiteral("ERP chưa xác nhận được tùy chọn chia sẻ.");

// A person who passes every check. The radius of 120 lies inside the accepted 100 to 150, and the
// times span exactly the ten minutes allowed, so a row can break one rule at a time.
json::object person(qint64 branch = 5)
{
    return json::object{{"employee_id", "41"},          {"subject_display_name", "Trần Thị Bình"},
                        {"branch_id", branch},           {"branch_name", "Quận 1"},
                        {"geofence_id", 3},              {"area_name", "Văn phòng chính"},
                        {"latitude", 10.776},            {"longitude", 106.700},
                        {"radius_m", 120},               {"observed_at", "2026-05-01T08:00:00Z"},
                        {"expires_at", "2026-05-01T08:10:00Z"}};
}

// A complete map answer with the privacy terms the reader insists on: workplace precision, expiry
// after 600 seconds and not live. The time carries an offset: 08:05 at +07:00 is 01:05 UTC.
json::object mapData(json::array items = {})
{
    return json::object{{"available", true},         {"precision", "workplace_area"},
                        {"expires_after_seconds", 600}, {"live", false},
                        {"generated_at", "2026-05-01T08:05:00+07:00"}, {"items", std::move(items)}};
}

// Applies a row's changes to a copy of the base. The text "<drop>" removes a key, which a JSON
// null could not express, since null would leave the key present. So {"live":"<drop>"} tests a
// missing field and {"live":true} a wrong one.
json::object merged(json::object base, const char *changes)
{
    const json::value parsed = json::parse(changes);
    for (const auto &entry : parsed.as_object()) {
        if (entry.value().is_string() && entry.value().get_string() == "<drop>")
            base.erase(entry.key());
        else
            base[entry.key()] = entry.value();
    }
    return base;
}

// Gives the failure message, or "<ok>" when nothing was thrown, so both cases fit one column. Only
// ApiFailure is caught; any other exception escapes and fails the test.
QString outcome(const std::function<void()> &read)
{
    try {
        read();
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<ok>");
}

// The text must be a valid time with a zone, because the result is dereferenced unchecked.
QDateTime at(const char *text)
{
    return *parseApiTime(text);
}

// The api asks for the review branch through a callback, so a test can change the branch after
// construction and the api sees the current one. The callback holds this, so a Location has to
// stay where it was built.
struct Location : ManagementFixture {
    Location() : api(client, config, [this](const AuthSessionPtr &) { return branch; }) {}
    SmartAttendanceLocationApi api;
};

} // namespace

class AttendanceLocationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapAnswers_data();
    void mapAnswers();
    void people_data();
    void people();
    void branchesAndCursor();
    void visibility_data();
    void visibility();
    void mapRequestAndReviewBranch();
    void branchChangedDuringTheMap();
    void sharingAnswers_data();
    void sharingAnswers();
    void sharingOptIn();
};

void AttendanceLocationTest::mapAnswers_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("valid") << QByteArray("{}") << "<ok>";
    // An answer that says it is unavailable is accepted without the privacy terms, as there is
    // nothing to protect in it.
    QTest::newRow("unavailable needs nothing else")
        << QByteArray(R"({"available":false,"precision":"<drop>","live":"<drop>","items":"<drop>"})") << "<ok>";
    // Numbers are compared by value, so 600.0 equals 600, but the text "600" in the next row does
    // not count.
    QTest::newRow("expiry as a real") << QByteArray(R"({"expires_after_seconds":600.0})") << "<ok>";
    QTest::newRow("expiry as text") << QByteArray(R"({"expires_after_seconds":"600"})") << privacyRefused;
    // The expiry is an exact term, not an upper limit: even a shorter one is refused.
    QTest::newRow("expiry 599") << QByteArray(R"({"expires_after_seconds":599})") << privacyRefused;
    QTest::newRow("no expiry") << QByteArray(R"({"expires_after_seconds":"<drop>"})") << privacyRefused;
    QTest::newRow("device precision") << QByteArray(R"({"precision":"device"})") << privacyRefused;
    QTest::newRow("live") << QByteArray(R"({"live":true})") << incompleteMap;
    // The server has to say outright that the map is not live. A missing flag is treated like
    // true.
    QTest::newRow("live missing") << QByteArray(R"({"live":"<drop>"})") << incompleteMap;
    // A 1 is neither true nor false here. It does not pass as available, nor does it take the
    // lenient path for unavailable.
    QTest::newRow("available as 1") << QByteArray(R"({"available":1})") << incompleteMap;
    QTest::newRow("items not a list") << QByteArray(R"({"items":{}})") << incompleteMap;
    // Without a zone the text names no definite instant, so it is refused and not read as local
    // time.
    QTest::newRow("time without a zone") << QByteArray(R"({"generated_at":"2026-05-01T08:00:00"})") << incompleteMap;
    // The server time is used only when generated_at is absent. Six fractional digits are
    // accepted.
    QTest::newRow("server time stands in")
        << QByteArray(R"({"generated_at":"<drop>","server_time":"2026-05-01T01:00:00.123456Z"})") << "<ok>";
    // The fallback does not repair a bad value: "soon" is present, so the valid server time is not
    // consulted.
    QTest::newRow("a bad generated_at wins over server time")
        << QByteArray(R"({"generated_at":"soon","server_time":"2026-05-01T01:00:00Z"})") << incompleteMap;
    // The text has the right form but names a day that does not exist.
    QTest::newRow("30 February") << QByteArray(R"({"generated_at":"2026-02-30T01:00:00Z"})") << incompleteMap;
}

void AttendanceLocationTest::mapAnswers()
{
    QFETCH(QByteArray, changes);
    const json::object data = merged(mapData({person()}), changes.constData());
    QTEST(outcome([&] { AttendanceMapSnapshot::fromApi(data); }), "outcome");
}

// Each row changes one entry of the list, and the column tells whether that entry survives.
void AttendanceLocationTest::people_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<bool>("kept");

    QTest::newRow("valid") << QByteArray("{}") << true;
    // The radius limits are inclusive: 100 and 150 are kept, 99.9 and 150.1 are not.
    QTest::newRow("radius 99.9") << QByteArray(R"({"radius_m":99.9})") << false;
    QTest::newRow("radius 150.1") << QByteArray(R"({"radius_m":150.1})") << false;
    QTest::newRow("radius 100") << QByteArray(R"({"radius_m":100})") << true;
    // The radius may be text, unlike the expiry in the privacy terms.
    QTest::newRow("radius 150 as text") << QByteArray(R"({"radius_m":"150"})") << true;
    QTest::newRow("no radius") << QByteArray(R"({"radius_m":"<drop>"})") << false;
    QTest::newRow("poles and date line") << QByteArray(R"({"latitude":-90,"longitude":180})") << true;
    QTest::newRow("latitude past the pole") << QByteArray(R"({"latitude":90.5})") << false;
    // Spaces alone do not count as an employee id.
    QTest::newRow("no employee") << QByteArray(R"({"employee_id":"  "})") << false;
    QTest::newRow("no office") << QByteArray(R"({"geofence_id":0})") << false;
    QTest::newRow("no branch") << QByteArray(R"({"branch_id":"<drop>"})") << false;
    QTest::newRow("exactly ten minutes")
        << QByteArray(R"({"observed_at":"2026-05-01T08:00:00.000000Z","expires_at":"2026-05-01T08:10:00.000000Z"})") << true;
    // One microsecond past the ten minutes is already too long. QDateTime holds only milliseconds
    // and would see both ends as exactly ten minutes apart, so the finer digits have to be
    // compared as well.
    QTest::newRow("one microsecond more")
        << QByteArray(R"({"observed_at":"2026-05-01T08:00:00.000000Z","expires_at":"2026-05-01T08:10:00.000001Z"})") << false;
    // The window must have a length: an expiry equal to the check-in is refused like an earlier
    // one.
    QTest::newRow("equal times") << QByteArray(R"({"expires_at":"2026-05-01T08:00:00Z"})") << false;
    QTest::newRow("expiry before the check-in") << QByteArray(R"({"expires_at":"2026-05-01T07:59:00Z"})") << false;
    // 15:00 at +07:00 is 08:00 UTC, so the window is nine minutes. Comparing the written clock
    // times would put the expiry before the check-in.
    QTest::newRow("offsets compared as instants")
        << QByteArray(R"({"observed_at":"2026-05-01T15:00:00+07:00","expires_at":"2026-05-01T08:09:00Z"})") << true;
}

void AttendanceLocationTest::people()
{
    QFETCH(QByteArray, changes);
    QFETCH(bool, kept);
    // The list holds a valid person, the changed one and a bare number. With unchanged data both
    // persons are the same employee, and both are kept.
    const json::object data = mapData({person(), merged(person(), changes.constData()), 7});
    const AttendanceMapSnapshot snapshot = AttendanceMapSnapshot::fromApi(data);
    // An invalid entry is left out without failing the page; the list's non-map is ignored.
    QCOMPARE(snapshot.people.size(), kept ? 2 : 1);
}

void AttendanceLocationTest::branchesAndCursor()
{
    json::object data = mapData();
    // Of the five entries two remain. Id 0 and the blank name are dropped, "9" is read as the
    // number 9, and the second entry for 7 replaces the name A with B.
    data["branches"] = json::array{json::object{{"id", 7}, {"name", "A"}}, json::object{{"id", 0}, {"name", "Zero"}},
                                   json::object{{"id", 8}, {"name", " "}}, json::object{{"id", "9"}, {"name", "C"}},
                                   json::object{{"id", 7}, {"name", "B"}}};
    // Only a positive number is a cursor, also when written as text: "12" gives 12. The other
    // values mean that there is no next page, and the page itself is still read.
    for (const auto &[cursor, expected] : std::initializer_list<std::pair<json::value, std::optional<qint64>>>{
             {0, std::nullopt}, {-5, std::nullopt}, {"x", std::nullopt}, {"12", 12}, {nullptr, std::nullopt}}) {
        data["next_cursor"] = cursor;
        const AttendanceMapSnapshot snapshot = AttendanceMapSnapshot::fromApi(data);
        QCOMPARE(snapshot.nextCursor, expected);
        QCOMPARE(snapshot.branches, (QList<AttendanceMapBranch>{{7, QStringLiteral("B")}, {9, QStringLiteral("C")}}));
    }
    // At most 500 people are read, whatever the server sends.
    json::array many;
    // 600 identical entries also show that the limit counts entries and not distinct employees.
    for (int i = 0; i < 600; ++i)
        many.push_back(person());
    QCOMPARE(AttendanceMapSnapshot::fromApi(mapData(many)).people.size(), 500);
}

// The person was observed at 08:00:00 and expires at 08:10:00. The expiry itself is already
// outside.
void AttendanceLocationTest::visibility_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("visible");
    QTest::newRow("while shared") << "2026-05-01T08:05:00Z" << true;
    QTest::newRow("at the expiry") << "2026-05-01T08:10:00Z" << false;
    QTest::newRow("just before the expiry") << "2026-05-01T08:09:59.999Z" << true;
    // A check-in may lie up to 15 seconds in the future, which allows for clocks that differ. At
    // 07:59:45 the gap is exactly 15 seconds and still passes; one millisecond earlier it does
    // not.
    QTest::newRow("stamped 15 s ahead") << "2026-05-01T07:59:45Z" << true;
    QTest::newRow("stamped 15.001 s ahead") << "2026-05-01T07:59:44.999Z" << false;
}

void AttendanceLocationTest::visibility()
{
    QFETCH(QString, now);
    const std::optional<AttendanceAreaPerson> entry = AttendanceAreaPerson::fromApi(person());
    // Stops here if the person was refused, since the next line dereferences the optional.
    QVERIFY(entry);
    QTEST(entry->isVisibleAt(*parseApiTime(now)), "visible");
}

// Follows one map through its request and answer, then shows that the review branch limits what
// the answer may contain.
void AttendanceLocationTest::mapRequestAndReviewBranch()
{
    Location l;
    l.chooseBranch(5);
    l.backend.on("GET", mapPath, Response::json(l.envelope(mapData({person(5)}))));
    // The second argument becomes the branch_id of the query and the third the cursor. No limit is
    // passed, so the 100 checked below comes from the api itself.
    const AttendanceMapSnapshot snapshot = waitForTask(l.api.map(l.session, 5, 40));
    QCOMPARE(snapshot.people.size(), 1);
    QCOMPARE(snapshot.generatedAt, at("2026-05-01T01:05:00Z"));
    const RecordedRequest sent = l.backend.requests().last();
    QCOMPARE(sent.queryValue(QStringLiteral("branch_id")), QStringLiteral("5"));
    QCOMPARE(sent.queryValue(QStringLiteral("cursor")), QStringLiteral("40"));
    QCOMPARE(sent.queryValue(QStringLiteral("limit")), QStringLiteral("100"));
    QCOMPARE(sent.header("X-ZOZ-Management-Branch"), QByteArray("5"));

    // Another branch in an otherwise valid answer fails the whole page.
    l.backend.on("GET", mapPath, Response::json(l.envelope(mapData({person(5), person(6)}))));
    QCOMPARE(outcomeOf(l.api.map(l.session)), otherBranch);
    // The people are all of branch 5 here. A foreign branch in the list of branches is enough to
    // refuse the page.
    json::object withBranches = mapData({person(5)});
    withBranches["branches"] = json::array{json::object{{"id", 6}, {"name", "Khác"}}};
    l.backend.on("GET", mapPath, Response::json(l.envelope(withBranches)));
    QCOMPARE(outcomeOf(l.api.map(l.session)), otherBranch);

    // Without a review branch, nothing is sent for one and any branch may appear.
    l.branch.reset();
    l.backend.on("GET", mapPath, Response::json(l.envelope(mapData({person(5), person(6)}))));
    QCOMPARE(waitForTask(l.api.map(l.session)).people.size(), 2);
    QCOMPARE(l.backend.requests().last().header("X-ZOZ-Management-Branch"), QByteArray());
    QCOMPARE(l.backend.requests().last().queryValue(QStringLiteral("branch_id")), QString());
}

// The branch is chosen inside the handler, that is, after the request left and before its answer
// is read. The person belongs to the newly chosen branch, so the refusal comes from the change and
// not from the content.
void AttendanceLocationTest::branchChangedDuringTheMap()
{
    Location l;
    // Built before the handler runs, so the envelope still reflects the state in which the request
    // was made.
    const json::object body = l.envelope(mapData({person(5)}));
    l.backend.on("GET", mapPath, [&l, body](const RecordedRequest &) {
        l.chooseBranch(5);
        return Response::json(body);
    });
    QCOMPARE(outcomeOf(l.api.map(l.session)), otherBranch);
}

void AttendanceLocationTest::sharingAnswers_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("canViewTeamMap");

    QTest::newRow("on") << QByteArray(
        R"({"available":true,"enabled":true,"precision":"workplace_area","expires_after_seconds":600,"can_view_team_map":true})")
                        << "<ok>" << true << true << true;
    // The right to see the map is read leniently: a 1 simply counts as no. The flags available and
    // enabled have to be real booleans.
    QTest::newRow("off, map as 1") << QByteArray(
        R"({"available":true,"enabled":false,"precision":"workplace_area","expires_after_seconds":600.0,"can_view_team_map":1})")
                                   << "<ok>" << true << false << false;
    // When sharing is unavailable, enabled reads as false whatever was sent, and the privacy terms
    // are not required. The right to see the map does not depend on it.
    QTest::newRow("unavailable keeps the map right")
        << QByteArray(R"({"available":false,"enabled":true,"can_view_team_map":true})") << "<ok>" << false << false << true;
    QTest::newRow("enabled as 1") << QByteArray(
        R"({"available":true,"enabled":1,"precision":"workplace_area","expires_after_seconds":600})")
                                  << sharingRefused << false << false << false;
    QTest::newRow("enabled as text") << QByteArray(
        R"({"available":true,"enabled":"true","precision":"workplace_area","expires_after_seconds":600})")
                                     << sharingRefused << false << false << false;
    // Sharing that is available has to come with its privacy terms, or the state is refused.
    QTest::newRow("no privacy terms") << QByteArray(R"({"available":true,"enabled":true})") << privacyRefused << false
                                      << false << false;
    // A missing flag is not the same as false: it refuses the answer and does not mean
    // unavailable.
    QTest::newRow("available missing") << QByteArray(
        R"({"enabled":true,"precision":"workplace_area","expires_after_seconds":600})")
                                       << sharingRefused << false << false << false;
}

void AttendanceLocationTest::sharingAnswers()
{
    QFETCH(QByteArray, data);
    // A refused answer throws before the assignment, so the state keeps its defaults. That is why
    // the refused rows expect false three times.
    AttendanceSharingState state;
    QTEST(outcome([&] { state = AttendanceSharingState::fromApi(json::parse(data.toStdString()).as_object()); }),
          "outcome");
    QTEST(state.available, "available");
    QTEST(state.enabled, "enabled");
    QTEST(state.canViewTeamMap, "canViewTeamMap");
}

void AttendanceLocationTest::sharingOptIn()
{
    Location l;
    // A branch is chosen on purpose, so that the empty branch header below means it was ignored
    // and not merely unset.
    l.chooseBranch(5);
    // The opt-in is the employee's own: never sent for a branch.
    const json::object on{{"available", true}, {"enabled", false}, {"precision", "workplace_area"},
                          {"expires_after_seconds", 600}};
    l.backend.on("GET", sharingPath, Response::json(json::object{{"ok", true}, {"data", on}}));
    l.backend.on("POST", sharingPath, Response::json(json::object{{"ok", true}, {"data", on}}));
    // Without a value the call reads with GET; with one it posts.
    QVERIFY(!waitForTask(l.api.sharing(l.session)).enabled);
    QCOMPARE(l.backend.requests().last().method, QByteArray("GET"));
    QCOMPARE(l.backend.requests().last().header("X-ZOZ-Management-Branch"), QByteArray());
    // The server's answer is shown, not the value asked for.
    QVERIFY(!waitForTask(l.api.sharing(l.session, true)).enabled);
    const RecordedRequest sent = l.backend.requests().last();
    QCOMPARE(sent.method, QByteArray("POST"));
    // The body holds the wish alone, with no branch or employee beside it.
    QCOMPARE(sent.json(), std::optional<json::value>(json::object{{"enabled", true}}));
}

QTEST_GUILESS_MAIN(AttendanceLocationTest)
#include "attendance_location_test.moc"
