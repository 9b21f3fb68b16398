// The display clock on a test clock: it ticks every 15 s while the application is in the
// foreground and watched, updates at once on a return, and goes away with its last listener.

#include "core/providers/display_clock.h"
#include "core/providers/graph_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using namespace std::chrono_literals;

class DisplayClockTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void ticksEvery15SecondsWhileWatched()
    {
        auto clock = std::make_shared<rt::ManualClock>();
        rt::ProviderContainer container({rt::overrideWithValue(displayClockSourceProvider, std::shared_ptr<rt::Clock>(clock))});
        QList<QDateTime> seen;
        auto keep = container.listen(displayClockProvider, [&seen](const QDateTime &t) { seen << t; },
                                     {.fireImmediately = true});
        const QDateTime start = clock->now();
        QCOMPARE(seen, QList<QDateTime>{start});
        QCOMPARE(seen.first().timeSpec(), Qt::UTC);

        clock->advance(14s);
        QCOMPARE(seen.size(), 1);
        clock->advance(1s);
        QCOMPARE(seen.last(), start.addSecs(15));
        clock->advance(30s);
        QCOMPARE(seen.last(), start.addSecs(45));
        QCOMPARE(seen.size(), 4);
    }

    // Ten minutes in the background move the clock at once on return, not at the next tick.
    void stopsInTheBackgroundAndUpdatesOnReturn()
    {
        auto clock = std::make_shared<rt::ManualClock>();
        rt::ProviderContainer container({rt::overrideWithValue(displayClockSourceProvider, std::shared_ptr<rt::Clock>(clock))});
        auto keep = container.listen(displayClockProvider, [](const QDateTime &) {});
        const QDateTime start = container.read(displayClockProvider);

        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        QCOMPARE(clock->pendingTimers(), 0);
        clock->advance(10min);
        QCOMPARE(container.read(displayClockProvider), start);

        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        QCOMPARE(container.read(displayClockProvider), start.addSecs(600));
        clock->advance(15s);
        QCOMPARE(container.read(displayClockProvider), start.addSecs(615));
    }

    void lastListenerGoneStopsAndReleasesIt()
    {
        auto clock = std::make_shared<rt::ManualClock>();
        rt::ProviderContainer container({rt::overrideWithValue(displayClockSourceProvider, std::shared_ptr<rt::Clock>(clock))});
        auto keep = container.listen(displayClockProvider, [](const QDateTime &) {});
        QCOMPARE(clock->pendingTimers(), 1);
        keep.cancel();
        pumpEvents();
        QVERIFY(!container.exists(displayClockProvider));
        QCOMPARE(clock->pendingTimers(), 0);

        // A new listener gets a new clock, showing the time at once.
        clock->advance(1min);
        auto again = container.listen(displayClockProvider, [](const QDateTime &) {});
        QCOMPARE(container.read(displayClockProvider), clock->now());
        QCOMPARE(clock->pendingTimers(), 1);
    }

    // The last listener goes and another comes in the same turn: the clock is kept, stopped
    // meanwhile, and moves on at once for the newcomer instead of at the next tick.
    void listenerReplacedInOneTurn()
    {
        auto clock = std::make_shared<rt::ManualClock>();
        rt::ProviderContainer container({rt::overrideWithValue(displayClockSourceProvider, std::shared_ptr<rt::Clock>(clock))});
        auto first = container.listen(displayClockProvider, [](const QDateTime &) {});
        const QDateTime start = container.read(displayClockProvider);
        clock->advance(10s);
        first.cancel();
        QCOMPARE(clock->pendingTimers(), 0);

        QList<QDateTime> seen;
        auto second = container.listen(displayClockProvider, [&seen](const QDateTime &t) { seen << t; });
        pumpEvents();
        QVERIFY(container.exists(displayClockProvider));
        QCOMPARE(seen, QList<QDateTime>{start.addSecs(10)});
        QCOMPARE(clock->pendingTimers(), 1);
        clock->advance(15s);
        QCOMPARE(seen.last(), start.addSecs(25));

        // Coming back while in the background waits for the return.
        second.cancel();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        auto third = container.listen(displayClockProvider, [](const QDateTime &) {});
        pumpEvents();
        QCOMPARE(clock->pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(DisplayClockTest)
#include "display_clock_test.moc"
