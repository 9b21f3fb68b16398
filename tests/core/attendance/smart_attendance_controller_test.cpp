/*
 * Runs a SmartAttendanceController over the fake backend and checks which requests it makes, what
 * state it exposes and how often it emits changed. Most tests script answers for the config and
 * today paths, set the owner and the foreground, wait until loading ends, then read config(),
 * today() and error(). The photo table goes around the controller and hands JSON straight to
 * SmartAttendanceToday::fromApi. Two tests hold the first config answer back, so that it arrives
 * after a forced reload or after dispose().
 */
#include "core/attendance/attendance_request.h"
#include "core/attendance/smart_attendance_controller.h"

#include "support/provider_test_support.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString configPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/config");
const QString todayPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/today");

// The ok flag follows from the status: 200 gives true, 403 and 500 give false. data has to be
// valid JSON, since json::parse throws on anything else.
Response envelope(const char *data, int status = 200)
{
    return Response::json(json::object{{"ok", status < 400}, {"data", json::parse(data)}}, status);
}

// One of the six schedule entries survives, as loadsConfigThenToday checks: 08:00 to 12:00:30
// becomes the minutes 480 to 720, with the seconds dropped. The rest fall out: 22:00 to 06:00 ends
// before it starts, 24:00 and 25:00 are no times of day, 8:00 lacks its leading zero, 13:00 to
// 13:00 is empty, and "x" is not an object.
const char *enabledConfig = R"({"enabled":true,"timezone":"Asia/Ho_Chi_Minh","photo_required":false,
    "schedule":[{"start":"08:00","end":"12:00:30"},{"start":"22:00","end":"06:00"},{"start":"24:00","end":"25:00"},
                {"start":"8:00","end":"12:00"},{"start":"13:00","end":"13:00"},"x"]})";

// The real gateway over the fake backend, and how often the controller told its listeners.
struct Fixture {
    SignedInClient c{QStringLiteral("7"), TestErp::onTestOrigin};
    // The lambda reads the client through this at each request. The client is declared first, so
    // it is built before the controller and destroyed after it; swapping the two would leave the
    // controller alive without it.
    SmartAttendanceController controller{[this](AuthSessionPtr session, QString path) {
        return attendanceRequest(c.client, c.config, std::move(path), std::move(session));
    }};
    int notices = 0;
    Fixture()
    {
        // There is no receiver object here, so the connection lasts as long as the controller,
        // which belongs to the same fixture as the counter.
        QObject::connect(&controller, &SmartAttendanceController::changed, [this] { ++notices; });
    }
    qsizetype gets(const QString &path) const { return c.backend.requestsTo(path, "GET").size(); }
    // loading() is also false before a load begins, so call this only once a load has started. The
    // result of pumpUntil is dropped; the checks that follow have to catch a load that did not
    // end.
    void settle() { pumpUntil([this] { return !controller.loading(); }); }
};

} // namespace

class SmartAttendanceControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingWithoutOwnerOrOutOfView();
    void loadsConfigThenToday();
    void foreignZoneDisablesIt();
    void todayNotEnabled();
    void photoRule_data();
    void photoRule();
    void forcedLoadWins();
    void failures();
    void sameSignInKeepsTheState();
    void disposedIgnoresLateAnswers();
};

// A load needs an owner and the foreground together. The test grants one at a time, and both
// refresh() calls must finish without a request.
void SmartAttendanceControllerTest::nothingWithoutOwnerOrOutOfView()
{
    Fixture f;
    f.controller.setForeground(true);
    waitForTask(f.controller.refresh());
    QCOMPARE(f.notices, 0);
    f.controller.setForeground(false);
    f.controller.setOwner(f.c.session);
    QCOMPARE(f.notices, 1); // the cleared state
    waitForTask(f.controller.refresh());
    QCOMPARE(f.notices, 1);
    // Counts requests on any path, so a today request without a config request would be noticed
    // too.
    QCOMPARE(f.c.backend.requestCount(), 0);
}

void SmartAttendanceControllerTest::loadsConfigThenToday()
{
    Fixture f;
    f.c.backend.on("GET", configPath, envelope(enabledConfig));
    f.c.backend.on("GET", todayPath,
                   envelope(R"({"enabled":true,"status":"working","work_date":"2025-03-07",
                                "check_in_at":"2025-03-07 01:02:00","review_required":true})"));
    f.controller.setOwner(f.c.session);
    f.controller.setForeground(true);
    f.settle();
    QVERIFY(f.controller.config());
    QVERIFY(f.controller.config()->enabled);
    QCOMPARE(f.controller.config()->schedule, (QList<SmartAttendanceShift>{{480, 720}}));
    QVERIFY(f.controller.today());
    QCOMPARE(f.controller.today()->label(), QStringLiteral("Đang làm việc"));
    // The answer gives the time without a zone and it is read as UTC: 01:02 UTC, which is 08:02 in
    // the configured zone.
    QCOMPARE(f.controller.today()->checkInAt, QDateTime(QDate(2025, 3, 7), QTime(1, 2), Qt::UTC));
    QVERIFY(f.controller.today()->reviewRequired);
    // The device header goes with the config request only; the empty QByteArray on the next line
    // means that the today request carried no value for it.
    QCOMPARE(f.c.backend.requestsTo(configPath).first().header("X-VUR-Device"), QByteArray("device-1"));
    QCOMPARE(f.c.backend.requestsTo(todayPath).first().header("X-VUR-Device"), QByteArray());
}

