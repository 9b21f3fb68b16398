// What a return to the window or of the network does to screens and sheets with work in them:
// the shell reads the capabilities again (here held on the fake server while the test looks), and
// the same grants, or a reload the server fails, keep everything typed, pending and open; other
// grants lock the view.

#include "features/shell/return_to_window_probes.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using namespace vudar::testing::window;
namespace json = boost::json;

class ReturnToWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        rt::AppLifecycle::instance().reportWindowActive(true);
    }

    void keepsWorkOrLocks_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("answer");
        for (const char *screen : {"company room", "branch task", "branch administrator", "assignee picker",
                                   "lead detail", "lead conversion", "distribution settings",
                                   "distribution settings, live channel", "distribution settings, save in flight",
                                   "branch task sheet", "notification centre", "quick replies", "staff analytics",
                                   "dashboard cards", "account page"}) {
            const QString name = QString::fromLatin1(screen);
            for (const char *way : {"window", "network"})
                QTest::addRow("%s, return of the %s", screen, way) << name << QString::fromLatin1(way) << u"same"_qs;
            QTest::addRow("%s, reload failed", screen) << name << u"window"_qs << u"failed"_qs;
            QTest::addRow("%s, other grants", screen) << name << u"window"_qs << u"other"_qs;
        }
    }

    // The reload is held on the server while the screen is looked at, then answered.
    void keepsWorkOrLocks()
    {
        QFETCH(QString, screen);
        QFETCH(QString, way);
        QFETCH(QString, answer);
        const bool otherGrants = answer == u"other";
        const Case k = caseOf(screen);
        Room g(screen == u"dashboard cards" ? TestErp::onTestOrigin : TestErp::companyOriginOnly);
        g.connectivity->set(true);
        serve(screen, g);
        AppShellState &shell = g.start(k.user, k.grants);
        shell.selectPage(k.page);
        pumpEvents();
        Probe probe = probeFor(screen, g);
        const QString work = probe.work();
        QVERIFY(!work.isEmpty());
        QVERIFY(probe.open());

        const std::shared_ptr<DeferredResponse> reload = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        if (way == u"window") {
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
            pumpEvents();
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        } else {
            g.connectivity->set(false);
            pumpEvents();
            g.connectivity->set(true);
        }
        QVERIFY(pumpUntil([&] { return reload->isHeld(); }));
        pumpEvents();
        if (way == u"network" && probe.hidesOffline)
            QVERIFY(pumpUntil([&] { return probe.work() == work && probe.open(); }));
        QCOMPARE(probe.work(), work);
        QVERIFY(probe.open());

        // Grants changed on the server stay changed for any later read.
        if (otherGrants)
            g.answerCapabilities(k.otherGrants);
        // A failing server tells nothing about the grants.
        reload->respond(answer == u"failed" ? Response::json(json::object{{"message", "Bad gateway"}}, 502)
                                            : Response::json(otherGrants ? k.otherGrants : k.grants));
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        pumpEvents();
        probe.finish();
        if (otherGrants) {
            QVERIFY(pumpUntil([&] { return probe.locked(); }));
        } else {
            QCOMPARE(probe.work(), work);
            QVERIFY(probe.open());
        }
    }
};

QTEST_MAIN(ReturnToWindowTest)
#include "return_to_window_test.moc"
