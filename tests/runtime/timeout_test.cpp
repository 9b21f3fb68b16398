/*
 * Checks withTimeout: a task that ends within the limit passes on its value or exception, and a
 * slower one gives a TimeoutException while it runs on unobserved. The helper coroutines wait,
 * then raise a shared counter, which shows whether and when they got to their end. They hold that
 * counter by shared_ptr, so its use count also shows when their frames have been freed.
 */
#include "runtime/timeout.h"

#include "support/wait_for_task.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using vudar::rt::delay;
using vudar::rt::FormatException;
using vudar::rt::TimeoutException;
using vudar::rt::withTimeout;
using vudar::testing::waitForTask;

namespace {

// Taking probe by value puts a reference in the coroutine frame: use_count() stays above 1 for as
// long as the frame exists.
QCoro::Task<int> valueAfter(std::chrono::milliseconds wait, int value, std::shared_ptr<int> probe) {
    co_await delay(wait);
    ++*probe;
    co_return value;
}

// The counter goes up before the throw, so a late failure can be seen although nobody receives it.
QCoro::Task<int> failAfter(std::chrono::milliseconds wait, std::shared_ptr<int> probe) {
    co_await delay(wait);
    ++*probe;
    throw FormatException(QStringLiteral("late failure"));
}

QCoro::Task<void> voidAfter(std::chrono::milliseconds wait, std::shared_ptr<int> probe) {
    co_await delay(wait);
    ++*probe;
}

QCoro::Task<int> immediate(int value) { co_return value; }

} // namespace

class TimeoutTest : public QObject {
    Q_OBJECT
private slots:
    void fastResultPasses() {
        auto probe = std::make_shared<int>(0);
        QCOMPARE(waitForTask(withTimeout(valueAfter(5ms, 7, probe), 2s)), 7);
        QCOMPARE(waitForTask(withTimeout(immediate(3), 10ms)), 3);
        waitForTask(withTimeout(voidAfter(1ms, probe), 2s));
        // One from valueAfter and one from voidAfter; immediate() does not touch the counter.
        QCOMPARE(*probe, 2);
    }

    void fastFailurePasses() {
        auto probe = std::make_shared<int>(0);
        QVERIFY_THROWS_EXCEPTION(FormatException, waitForTask(withTimeout(failAfter(1ms, probe), 2s)));
    }

    void slowResultTimesOut() {
        auto probe = std::make_shared<int>(0);
        QVERIFY_THROWS_EXCEPTION(TimeoutException, waitForTask(withTimeout(valueAfter(300ms, 1, probe), 20ms)));
        QVERIFY_THROWS_EXCEPTION(TimeoutException, waitForTask(withTimeout(voidAfter(300ms, probe), 20ms)));
        // Both limits together take about 40 ms, well short of the 300 ms either task needs, so
        // neither has got to its end.
        QCOMPARE(*probe, 0);
        QTRY_COMPARE_WITH_TIMEOUT(*probe, 2, 5000); // they ran on, unobserved
    }

    void lateCompletionIsDroppedAndFreed() {
        auto valueProbe = std::make_shared<int>(0);
        auto errorProbe = std::make_shared<int>(0);
        QVERIFY_THROWS_EXCEPTION(TimeoutException, waitForTask(withTimeout(valueAfter(40ms, 1, valueProbe), 10ms)));
        QVERIFY_THROWS_EXCEPTION(TimeoutException, waitForTask(withTimeout(failAfter(40ms, errorProbe), 10ms)));
        // The tasks finish later; once they have, nothing holds their frames any more.
        QTRY_COMPARE_WITH_TIMEOUT(*valueProbe, 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(*errorProbe, 1, 5000);
        // A count of 1 is the test's own pointer. It is polled because the counter is raised
        // shortly before the frame is freed.
        QTRY_COMPARE_WITH_TIMEOUT(valueProbe.use_count(), 1L, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(errorProbe.use_count(), 1L, 5000);
    }

    void message() {
        auto probe = std::make_shared<int>(0);
        try {
            waitForTask(withTimeout(valueAfter(300ms, 1, probe), 10ms));
            QFAIL("no timeout");
        } catch (const TimeoutException &e) {
            // The message names the limit of 10 ms, not the 300 ms the task would have taken.
            QCOMPARE(e.message(), QStringLiteral("Timed out after 10 ms"));
        }
        // The task is still running after its timeout, so it is waited out here.
        QTRY_COMPARE_WITH_TIMEOUT(*probe, 1, 5000);
    }
};

QTEST_GUILESS_MAIN(TimeoutTest)
#include "timeout_test.moc"
