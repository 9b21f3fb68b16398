// The team workplace map in real QML, offscreen, opened from the sharing card's map row over the
// fake backend, on a manual clock: people go at their expiry by the estimated server clock, pages
// follow the cursor, and the map drops everything offline, in the background or for another user.

#include "features/attendance/attendance_page_fixture.h"
#include "features/attendance/supervision/team_map_state.h"
#include "runtime/app_lifecycle.h"
#include "core/utils/vietnam_time.h"
#include "runtime/clock.h"
#include "shared/widgets/panels/panels.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::widgets::Panels;
namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

const QString sharingPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/location-sharing");
const QString mapPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-map");
// 10:00 in Vietnam, which is UTC+7, so shifting the server by an hour either way stays on the same
// Vietnam day.
const QDateTime deviceStart(QDate(2026, 3, 5), QTime(3, 0), Qt::UTC);

// Keeps the milliseconds, because the tests check expiry to a single millisecond.
QString stamp(const QDateTime &t)
{
    return t.toString(Qt::ISODateWithMs);
}

// One person as the server lists them. The tests use designated initialisers, which must follow
// the order of these fields. The defaults put everybody in branch 3 and office 1, so a test names
// only what differs.
struct Person {
    QString id;
    qint64 branch = 3;
    qint64 office = 1;
    double latitude = 21.03;
    double longitude = 105.85;
    QDateTime observed;
    // Seconds from observed to expiry, equal to the expires_after_seconds that mapAnswer
    // announces.
    int lifetime = 600;
};

json::object personJson(const Person &p)
{
    return json::object{{"employee_id", p.id.toStdString()},
                        {"subject_display_name", ("Nhân viên " + p.id).toStdString()},
                        {"branch_id", p.branch},
                        {"branch_name", "Hà Nội"},
                        {"geofence_id", p.office},
                        {"area_name", "Văn phòng chính"},
                        {"latitude", p.latitude},
                        {"longitude", p.longitude},
                        {"radius_m", 120},
                        {"observed_at", stamp(p.observed).toStdString()},
                        {"expires_at", stamp(p.observed.addSecs(p.lifetime)).toStdString()}};
}

// Builds one page of the map. The generated time is the only hint of the server's clock in the
// answer, so tests shift it to simulate a server ahead of or behind the device. The default branch
// list holds the one branch that people belong to by default.
json::object mapAnswer(const QDateTime &generated, const QList<Person> &people, std::optional<qint64> next = {},
                       json::array branches = json::array{json::object{{"id", 3}, {"name", "Hà Nội"}}})
{
    json::array items;
    for (const Person &p : people)
        items.push_back(personJson(p));
    json::object data{{"available", true},       {"precision", "workplace_area"}, {"expires_after_seconds", 600},
                      {"live", false},           {"generated_at", stamp(generated).toStdString()},
                      {"items", std::move(items)}, {"branches", std::move(branches)}};
    // On the last page the key is left out altogether instead of being null.
    if (next)
        data["next_cursor"] = *next;
    return json::object{{"ok", true}, {"data", std::move(data)}};
}

// The page under test plus its clock. Map time moves only when a test advances this clock, while
// pumping events lets requests and QML finish without ageing anything.
struct MapPage : AttendancePage {
    std::shared_ptr<rt::ManualClock> clock;

    // The base class is initialised before the clock member, so the provider override copies the
    // pointer before it is moved from. Both then share one clock, and advancing it here is seen by
    // the map.
    explicit MapPage(std::shared_ptr<rt::ManualClock> manual = std::make_shared<rt::ManualClock>(deviceStart))
        : AttendancePage("LocationSharingControls { container: parent.container; width: 600 }",
                         {rt::overrideWithValue(attendanceMapClockProvider, std::shared_ptr<rt::Clock>(manual))}),
          clock(std::move(manual))
    {
        // Sharing itself is unavailable to this user, but viewing the map is allowed, and that is
        // enough for the card to offer its map row. The answer must be registered before the card
        // loads.
        g.backend.on("GET", sharingPath,
                     Response::json(json::object{{"ok", true},
                                                 {"data", json::object{{"available", false}, {"can_view_team_map", true}}}}));
        signInDirector();
    }