// Bangkok has the same UTC+7 offset as Ho Chi Minh City, so this shows that the zone name is
// compared and not the offset. The config is still stored, but with enabled and photoRequired
// false although the answer says true for both.
void SmartAttendanceControllerTest::foreignZoneDisablesIt()
{
    Fixture f;
    f.c.backend.on("GET", configPath, envelope(R"({"enabled":true,"timezone":"Asia/Bangkok","photo_required":true})"));
    f.controller.setOwner(f.c.session);
    f.controller.setForeground(true);
    f.settle();
    QVERIFY(f.controller.config());
    QVERIFY(!f.controller.config()->enabled);
    QVERIFY(!f.controller.config()->photoRequired);
    QVERIFY(!f.controller.today());
    // A config that ends up disabled stops the load after its first request.
    QCOMPARE(f.gets(todayPath), 0);
}

// enabled must be the JSON value true; the number 1 does not count, so today() stays empty. This
// is no failure: the config is kept and no error is set.
void SmartAttendanceControllerTest::todayNotEnabled()
{
    Fixture f;
    f.c.backend.on("GET", configPath, envelope(enabledConfig));
    f.c.backend.on("GET", todayPath, envelope(R"({"enabled":1,"status":"working"})"));
    f.controller.setOwner(f.c.session);
    f.controller.setForeground(true);
    f.settle();
    QVERIFY(f.controller.config());
    QVERIFY(!f.controller.today());
    QVERIFY(!f.controller.error());
}

// With the photo rule on, through the config or through the answer's own flag, a time counts only
// if slot_sources names an accepted source for it. In these rows attendance_record and
// historical_gps are accepted and manual is not.
void SmartAttendanceControllerTest::photoRule_data()
{
    QTest::addColumn<bool>("configPhoto");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("checkIn");
    QTest::addColumn<bool>("historical");
    QTest::newRow("unknown source hides the check-in")
        << true << R"({"status":"working","check_in_at":"2025-03-07T01:00:00Z","slot_sources":{"check_in":"manual"}})"
        << "Chưa ghi nhận đến" << false << false;
    QTest::newRow("recorded check-in") << true
                                       << R"({"status":"working","check_in_at":"2025-03-07T01:00:00Z",
                                              "slot_sources":{"check_in":"attendance_record"}})"
                                       << "Đang làm việc" << true << false;
    // The manual check-out is dropped, so the label steps back from completed to working. The
    // check-in stays, and its source sets the historical flag.
    QTest::newRow("completed without its check-out")
        << true << R"({"status":"completed","check_in_at":"2025-03-07T01:00:00Z","check_out_at":"2025-03-07T10:00:00Z",
                      "slot_sources":{"check_in":"historical_gps","check_out":"manual"}})"
        << "Đang làm việc" << true << true;
    // The config does not ask for photos but the answer does. Without slot_sources nothing vouches
    // for the check-in, so it is hidden in spite of the completed status.
    QTest::newRow("the answer's own photo flag")
        << false << R"({"photo_required":true,"status":"completed","check_in_at":"2025-03-07T01:00:00Z"})"
        << "Chưa ghi nhận đến" << false << false;
    // With the rule off the sources are not consulted: the label is that of a completed shift, and
    // historical_gps leaves the historical flag false.
    QTest::newRow("no photo rule shows both") << false
                                              << R"({"status":"completed","check_in_at":"2025-03-07T01:00:00Z",
                                                     "check_out_at":"2025-03-07T10:00:00Z",
                                                     "slot_sources":{"check_in":"historical_gps"}})"
                                              << "Đã kết thúc ca" << true << false;
    QTest::newRow("unknown status") << false << R"({"status":"odd"})" << "Chưa có dữ liệu xác nhận" << false << false;
    QTest::newRow("no status") << false << R"({})" << "Chưa có dữ liệu xác nhận" << false << false;
}

