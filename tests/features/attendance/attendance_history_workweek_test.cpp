/*
 * Checks how GPS history and the work week are read from the ERP's JSON, and how the page and card
 * states behave over a fake backend. The parsing tests build a payload with the two helpers below,
 * pass it straight to fromApi or fromConfig and compare what was kept or refused. The other tests
 * register answers for the smart attendance paths, sign in, and then drive a controller or a
 * WorkweekState. A page gets its container and its permission to load before componentComplete(),
 * and is read only after that.
 */
#include "features/attendance/own/attendance_history.h"
#include "features/attendance/own/attendance_workweek.h"
#include "features/attendance/own/smart_attendance_history_card_state.h"

#include "core/attendance/attendance_request.h"
#include "core/network/api_failure.h"
#include "core/providers/graph_fixture.h"
#include "support/signed_in_client.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString base = QStringLiteral("/api/erp-mobile/v1/attendance");

// The arguments go in as raw JSON source, so a caller can send a wrong kind of value: true gives a
// boolean, while "true" with its quotes gives a string. The three-argument arg() replaces all
// places in one pass, so a percent sign inside the items isn't taken for a place marker.
json::object history(const char *items, const char *month = "2025-07", const char *available = "true")
{
    return json::parse(QStringLiteral(R"({"available":%1,"month":"%2","timezone":"Asia/Ho_Chi_Minh","items":%3})")
                           .arg(QString::fromLatin1(available), QString::fromLatin1(month), QString::fromLatin1(items))
                           .toStdString())
        .as_object();
}

// An empty result means the history was accepted. Only ApiFailure is caught, so an exception of
// another type still fails the calling test.
QString failureOf(const json::object &data)
{
    try {
        SmartAttendanceHistory::fromApi(data, QStringLiteral("2025-07"));
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QString();
}

// Keys in extra replace the whole value at the top level, with no deeper merge: {"weekdays":[8]}
// swaps the full list and leaves the schedule alone, and {} gives the plain valid week. The two
// default shifts touch at 12:00 on purpose of the first rule row.
json::object config(const char *extra)
{
    json::object data = json::parse(R"({"enabled":true,"timezone":"Asia/Ho_Chi_Minh","weekdays":[1,2,3,4,5],
        "schedule":[{"start":"08:00","end":"12:00"},{"start":"12:00","end":"17:00"}]})").as_object();
    const json::value more = json::parse(extra);
    for (const auto &[key, value] : more.as_object())
        data[key] = value;
    return data;
}

struct Controller {
    SignedInClient c{QStringLiteral("7"), TestErp::onTestOrigin};
};

} // namespace

class AttendanceHistoryWorkweekTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void historyRefusedWhole_data();
    void historyRefusedWhole();
    void historyDays();
    void historySignature();
    void workweekRules_data();
    void workweekRules();
    void workweekPage();
    void workweekCountsOnlyTrueAsOnline();
    void workweekKeptForItsSessionOnly();
};

// The available column holds JSON source, which is why the last row carries its own quotes: it
// sends a string where a boolean is required. Each refused row differs from the accepted one in a
// single column.
void AttendanceHistoryWorkweekTest::historyRefusedWhole_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("available");
    QTest::addColumn<bool>("refused");
    QTest::newRow("as asked") << "2025-07" << "Asia/Ho_Chi_Minh" << "true" << false;
    QTest::newRow("another month") << "2025-06" << "Asia/Ho_Chi_Minh" << "true" << true;
    QTest::newRow("another zone") << "2025-07" << "Asia/Bangkok" << "true" << true;
    QTest::newRow("availability as text") << "2025-07" << "Asia/Ho_Chi_Minh" << R"("true")" << true;
}

void AttendanceHistoryWorkweekTest::historyRefusedWhole()
{
    QFETCH(QString, month);
    QFETCH(QString, zone);
    QFETCH(QString, available);
    QFETCH(bool, refused);
    // The byte arrays made here live until the end of the full expression, so the pointers stay
    // valid for the whole call.
    json::object data = history("[]", month.toLatin1().constData(), available.toLatin1().constData());
    // The helper writes a fixed zone, so the row's zone has to be set after parsing.
    data["timezone"] = zone.toStdString();
    // A wrong month, zone or kind of availability gives the same message; none of them falls back
    // to an empty list.
    QCOMPARE(failureOf(data), refused ? QStringLiteral("ERP chưa xác nhận lịch sử GPS của tháng này.") : QString());
}