    // Opens the map from the card's row.
    TeamMapState *open()
    {
        // Returns null when the card does not load, the row cannot be clicked or the page does not
        // appear, so callers must check the result before using it. The map's own answer has to be
        // registered before this call.
        if (!load() || !click(QStringLiteral("locationSharingMap")))
            return nullptr;
        QObject *page = shown(QStringLiteral("teamMapPage"));
        return page ? page->property("pageState").value<TeamMapState *>() : nullptr;
    }
    int mapRequests() const { return int(g.backend.requestsTo(mapPath).size()); }
    // Checks the body as well as the loading flag, because the body can be Loading while no
    // request is running, as it is when the app is in the background.
    bool settled(TeamMapState *map) { return pumpUntil([&] { return !map->loading() && map->body() != TeamMapState::Body::Loading; }); }
};

} // namespace

// Every test opens its own map through the card, so no people, cursor or clock carry over. The app
// lifecycle is the exception, being one object for the whole process.
class TeamMapPageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. Without it, a test that stopped while the app was
    // reported hidden would leave the following ones with a map that does not load.
    void init() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void peopleGoAtTheirExpiryByTheServerClock_data()
    {
        // The answer's times are all relative to the server, so the three rows must behave alike;
        // comparing expiry with the device's clock would fail the rows an hour apart.
        QTest::addColumn<int>("serverAheadSeconds");
        QTest::newRow("server ahead") << 3600;
        QTest::newRow("server behind") << -3600;
        QTest::newRow("same clock") << 0;
    }

    // Nobody is shown past the end of their window on the server, whatever the device's clock says;
    // the map reloads itself once it is 45 s old.
    void peopleGoAtTheirExpiryByTheServerClock()
    {
        QFETCH(int, serverAheadSeconds);
        MapPage p;
        const QDateTime server = deviceStart.addSecs(serverAheadSeconds);
        // With a lifetime of 600 s, a has 20 s left when the answer is generated and b has 40 s.
        // They are in different offices, so each forms its own area.
        p.g.backend.on("GET", mapPath,
                       Response::json(mapAnswer(server, {{.id = "a", .observed = server.addSecs(-580)},
                                                         {.id = "b", .office = 2, .latitude = 21.05, .observed = server.addSecs(-560)}})));
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        QCOMPARE(map->body(), TeamMapState::Body::Map);
        QCOMPARE(map->people()->rowCount(), 2);
        QVERIFY(map->showChips());
        QVERIFY(p.shown(QStringLiteral("teamMapArea_2")));
        // The line shows the server's generated time, not the time on the device.
        QCOMPARE(map->updatedLine(), QStringLiteral("Cập nhật ") + VietnamTime::format(server, QStringLiteral("HH:mm:ss"))
                                         + QStringLiteral(" · Không theo dõi trực tiếp"));
        const int requests = p.mapRequests();

        // One millisecond before the end a is still there, and at exactly 20 s the person is gone:
        // the expiry moment itself is already outside the window.
        p.clock->advance(19'999ms);
        QCOMPARE(map->people()->rowCount(), 2);
        p.clock->advance(1ms);
        QCOMPARE(map->people()->rowCount(), 1);
        QCOMPARE(map->people()->index(0).data(TeamMapPeopleModel::EmployeeRole).toString(), QStringLiteral("b"));
        // With a gone, one area is left and there is nothing to choose between.
        QVERIFY(!map->showChips());
        p.clock->advance(20s);
        QVERIFY(map->empty());
        QVERIFY(p.shown(QStringLiteral("teamMapEmpty")));
        // 40 s have passed. People expire locally, and even an emptied map does not trigger a
        // request.
        QCOMPARE(p.mapRequests(), requests);
        // Reaches 45 s in total, the age at which the map reloads.
        p.clock->advance(5s);
        QVERIFY(p.settled(map));
        QCOMPARE(p.mapRequests(), requests + 1);
        // The backend repeats the same answer, whose generated time is now 45 s old. Read on its
        // own, it would give a another 20 s and b another 40 s; neither may come back.
        QVERIFY(map->empty());
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    // The time spent waiting for an answer moves the estimate forward, so a slow answer never
    // keeps anyone longer than the server would.
    void aSlowAnswerMovesTheServerClockForward()
    {
        MapPage p;
        std::shared_ptr<DeferredResponse> held = p.g.backend.hold("GET", mapPath);
        TeamMapState *map = p.open();
        QVERIFY(map);
        // The request must be on its way before the clock moves, otherwise the 30 s would not
        // count as time spent waiting.
        QVERIFY(held->waitForRequest());
        p.clock->advance(30s);
        const QDateTime generated = deviceStart.addSecs(7200);
        // Expiry is 60 s after the generated time. The 30 s wait is charged in full, as the map
        // cannot know which part of it came after the answer was generated, so 30 s remain.
        held->respond(Response::json(mapAnswer(generated, {{.id = "a", .observed = generated.addSecs(-540)}})));
        QVERIFY(p.settled(map));
        QCOMPARE(map->people()->rowCount(), 1);
        QCOMPARE(*map->estimatedServerTime(), generated.addSecs(30));
        p.clock->advance(29'999ms);
        QCOMPARE(map->people()->rowCount(), 1);
        p.clock->advance(1ms);
        QVERIFY(map->empty());
    }

    void aWallClockStepMovesNoWindow_data()
    {
        QTest::addColumn<int>("stepSeconds");
        QTest::newRow("set back an hour") << -3600;
        QTest::newRow("set forward an hour") << 3600;
    }

    // The estimate runs on a stopwatch: setting the device's clock, either way, neither keeps a
    // person past their window nor takes them off early.
    void aWallClockStepMovesNoWindow()
    {
        QFETCH(int, stepSeconds);
        MapPage p;
        // The server is ten minutes ahead, so the estimate differs from the device's time even
        // before the step.
        const QDateTime server = deviceStart.addSecs(600);
        p.g.backend.on("GET", mapPath, Response::json(mapAnswer(server, {{.id = "a", .observed = server.addSecs(-580)}})));
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        QCOMPARE(map->people()->rowCount(), 1);
        // Changes the time of day only, with no time passing, so the estimate right after it must
        // still equal the generated time.
        p.clock->stepWall(std::chrono::seconds(stepSeconds));
        QCOMPARE(*map->estimatedServerTime(), server);
        // The full 20 s left in the window are measured after the step, so a shift in either
        // direction would show up here.
        p.clock->advance(19'999ms);
        QCOMPARE(map->people()->rowCount(), 1);
        p.clock->advance(1ms);
        QVERIFY(map->empty());
    }

    void pagesFollowTheCursor()
    {
        MapPage p;
        const QDateTime now = deviceStart;
        auto page = [&](const QString &id, std::optional<qint64> next) {
            return Response::json(mapAnswer(now, {{.id = id, .observed = now.addSecs(-10)}}, next));
        };
        // Traced by cursor: none gives p1 and next 1, cursor 1 gives p2 and next 2, and cursor 2
        // gives p3 and next 2 again. Distinct ids make the row count equal the number of pages
        // read.
        p.g.backend.on("GET", mapPath, [&](const RecordedRequest &r) {
            const QString cursor = r.queryValue(QStringLiteral("cursor"));
            QString id = cursor.isEmpty() ? QStringLiteral("p1") : QStringLiteral("p") + QString::number(cursor.toInt() + 1);
            if (cursor == u"2")
                return page(id, 2); // repeats the cursor: the end
            return page(id, cursor.isEmpty() ? 1 : cursor.toInt() + 1);
        });
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        QCOMPARE(p.g.backend.requestsTo(mapPath).first().queryValue(QStringLiteral("limit")), QStringLiteral("100"));
        QVERIFY(map->canLoadMore());
        QVERIFY(p.click(QStringLiteral("teamMapMore")));
        QVERIFY(pumpUntil([&] { return map->pages() == 2 && !map->loading(); }));
        QCOMPARE(map->people()->rowCount(), 2);
        QVERIFY(map->canLoadMore());

        // A refresh reads both pages from the start.
        const int before = p.mapRequests();
        // A refresh keeps the depth the user had reached instead of falling back to the first
        // page.
        map->refresh();
        QVERIFY(p.settled(map));
        QCOMPARE(p.mapRequests(), before + 2);
        QCOMPARE(p.g.backend.requestsTo(mapPath).at(before).queryValue(QStringLiteral("cursor")), QString());
        QCOMPARE(p.g.backend.requestsTo(mapPath).at(before + 1).queryValue(QStringLiteral("cursor")), QStringLiteral("1"));
        // Still two: the pages read again replace the old people and are not added to them.
        QCOMPARE(map->people()->rowCount(), 2);

        // The third page repeats its cursor: loading stops there and the button goes.
        map->loadMore();
        QVERIFY(pumpUntil([&] { return map->pages() == 3 && !map->loading(); }));
        QCOMPARE(map->people()->rowCount(), 3);
        QVERIFY(!map->canLoadMore());
        // The button is looked up directly, because the object still exists and only its visible
        // property changes.
        QVERIFY(pumpUntil([&] { return !p.h.findObject(QStringLiteral("teamMapMore"))->property("visible").toBool(); }));
    }

    void noMoreThanFivePages()
    {
        MapPage p;
        // The cursor always grows, so neither a missing nor a repeated one ends the paging, and
        // only the map's own limit can. A missing cursor reads as 0, so the pages hold persons 0
        // to 4.
        p.g.backend.on("GET", mapPath, [](const RecordedRequest &r) {
            const int cursor = r.queryValue(QStringLiteral("cursor")).toInt();
            return Response::json(mapAnswer(deviceStart, {{.id = QString::number(cursor), .observed = deviceStart}}, cursor + 1));
        });
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        // Starts at 2 because opening the map has already read the first page.
        for (int pages = 2; pages <= 5; ++pages) {
            QVERIFY(map->canLoadMore());
            map->loadMore();
            QVERIFY(pumpUntil([&] { return map->pages() == pages && !map->loading(); }));
        }
        QCOMPARE(map->people()->rowCount(), 5);
        QVERIFY(!map->canLoadMore());
    }

    void branchChoice()
    {
        MapPage p;
        const json::array two{json::object{{"id", 3}, {"name", "Hà Nội"}}, json::object{{"id", 4}, {"name", "Đà Nẵng"}}};
        // This backend ignores the filter and returns both people every time, so the map has to
        // drop those of other branches itself. It lists the branches only in unfiltered answers.
        p.g.backend.on("GET", mapPath, [&](const RecordedRequest &r) {
            const bool filtered = !r.queryValue(QStringLiteral("branch_id")).isEmpty();
            return Response::json(mapAnswer(deviceStart,
                                            {{.id = "a", .observed = deviceStart}, {.id = "b", .branch = 4, .observed = deviceStart}},
                                            std::nullopt, filtered ? json::array{} : two));
        });
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        QVERIFY(map->showBranchChoice());
        QCOMPARE(map->branchNames(),
                 QStringList({QStringLiteral("Tất cả chi nhánh được phép"), QStringLiteral("Hà Nội"), QStringLiteral("Đà Nẵng")}));
        // Index 0 is the entry for all permitted branches, so index 2 is the second branch in the
        // list, id 4.
        map->selectBranch(2);
        QVERIFY(p.settled(map));
        QCOMPARE(p.g.backend.requestsTo(mapPath).last().queryValue(QStringLiteral("branch_id")), QStringLiteral("4"));
        // Only the chosen branch's people; a filtered answer without branches keeps the choices.
        QCOMPARE(map->people()->rowCount(), 1);
        QCOMPARE(map->people()->index(0).data(TeamMapPeopleModel::EmployeeRole).toString(), QStringLiteral("b"));
        QCOMPARE(map->branchIndex(), 2);
        QCOMPARE(map->pages(), 1);
        const int requests = p.mapRequests();
        // Choosing the current branch again must not cost a request.
        map->selectBranch(2);
        QCOMPARE(p.mapRequests(), requests);
    }

    void oneBranchOneAreaSitsInTheMiddle()
    {
        MapPage p;
        // Two people share one office, which makes one area counting two, not two markers on the
        // same spot.
        p.g.backend.on("GET", mapPath, Response::json(mapAnswer(deviceStart, {{.id = "a", .observed = deviceStart},
                                                                             {.id = "b", .observed = deviceStart}})));
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        QVERIFY(!map->showBranchChoice());
        QVERIFY(!map->showChips());
        QCOMPARE(map->areas()->rowCount(), 1);
        // The width comes from the QML layout and is 0 until the page has been laid out; the
        // positions below depend on it.
        QVERIFY(pumpUntil([&] { return map->diagramWidth() > 0; }));
        const QModelIndex area = map->areas()->index(0);
        // A single area has no spread to scale by and is centred on both axes. Vertically that
        // gives 110 - 23 = 87.
        QCOMPARE(area.data(TeamMapAreaModel::LeftRole).toDouble(), map->diagramWidth() / 2 - 23);
        QCOMPARE(area.data(TeamMapAreaModel::TopRole).toDouble(), 220.0 / 2 - 23);
        QCOMPARE(area.data(TeamMapAreaModel::TipRole).toString(), QStringLiteral("Khu vực 1, 2 nhân viên"));
        map->tapArea(0);
        QCOMPARE(map->selectedArea(), 1);
        // A second tap on the same area clears the selection, with 0 meaning none.
        map->tapArea(0);
        QCOMPARE(map->selectedArea(), 0);
    }

    void offlineAndBackgroundHoldNothing()
    {
        MapPage p;
        p.g.backend.on("GET", mapPath, Response::json(mapAnswer(deviceStart, {{.id = "a", .observed = deviceStart}})));
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        p.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return map->body() == TeamMapState::Body::Failed; }));
        // People are removed at once, not kept as a stale picture beside the error.
        QCOMPARE(map->people()->rowCount(), 0);
        QCOMPARE(p.shown(QStringLiteral("errorPanelText"))->property("text").toString(),
                 QStringLiteral("Đang ngoại tuyến. Kết nối mạng để tải bản đồ."));
        int requests = p.mapRequests();
        p.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return map->body() == TeamMapState::Body::Map; }));
        // Coming back online loads by itself, and exactly once.
        QCOMPARE(p.mapRequests(), requests + 1);

        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        // Checked without pumping events: the people must be gone by the time the lifecycle report
        // returns.
        QCOMPARE(map->people()->rowCount(), 0);
        QCOMPARE(map->body(), TeamMapState::Body::Loading);
        requests = p.mapRequests();
        // Longer than the 45 s reload age, so a timer still running in the background would have
        // sent a request.
        p.clock->advance(60s);
        QCOMPARE(p.mapRequests(), requests);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        QVERIFY(pumpUntil([&] { return map->body() == TeamMapState::Body::Map; }));
        // The person was seen at the start and has a 600 s window, so the minute in the background
        // does not expire them.
        QCOMPARE(map->people()->rowCount(), 1);
        QVERIFY(p.mapRequests() > requests);
    }

    void refusalsAndFailures()
    {
        MapPage p;
        // The queued refusal is used once, for the opening read; later reads get the standing
        // answer below it.
        p.g.backend.queue("GET", mapPath, Response::json(json::object{{"ok", false}}, 403));
        // Successful, but the precision is not workplace_area. The map refuses such an answer as a
        // whole instead of drawing finer positions.
        p.g.backend.on("GET", mapPath,
                       Response::json(json::object{{"ok", true},
                                                   {"data", json::object{{"available", true}, {"precision", "device"},
                                                                         {"expires_after_seconds", 600}}}}));
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(pumpUntil([&] { return map->body() == TeamMapState::Body::Denied; }));
        QVERIFY(p.shown(QStringLiteral("teamMapDenied")));
        // A refusal is not final: a manual refresh asks again, unlike the lock after a change of
        // user.
        map->refresh();
        QVERIFY(pumpUntil([&] { return map->body() == TeamMapState::Body::Failed; }));
        QCOMPARE(Panels::errorText(map->error()), QStringLiteral("ERP chưa xác nhận giới hạn chia sẻ khu vực."));
        // The tick never reloads a map it has not got.
        const int requests = p.mapRequests();
        // Twice the reload age. After a failure the next attempt is left to the user or to a
        // change of connection.
        p.clock->advance(90s);
        QCOMPARE(p.mapRequests(), requests);
    }

    void anotherUserLocksForGood()
    {
        MapPage p;
        p.g.backend.on("GET", mapPath, Response::json(mapAnswer(deviceStart, {{.id = "a", .observed = deviceStart}})));
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        // The map belongs to the user who opened it, so a different id locks it and empties the
        // list.
        p.g.signIn(TestUser{.id = QStringLiteral("77")}, QStringLiteral("t2"));
        QVERIFY(pumpUntil([&] { return map->body() == TeamMapState::Body::Locked; }));
        QCOMPARE(map->people()->rowCount(), 0);
        p.g.signIn(TestUser{.id = QStringLiteral("21"), .role = QStringLiteral("director"),
                            .roleCode = QStringLiteral("branch_director")}, QStringLiteral("t3"));
        // The body is expected not to change, so there is nothing to wait for; the events only let
        // a wrong unlock happen before the check.
        pumpEvents();
        QCOMPARE(map->body(), TeamMapState::Body::Locked);
        QVERIFY(p.shown(QStringLiteral("teamMapLocked")));
        // A locked map offers no refresh, which leaves no way to load people into it again.
        QVERIFY(!p.h.findObject(QStringLiteral("teamMapRefresh"))->property("visible").toBool());
    }

    // Only a person verified on the map's own Vietnam day opens, and only while still shown.
    void aPersonOpensTheirDay()
    {
        MapPage p;
        const QDateTime generated(QDate(2026, 3, 5), QTime(17, 2), Qt::UTC); // 00:02 on the 6th in Vietnam
        // Person 41 was seen at 00:01 on the 6th in Vietnam, and 42 at 23:58 on the 5th. Both are
        // inside their 600 s window and shown, but only 41 falls on the map's day.
        p.g.backend.on("GET", mapPath,
                       Response::json(mapAnswer(generated, {{.id = "41", .observed = generated.addSecs(-60)},
                                                            {.id = "42", .observed = generated.addSecs(-240)}})));
        TeamMapState *map = p.open();
        QVERIFY(map);
        QVERIFY(p.settled(map));
        QCOMPARE(map->people()->index(0).data(TeamMapPeopleModel::OpensRole).toBool(), true);
        QCOMPARE(map->people()->index(1).data(TeamMapPeopleModel::OpensRole).toBool(), false);
        map->openPerson(1);
        // Depth 1 is the map page itself, so nothing was opened for 42.
        QCOMPARE(p.navigator()->depth(), 1);
        map->openPerson(0);
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 2; }));
        QObject *day = p.shown(QStringLiteral("smartAttendanceDetail"));
        QVERIFY(day);
        // The day comes from the server's time: the device's clock still says 10:00 on the 5th in
        // Vietnam, and the UTC date of the answer is the 5th as well.
        QCOMPARE(day->property("target").toMap().value(QStringLiteral("workDate")).toString(), QStringLiteral("2026-03-06"));
        QCOMPARE(day->property("branchId").toLongLong(), 3);
        // The date is fixed, so the map leads to this one day and not to the person's other days.
        QCOMPARE(day->property("allowDateChange").toBool(), false);
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }
};

QTEST_MAIN(TeamMapPageTest)
#include "team_map_page_test.moc"