void SmartAttendanceControllerTest::photoRule()
{
    QFETCH(bool, configPhoto);
    QFETCH(QString, answer);
    const SmartAttendanceToday today =
        SmartAttendanceToday::fromApi(json::parse(answer.toStdString()).as_object(), configPhoto);
    // QTEST compares with the column of that name in the current row, so these three names must
    // match the ones in photoRule_data.
    QTEST(today.label(), "label");
    QTEST(today.checkInAt.has_value(), "checkIn");
    QTEST(today.fromHistoricalGps, "historical");
}

void SmartAttendanceControllerTest::forcedLoadWins()
{
    Fixture f;
    // Catches the first config request and leaves it open until respond(). The answer registered
    // on the next line then serves the forced request.
    const std::shared_ptr<DeferredResponse> first = f.c.backend.hold("GET", configPath);
    f.c.backend.on("GET", configPath, envelope(enabledConfig));
    f.c.backend.on("GET", todayPath, envelope(R"({"enabled":true,"status":"completed"})"));
    f.controller.setOwner(f.c.session);
    f.controller.setForeground(true);
    QVERIFY(first->waitForRequest());
    waitForTask(f.controller.refresh()); // joins nothing, starts nothing
    QCOMPARE(f.gets(configPath), 1);
    // Forced, so a second load starts while the first still waits, and it runs through config and
    // today to its end.
    waitForTask(f.controller.refresh(true));
    QCOMPARE(f.controller.today()->status, QStringLiteral("completed"));
    first->respond(envelope(R"({"enabled":false,"timezone":"Asia/Ho_Chi_Minh"})"));
    // Lets the overtaken answer reach the controller. Without this the checks below would pass
    // before it had been handled.
    pumpEvents(10);
    QVERIFY(f.controller.config()->enabled);
    QCOMPARE(f.controller.today()->status, QStringLiteral("completed"));
}

// Either request can fail, and both give the same error. A failed config leaves nothing behind,
// while a failed today keeps the config that had already arrived.
void SmartAttendanceControllerTest::failures()
{
    {
        Fixture f;
        f.c.backend.on("GET", configPath, envelope(R"({})", 403));
        f.controller.setOwner(f.c.session);
        f.controller.setForeground(true);
        f.settle();
        QVERIFY(!f.controller.config());
        QCOMPARE(f.controller.error(), SmartAttendanceController::loadFailure);
    }
    {
        Fixture f;
        f.c.backend.on("GET", configPath, envelope(enabledConfig));
        f.c.backend.on("GET", todayPath, envelope(R"({})", 500));
        f.controller.setOwner(f.c.session);
        f.controller.setForeground(true);
        f.settle();
        QVERIFY(f.controller.config());
        QVERIFY(!f.controller.today());
        QCOMPARE(f.controller.error(), SmartAttendanceController::loadFailure);
    }
}

// A session rebuilt from its own JSON is a new object with equal content. The controller must
// compare content and not pointers, or each rebuilt session would throw the loaded state away.
void SmartAttendanceControllerTest::sameSignInKeepsTheState()
{
    Fixture f;
    f.c.backend.on("GET", configPath, envelope(enabledConfig));
    f.c.backend.on("GET", todayPath, envelope(R"({"enabled":true,"status":"working"})"));
    f.controller.setOwner(f.c.session);
    f.controller.setForeground(true);
    f.settle();
    const int notices = f.notices;
    json::object again = f.c.session->toJson();
    f.controller.setOwner(AuthSession::fromJson(again));
    QCOMPARE(f.notices, notices);
    QVERIFY(f.controller.today());
    json::object manager = again;
    // The user id stays the same; the changed role alone makes this another owner.
    manager["user"].as_object()["role_code"] = "manager";
    f.controller.setOwner(AuthSession::fromJson(manager));
    QVERIFY(!f.controller.config());
    QVERIFY(!f.controller.today());
    // No events are pumped after setOwner, so both notices come from inside that call.
    QCOMPARE(f.notices, notices + 2); // cleared, then the new load begins
}

void SmartAttendanceControllerTest::disposedIgnoresLateAnswers()
{
    Fixture f;
    const std::shared_ptr<DeferredResponse> held = f.c.backend.hold("GET", configPath);
    f.controller.setOwner(f.c.session);
    f.controller.setForeground(true);
    QVERIFY(held->waitForRequest());
    f.controller.dispose();
    // Taken after dispose(), so the check concerns only what the late answer causes and not a
    // notice from dispose() itself.
    const int notices = f.notices;
    held->respond(envelope(enabledConfig));
    pumpEvents(10);
    QCOMPARE(f.notices, notices);
    QVERIFY(!f.controller.config());
}

// Starts a QCoreApplication, because the tests need an event loop but no windows. The moc include
// below is needed since the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SmartAttendanceControllerTest)
#include "smart_attendance_controller_test.moc"