void AttendanceHistoryWorkweekTest::historyDays()
{
    // Eight entries go in and three days come out, newest first. The second 15 July is a
    // duplicate, 1 August is outside the month, 2025-7-1 lacks its zeros, 32 July doesn't exist
    // and 5 isn't an object. A bad entry is dropped alone, unlike a bad month or zone, which
    // refuses the whole answer.
    const SmartAttendanceHistory h = SmartAttendanceHistory::fromApi(
        history(R"([{"work_date":"2025-07-31","status":"odd"},{"work_date":"2025-07-01","review_required":true},
                    {"work_date":"2025-07-15","branch_name":" HN ","check_in_at":"2025-07-15T01:05:00Z"},
                    {"work_date":"2025-07-15","branch_name":"second"},{"work_date":"2025-08-01"},{"work_date":"2025-7-1"},
                    {"work_date":"2025-07-32"},5])"),
        QStringLiteral("2025-07"));
    QVERIFY(h.available);
    QCOMPARE(h.days.size(), std::size_t(3));
    QCOMPARE(h.days[0].date, QDate(2025, 7, 31));
    QCOMPARE(h.days[1].date, QDate(2025, 7, 15));
    // The first entry for a day wins over "second", and its name is trimmed.
    QCOMPARE(h.days[1].branchName, QStringLiteral("HN"));
    QCOMPARE(h.days[2].date, QDate(2025, 7, 1));
    // A status that isn't known keeps its day and gets the unclear label.
    QCOMPARE(h.days[0].statusLabel(), QStringLiteral("Chưa rõ trạng thái xác minh"));
    SmartAttendanceHistoryModel model;
    model.setDays(h.days);
    // 01:05 UTC is 08:05 in Vietnam. The missing check-out shows as a dash, and a missing status
    // reads the same as an unknown one.
    QCOMPARE(model.index(1).data(SmartAttendanceHistoryModel::TextRole).toString(),
             QStringLiteral("HN\nVào 08:05 · Ra —\nChưa rõ trạng thái xác minh"));
    // An answer that says it is unavailable is a valid answer: it comes back with available false
    // and doesn't throw.
    QVERIFY(!SmartAttendanceHistory::fromApi(history("[1]", "2025-07", "false"), QStringLiteral("2025-07")).available);
}

void AttendanceHistoryWorkweekTest::historySignature()
{
    // The card reloads after each change of today's state in its month, once.
    Controller f;
    const QString configPath = base + QStringLiteral("/smart/config");
    const QString todayPath = base + QStringLiteral("/smart/today");
    f.c.backend.on("GET", configPath, Response::json(json::object{
                                          {"ok", true}, {"data", json::object{{"enabled", true}, {"timezone", "Asia/Ho_Chi_Minh"}}}}));
    // The queued answer serves the first load, and the standing one below serves the refreshes
    // after it. That gives one real change of state followed by a repeat.
    f.c.backend.queue("GET", todayPath, Response::json(json::parse(R"({"ok":true,"data":{"enabled":true,
        "status":"not_arrived","work_date":"2025-07-03"}})")));
    f.c.backend.on("GET", todayPath, Response::json(json::parse(R"({"ok":true,"data":{"enabled":true,
        "status":"working","work_date":"2025-07-03","check_in_at":"2025-07-03T01:00:00Z"}})")));
    // The lambda holds the fixture by reference, so the fixture must be declared before the
    // controller and outlive it.
    SmartAttendanceController controller([&f](AuthSessionPtr session, QString path) {
        return attendanceRequest(f.c.client, f.c.config, std::move(path), std::move(session));
    });
    controller.setOwner(f.c.session);
    controller.setForeground(true);
    QVERIFY(pumpUntil([&] { return !controller.loading(); }));
    const auto first = SmartAttendanceHistoryCardState::signatureOf(&controller, QStringLiteral("2025-07"));
    QVERIFY(first);
    // Today is 3 July, so a card showing June has no signature and today's changes don't concern
    // it.
    QCOMPARE(SmartAttendanceHistoryCardState::signatureOf(&controller, QStringLiteral("2025-06")), std::nullopt);
    waitForTask(controller.refresh(true));
    const auto second = SmartAttendanceHistoryCardState::signatureOf(&controller, QStringLiteral("2025-07"));
    // Going from not arrived to working at 08:00 must change the signature, as that is what makes
    // the card reload.
    QVERIFY(second && !(*second == *first));
    waitForTask(controller.refresh(true));
    // The same answer fetched again gives an equal signature, so a refresh without news causes no
    // reload.
    QCOMPARE(SmartAttendanceHistoryCardState::signatureOf(&controller, QStringLiteral("2025-07")), second);
}

