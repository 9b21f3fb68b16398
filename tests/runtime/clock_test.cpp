#include "runtime/clock.h"

#include "support/wait_for_task.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using vudar::rt::Clock;
using vudar::rt::ClockTimer;
using vudar::rt::ManualClock;

namespace {

QCoro::Task<void> sleepThenMark(Clock &clock, std::chrono::milliseconds wait, std::shared_ptr<QList<QDateTime>> seen) {
    co_await clock.sleep(wait);
    seen->append(clock.now());
}

} // namespace

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void manualSleepWaitsForAdvance() {
        ManualClock clock;
        const QDateTime start = clock.now();
        auto seen = std::make_shared<QList<QDateTime>>();
        auto task = sleepThenMark(clock, 4s, seen);
        clock.advance(3999ms);
        QVERIFY(seen->isEmpty());
        clock.advance(1ms);
        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->first(), start.addSecs(4));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void timersFireInDueOrderAtTheirOwnTime() {
        ManualClock clock;
        const QDateTime start = clock.now();
        QList<std::pair<int, QDateTime>> fired;
        ClockTimer late = clock.singleShot(8s, [&] { fired.append({8, clock.now()}); });
        ClockTimer early = clock.singleShot(4s, [&] { fired.append({4, clock.now()}); });
        // One created while firing, still due inside the same advance.
        ClockTimer chained;
        ClockTimer parent = clock.singleShot(1s, [&] {
            fired.append({1, clock.now()});
            chained = clock.singleShot(2s, [&] { fired.append({3, clock.now()}); });
        });
        clock.advance(10s);
        const QList<std::pair<int, QDateTime>> expected{
            {1, start.addSecs(1)}, {3, start.addSecs(3)}, {4, start.addSecs(4)}, {8, start.addSecs(8)}};
        QCOMPARE(fired, expected);
        QCOMPARE(clock.now(), start.addSecs(10));
    }

    // Timers and the stopwatch follow elapsed time, not the wall clock a user may set.
    void aWallStepMovesNeitherTimersNorTheStopwatch() {
        ManualClock clock;
        const QDateTime start = clock.now();
        int count = 0;
        ClockTimer timer = clock.singleShot(4s, [&] { ++count; });
        clock.stepWall(-1h);
        QCOMPARE(clock.now(), start.addSecs(-3600));
        QCOMPARE(clock.elapsed(), 0ms);
        clock.advance(3999ms);
        QCOMPARE(count, 0);
        clock.stepWall(2h);
        QCOMPARE(count, 0);
        clock.advance(1ms);
        QCOMPARE(count, 1);
        QCOMPARE(clock.elapsed(), 4s);
        QCOMPARE(clock.now(), start.addSecs(3604));
    }

    void cancelledOrDroppedTimersNeverFire() {
        ManualClock clock;
        int count = 0;
        ClockTimer kept = clock.singleShot(1s, [&] { ++count; });
        kept.cancel();
        QVERIFY(!kept.isActive());
        { ClockTimer dropped = clock.singleShot(1s, [&] { ++count; }); }
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(5s);
        QCOMPARE(count, 0);
    }

    void handleMayOutliveManualClock() {
        ClockTimer timer;
        {
            ManualClock clock;
            timer = clock.singleShot(1s, [] {});
        }
        timer.cancel();
        QVERIFY(!timer.isActive());
    }

    void systemClockSleepCompletes() {
        auto clock = Clock::system();
        auto seen = std::make_shared<QList<QDateTime>>();
        vudar::testing::waitForTask(sleepThenMark(*clock, 5ms, seen));
        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->first().timeSpec(), Qt::UTC);
    }

    void systemTimerCancelled() {
        auto clock = Clock::system();
        bool fired = false;
        ClockTimer timer = clock->singleShot(1ms, [&] { fired = true; });
        timer.cancel();
        // A later timer proves the event loop ran past the cancelled one.
        bool later = false;
        ClockTimer probe = clock->singleShot(20ms, [&] { later = true; });
        QTRY_VERIFY(later);
        QVERIFY(!fired);
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "clock_test.moc"
