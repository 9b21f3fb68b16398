// The update check against the fake backend on a test clock: one version request per 15 minutes
// however often it is asked, shared by concurrent callers, never failing, never offering.

#include "core/update/app_update_service.h"
#include "support/signed_in_client.h"
#include "support/provider_test_support.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::waitForTask;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
namespace json = boost::json;

namespace {

const QString versionPath = QStringLiteral("/api/v1/app-version");

// The record sits under "data" beside an "ok" flag; versionRecord() below hands the parser the
// bare record instead, without this wrapping.
Response publishedVersion()
{
    return Response::json(json::object{{"ok", true}, {"data", json::object{{"version", "1.2.0"}, {"build", 70}}}});
}

// Members are built in the order declared and destroyed in reverse: the client and the clock exist
// before the constructor body makes the service, and the service goes first, while both are still
// there.
struct Fixture {
    Fixture()
    {
        AppUpdateService::Options options;
        options.clock = clock;
        // Only this limit is shortened; the interval and the gateway limit keep the defaults that
        // productionLimits() pins. The row that gets no answer can then end after about 300 ms
        // instead of 9 s.
        options.versionLimit = 300ms;
        service.emplace(env.config, env.client, options);
    }
    qsizetype versionRequests() const { return env.backend.requestsTo(versionPath).size(); }

    SignedInClient env;
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    std::optional<AppUpdateService> service;
};

} // namespace

class AppUpdateServiceTest : public QObject {
    Q_OBJECT

private slots:
    void productionLimits()
    {
        // The other tests run with a shortened versionLimit, so a change to its default would show
        // only here.
        const AppUpdateService::Options options;
        QCOMPARE(options.interval, std::chrono::seconds(900));
        QCOMPARE(options.versionLimit, 9000ms);
        QCOMPARE(options.gatewayLimit, 12000ms);
    }

    void oneVersionRequestPer15Minutes()
    {
        Fixture f;
        f.env.backend.on("GET", versionPath, publishedVersion());
        QVERIFY(!waitForTask(f.service->check()));
        QCOMPARE(f.versionRequests(), 1);
        const auto request = f.env.backend.requestsTo(versionPath).first();
        QCOMPARE(request.queryValue(QStringLiteral("platform")), QStringLiteral("android"));
        // Sent without the session.
        QVERIFY(request.header("Authorization").isEmpty());

        // The test clock is moved by hand, so the three further checks stand at 1, 14 and 16
        // minutes after the first. Against an interval of 15 minutes, the first two send nothing
        // and the last sends the second request.
        f.clock->advance(1min);
        QVERIFY(!waitForTask(f.service->check()));
        QCOMPARE(f.versionRequests(), 1);
        f.clock->advance(13min);
        waitForTask(f.service->check());
        QCOMPARE(f.versionRequests(), 1);

        f.clock->advance(2min);
        waitForTask(f.service->check());
        QCOMPARE(f.versionRequests(), 2);
    }

    void concurrentChecksShareOneRequest()
    {
        Fixture f;
        // With the answer held back, both checks are pending at once. If it came straight away,
        // the second check could be served from the finished first one, and a count of 1 would not
        // show that they shared a request.
        auto held = f.env.backend.hold("GET", versionPath);
        auto first = f.service->check();
        auto second = f.service->check();
        QVERIFY(held->waitForRequest());
        held->respond(publishedVersion());
        QVERIFY(!waitForTask(std::move(first)));
        QVERIFY(!waitForTask(std::move(second)));
        QCOMPARE(f.versionRequests(), 1);
    }

    void failedOrSlowVersionRequestDoesNotFailTheCheck_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::newRow("server error") << Response::json(json::object{{"message", "lỗi"}}, 500);
        QTest::newRow("not a record") << Response::rawJson("not json");
        QTest::newRow("longer than the limit") << Response::stall();
    }

    void failedOrSlowVersionRequestDoesNotFailTheCheck()
    {
        QFETCH(Response, answer);
        Fixture f;
        // Longer than the fixture's 300 ms version limit, so in the stalled row it is the
        // service's own limit that has to end the wait.
        f.env.backend.setStallLimit(2s);
        f.env.backend.on("GET", versionPath, answer);
        QVERIFY(!waitForTask(f.service->check()));
        // Shows that the request was really tried: a check that sent nothing would also come back
        // empty.
        QCOMPARE(f.versionRequests(), 1);
    }

    void presentingTwiceAtOnceChecksOnce()
    {
        Fixture f;
        f.env.backend.on("GET", versionPath, publishedVersion());
        // Declared before the two tasks, so it outlives them both.
        QObject context;
        auto first = f.service->presentIfNeeded(&context);
        auto second = f.service->presentIfNeeded(&context);
        waitForTask(std::move(first));
        waitForTask(std::move(second));
        QCOMPARE(f.versionRequests(), 1);
        // Once done, a later return to the application may present again (within the interval
        // it answers from the last check).
        waitForTask(f.service->presentIfNeeded(&context));
        QCOMPARE(f.versionRequests(), 1);
    }

    void versionRecord_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build"); // -1: unparsable
        QTest::addColumn<bool>("forceUpdate");
        // A missing build is 0, which differs from one that cannot be parsed: that gives no value
        // at all.
        QTest::newRow("empty") << "{}" << "" << qint64(0) << false;
        QTest::newRow("numbers") << R"({"version":"1.2.0","build":70,"force_update":1})" << "1.2.0" << qint64(70) << true;
        // Version and build are converted across types, 12 to "12" and "71" to 71, but the text
        // "1" does not count as true for force_update, while the number 1 in the row above does.
        QTest::newRow("texts") << R"({"version":12,"build":"71","force_update":"1"})" << "12" << qint64(71) << false;
        QTest::newRow("unparsable build") << R"({"build":"7a","force_update":true})" << "" << qint64(-1) << true;
        // A build with a fraction is rejected rather than cut down to 70, whereas the real 1.0
        // still counts as true.
        QTest::newRow("real build") << R"({"build":70.5,"force_update":1.0})" << "" << qint64(-1) << true;
    }

    void versionRecord()
    {
        QFETCH(QString, answer);
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QFETCH(bool, forceUpdate);
        const AppUpdateInfo info = AppUpdateInfo::fromJson(json::parse(answer.toStdString()).as_object());
        QCOMPARE(info.version, version);
        // The column holds a plain number, so -1 is turned into "no value" here; 0 remains a
        // result of its own.
        QCOMPARE(info.build, build < 0 ? std::nullopt : std::optional<qint64>(build));
        QCOMPARE(info.forceUpdate, forceUpdate);
    }
};

QTEST_GUILESS_MAIN(AppUpdateServiceTest)
#include "app_update_service_test.moc"