// Zero shifts stands for a config that gives no week at all, and the weekdays column isn't read
// for such rows.
void AttendanceHistoryWorkweekTest::workweekRules_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("weekdays");
    QTest::addColumn<int>("shifts");
    QTest::newRow("touching shifts") << "{}" << "1,2,3,4,5" << 2;
    QTest::newRow("sorted weekdays") << R"({"weekdays":[5,1,3]})" << "1,3,5" << 2;
    // Lists are sorted but not repaired: a repeated day refuses the week instead of being merged.
    QTest::newRow("a repeated weekday") << R"({"weekdays":[1,2,3,4,5,5]})" << "" << 0;
    // The second shift starts at 12:00, before the first ends at 12:30. Starting exactly at the
    // end, as in the first row, is allowed.
    QTest::newRow("overlapping shifts") << R"({"schedule":[{"start":"08:00","end":"12:30"},{"start":"12:00","end":"17:00"}]})"
                                        << "" << 0;
    // One unreadable shift costs the whole week; the good one isn't shown alone, since half a
    // schedule would look like a full one.
    QTest::newRow("one bad shift") << R"({"schedule":[{"start":"25:00","end":"26:00"},{"start":"12:00","end":"17:00"}]})"
                                   << "" << 0;
    QTest::newRow("no such day") << R"({"override_effective_date":"2025-02-30"})" << "" << 0;
    QTest::newRow("personal") << R"({"override_effective_date":"2025-02-03"})" << "1,2,3,4,5" << 2;
    QTest::newRow("weekday 8") << R"({"weekdays":[8]})" << "" << 0;
    QTest::newRow("disabled") << R"({"timezone":"UTC"})" << "" << 0;
}

void AttendanceHistoryWorkweekTest::workweekRules()
{
    QFETCH(QString, extra);
    QFETCH(QString, weekdays);
    QFETCH(int, shifts);
    const std::optional<AttendanceWorkweek> week = AttendanceWorkweek::fromConfig(config(extra.toUtf8().constData()));
    QCOMPARE(week.has_value(), shifts > 0);
    // Rows without a week stop here, so the check on days off at the end runs for the valid rows
    // only.
    if (!week)
        return;
    QStringList days;
    for (int d : week->weekdays)
        days << QString::number(d);
    QCOMPARE(days.join(u','), weekdays);
    QCOMPARE(week->shifts.size(), shifts);
    // A malformed day off throws, whereas the broken rules in the rows above give an empty
    // optional. Callers have to handle both.
    QVERIFY_THROWS_EXCEPTION(ApiFailure, AttendanceWorkweek::fromConfig(config(R"({"days_off":["2025-01-01","x"]})")));
}

void AttendanceHistoryWorkweekTest::workweekPage()
{
    GraphFixture g({}, BackendProfile::company, TestErp::onTestOrigin);
    g.connectivity->set(true);
    g.answerCapabilities({});
    json::object data = config(R"({"days_off":["2025-03-09","2025-03-10","2025-03-17"]})");
    g.backend.on("GET", base + QStringLiteral("/smart/config"), Response::json(json::object{{"ok", true}, {"data", data}}));
    g.signIn(TestUser{});
    rt::ContainerHandle handle(*g.container);
    WorkweekState page;
    // The list of days off depends on today, so the date is pinned before the page loads.
    page.setTodayForTesting(QDate(2025, 3, 10));
    page.setContainer(&handle);
    page.setLoads(true);
    page.componentComplete();
    // Waiting for the end of loading, not for the wanted mode, lets the next line report the mode
    // the page really reached.
    QVERIFY(pumpUntil([&] { return page.mode() != WorkweekState::Mode::Loading; }));
    QCOMPARE(page.mode(), WorkweekState::Mode::Schedule);
    QCOMPARE(page.scheduleTitle(), QStringLiteral("Lịch cố định của chi nhánh"));
    QCOMPARE(page.weekdaysLine(), QStringLiteral("Thứ Hai · Thứ Ba · Thứ Tư · Thứ Năm · Thứ Sáu"));
    QCOMPARE(page.shifts()->stringList(), (QStringList{"08:00 – 12:00", "12:00 – 17:00"}));
    // Of the three days sent, 9 March, a Sunday already past, is left out, while today, the 10th,
    // still counts.
    QCOMPARE(page.daysOffLine(), QStringLiteral("10/03/2025 · 17/03/2025"));
    QCOMPARE(g.backend.requestsTo(base + QStringLiteral("/smart/config")).first().header("X-VUR-Device"), QByteArray("device-1"));
    // Another account: the page locks.
    g.signIn(TestUser{.id = QStringLiteral("8")}, QStringLiteral("t2"));
    pumpEvents(5);
    QVERIFY(!page.sameOwner());
}

void AttendanceHistoryWorkweekTest::workweekCountsOnlyTrueAsOnline()
{
    GraphFixture g({}, BackendProfile::company, TestErp::onTestOrigin);
    g.answerCapabilities({});
    g.backend.on("GET", base + QStringLiteral("/smart/config"), Response::json(json::object{{"ok", true}, {"data", config("{}")}}));
    g.signIn(TestUser{});
    // Connectivity not yet known: offline for the work week, and nothing is asked.
    rt::ContainerHandle handle(*g.container);
    WorkweekState page;
    page.setContainer(&handle);
    page.setLoads(true);
    page.componentComplete();
    // Gives a request sent by mistake the time to reach the backend before the count is checked.
    pumpEvents(5);
    QCOMPARE(page.mode(), WorkweekState::Mode::Offline);
    QVERIFY(!page.online());
    QCOMPARE(g.backend.requestsTo(base + QStringLiteral("/smart/config")).size(), 0);
    // Coming online is enough to start the load; the page isn't told anything else.
    g.connectivity->set(true);
    QVERIFY(pumpUntil([&] { return page.mode() == WorkweekState::Mode::Schedule; }));
}

void AttendanceHistoryWorkweekTest::workweekKeptForItsSessionOnly()
{
    GraphFixture g({}, BackendProfile::company, TestErp::onTestOrigin);
    g.connectivity->set(true);
    g.answerCapabilities({});
    g.backend.on("GET", base + QStringLiteral("/smart/config"), Response::json(json::object{{"ok", true}, {"data", config("{}")}}));
    g.signIn(TestUser{});
    rt::ContainerHandle handle(*g.container);
    // The number of config requests shows whether a page was served from what is kept or asked
    // again.
    const auto gets = [&] { return g.backend.requestsTo(base + QStringLiteral("/smart/config")).size(); };
    {
        // The page dies with its block, so whatever the next one shows at once must come from the
        // container.
        WorkweekState page;
        page.setContainer(&handle);
        page.setLoads(true);
        page.componentComplete();
        QVERIFY(pumpUntil([&] { return page.mode() == WorkweekState::Mode::Schedule; }));
    }
    pumpEvents(5);
    {
        // Reopened for the same sign-in: shown at once, not asked again.
        WorkweekState page;
        page.setContainer(&handle);
        page.setLoads(true);
        page.componentComplete();
        // No events are pumped after componentComplete(), so the schedule has to be there
        // synchronously.
        QCOMPARE(page.mode(), WorkweekState::Mode::Schedule);
        QCOMPARE(gets(), 1);
    }
    // Taken before the account changes, because it is the key by which the old entry is looked up
    // later.
    const WorkweekOwner first = *WorkweekOwner::of(g.container->read(currentSessionProvider));
    g.signIn(TestUser{.id = QStringLiteral("8")}, QStringLiteral("t2"));
    // The keeper follows the new sign-in and lets the first one's entry go.
    g.container->read(workweekKeeperProvider);
    pumpEvents(5);
    QVERIFY(!g.container->read(workweekKeeperProvider)->keeps(first));
    // Counted after the switch, so that only the next page's own requests can make a difference.
    const qsizetype before = gets();
    {
        WorkweekState page;
        page.setContainer(&handle);
        page.setLoads(true);
        // Opens the page for the earlier account while the new one is signed in; the owner has to
        // be set before componentComplete().
        page.setOwner(first.toVariant());
        page.componentComplete();
        QVERIFY(!page.sameOwner());
    }
    QCOMPARE(gets(), before);
}

QTEST_GUILESS_MAIN(AttendanceHistoryWorkweekTest)
#include "attendance_history_workweek_test.moc"
