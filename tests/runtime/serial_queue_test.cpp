/*
 * Checks that SerialQueue runs coroutine actions one at a time in the order they were given, and
 * hands each result or exception to the caller that queued it. The actions append to a log when
 * they start and end, so the order of its lines proves that nothing overlapped. Some actions sleep
 * and so end from the event loop, while others are over inside run() itself, which is where the
 * finer rules about nesting, lifetime and turn-taking show. The log is reached through a pointer
 * or reference, so it has to live until the last action has ended.
 */
#include "runtime/serial_queue.h"

#include <QCoroTimer>
#include "support/wait_for_task.h"

#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using vudar::testing::waitForTask;
using vudar::rt::FormatException;
using vudar::rt::SerialQueue;

namespace {

// The name is taken by value, so the coroutine keeps its own copy across the sleep; the log is a
// bare pointer and must outlive the task.
QCoro::Task<int> step(QStringList *log, QString name, int value, std::chrono::milliseconds wait) {
    log->append(name + QStringLiteral(" start"));
    co_await QCoro::sleepFor(wait);
    log->append(name + QStringLiteral(" end"));
    co_return value;
}

// Throws after a wait, so the failure comes up from the event loop, long after run() has returned.
QCoro::Task<void> failingStep(QStringList *log) {
    log->append(QStringLiteral("fail start"));
    co_await QCoro::sleepFor(5ms);
    log->append(QStringLiteral("fail end"));
    throw FormatException(QStringLiteral("broken"));
}

// A QCoro task starts at once, so this one is already finished when the call returns.
QCoro::Task<int> immediate(int value) { co_return value; }

} // namespace

class SerialQueueTest : public QObject {
    Q_OBJECT
private slots:
    void runsOneAfterAnotherInOrder() {
        SerialQueue queue;
        QStringList log;
        // The longest wait goes first: if the actions overlapped, "b end" would come before "a
        // end".
        auto a = queue.run([&log] { return step(&log, QStringLiteral("a"), 1, 20ms); });
        auto b = queue.run([&log] { return step(&log, QStringLiteral("b"), 2, 1ms); });
        // Passed as a std::function to show that run() takes one as well as a bare lambda.
        auto c = queue.run(std::function<QCoro::Task<int>()>([&log] { return step(&log, QStringLiteral("c"), 3, 1ms); }));
        QCOMPARE(log, QStringList{QStringLiteral("a start")}); // an idle queue starts at once
        QVERIFY(!queue.isIdle());
        // Waiting for the last action first is enough to finish all three. The other two results
        // are kept in their tasks and can be taken later in any order.
        QCOMPARE(waitForTask(std::move(c)), 3);
        QCOMPARE(waitForTask(std::move(a)), 1);
        QCOMPARE(waitForTask(std::move(b)), 2);
        QCOMPARE(log, (QStringList{"a start", "a end", "b start", "b end", "c start", "c end"}));
        QVERIFY(queue.isIdle());
    }

    void aFailureReachesItsCallerAndDoesNotStopTheNext() {
        SerialQueue queue;
        QStringList log;
        // The exception ends this action's task, and the queue has to go on to the next one all
        // the same.
        auto failed = queue.run([&log] { return failingStep(&log); });
        auto next = queue.run([&log] { return step(&log, QStringLiteral("next"), 9, 1ms); });
        QVERIFY_THROWS_EXCEPTION(FormatException, waitForTask(std::move(failed)));
        QCOMPARE(waitForTask(std::move(next)), 9);
        QCOMPARE(log, (QStringList{"fail start", "fail end", "next start", "next end"}));
    }

    void aSynchronousThrowIsTheCallersToo() {
        SerialQueue queue;
        // With no co_await or co_return this lambda is a plain function, so it throws before a
        // task exists. run() has to turn that into a failed task: nothing here would catch an
        // exception leaving run() itself.
        auto thrown = queue.run([]() -> QCoro::Task<int> { throw FormatException(QStringLiteral("now")); });
        QVERIFY_THROWS_EXCEPTION(FormatException, waitForTask(std::move(thrown)));
        QCOMPARE(waitForTask(queue.run([] { return immediate(4); })), 4);
    }

    // An action that needs no wait is over inside run(); what it queued meanwhile runs after it.
    void aSynchronousActionIsOverInsideRun() {
        SerialQueue queue;
        QStringList log;
        std::optional<QCoro::Task<int>> inner;
        bool innerWaited = false;
        auto outer = queue.run([&]() -> QCoro::Task<int> {
            log << QStringLiteral("outer");
            // Queued while the outer action is still running, so it must not start here even
            // though it needs no wait.
            inner.emplace(queue.run([&log] {
                log << QStringLiteral("inner");
                return immediate(2);
            }));
            // A size of 1 means that just "outer" has been logged; had the inner action started at
            // once, it would be 2.
            innerWaited = log.size() == 1; // queued behind the running action
            return immediate(1);
        });
        // No event loop has run since run() was called, so both actions were finished by the time
        // it returned.
        QVERIFY(innerWaited);
        QCOMPARE(log, (QStringList{"outer", "inner"}));
        QVERIFY(queue.isIdle());
        QCOMPARE(waitForTask(std::move(outer)), 1);
        QCOMPARE(waitForTask(std::move(*inner)), 2);
        // Throwing before any task exists is the caller's failure too, and leaves the queue usable.
        auto thrown = queue.run([]() -> QCoro::Task<int> {
            if (true)
                throw FormatException(QStringLiteral("before the task"));
            return immediate(0);
        });
        QVERIFY(queue.isIdle());
        QVERIFY_THROWS_EXCEPTION(FormatException, waitForTask(std::move(thrown)));
        QCOMPARE(waitForTask(queue.run([] { return immediate(5); })), 5);
    }

    // An action over inside run() is gone before what it queued starts, as a queued one would be.
    void anActionIsGoneBeforeTheNextStarts() {
        // Logs when the action that holds it is destroyed. Moving it clears the source's pointer,
        // so the emptied shells left by passing the lambda along log nothing and the line appears
        // once.
        struct Noisy {
            explicit Noisy(QStringList *l) : log(l) {}
            Noisy(Noisy &&other) noexcept : log(std::exchange(other.log, nullptr)) {}
            ~Noisy() {
                if (log)
                    log->append(QStringLiteral("outer gone"));
            }
            QStringList *log;
        };
        SerialQueue queue;
        QStringList log;
        std::optional<QCoro::Task<int>> inner;
        // The lambda owns the Noisy object, so "outer gone" marks the moment the queue destroys
        // the action.
        auto outer = queue.run([&queue, &log, &inner, noisy = Noisy(&log)] {
            inner.emplace(queue.run([&log] {
                log << QStringLiteral("inner");
                return immediate(2);
            }));
            return immediate(1);
        });
        QCOMPARE(log, (QStringList{"outer gone", "inner"}));
        QCOMPARE(waitForTask(std::move(outer)), 1);
        QCOMPARE(waitForTask(std::move(*inner)), 2);
    }

    // What an action's end queues (a guard it held, released with it) waits its turn like
    // anything else: it does not start beside the action queued before it.
    void whatAnActionsEndQueuesWaitsItsTurn() {
        // A guard that queues one more action when it is destroyed. Moving it clears the source's
        // queue pointer, so only the last holder does this.
        struct QueuesOnRelease {
            SerialQueue *queue;
            QStringList *log;
            std::optional<QCoro::Task<int>> *task;
            QueuesOnRelease(SerialQueue *q, QStringList *l, std::optional<QCoro::Task<int>> *t) : queue(q), log(l), task(t) {}
            QueuesOnRelease(QueuesOnRelease &&other) noexcept
                : queue(std::exchange(other.queue, nullptr)), log(other.log), task(other.task) {}
            ~QueuesOnRelease() {
                // The log pointer is copied into the new action, because the guard itself is gone
                // by the time that action runs.
                if (queue)
                    task->emplace(queue->run([log = log] {
                        *log << QStringLiteral("release");
                        return immediate(3);
                    }));
            }
        };
        SerialQueue queue;
        QStringList log;
        vudar::rt::Completer<int> gate;
        std::optional<QCoro::Task<int>> queued, released;
        auto first = queue.run([&, guard = QueuesOnRelease(&queue, &log, &released)] {
            // Queued first, while the outer action still runs; the guard's action joins behind it
            // when the outer one is destroyed.
            queued.emplace(queue.run([&] {
                log << QStringLiteral("queued start");
                // The action lasts until gate is completed, which holds the queue open so that
                // anything started beside it would show in the log.
                return gate.shared().get();
            }));
            return immediate(1);
        });
        // By now the guard's action is in the queue too, but "release" is absent because the gate
        // still holds the action before it.
        QCOMPARE(log, QStringList{QStringLiteral("queued start")});
        gate.complete(2);
        QCOMPARE(waitForTask(std::move(*queued)), 2);
        QCOMPARE(waitForTask(std::move(*released)), 3);
        QCOMPARE(log, (QStringList{"queued start", "release"}));
        QCOMPARE(waitForTask(std::move(first)), 1);
    }

    // One started inside run() that has to wait resumes its caller before the next action starts.
    void theCallerResumesBeforeTheNextActionStarts() {
        SerialQueue queue;
        QStringList log;
        // The coroutine reaches queue and log through this closure after it resumes, so the
        // closure is kept in a variable that outlives it.
        auto caller = [&]() -> QCoro::Task<void> {
            const int value = co_await queue.run([&log] { return step(&log, QStringLiteral("a"), 1, 5ms); });
            log << QStringLiteral("caller got %1").arg(value);
        };
        // Runs as far as its co_await, which queues "a" ahead of the "b" added next.
        auto awaiting = caller();
        auto next = queue.run([&log] { return step(&log, QStringLiteral("b"), 2, 1ms); });
        // "b" is the last thing to run, so the log is complete once its task is done.
        QCOMPARE(waitForTask(std::move(next)), 2);
        QCOMPARE(log, (QStringList{"a start", "a end", "caller got 1", "b start", "b end"}));
    }

    void manySynchronousActionsDoNotNest() {
        SerialQueue queue;
        // Hold the first one back so that everything else queues behind it.
        auto gate = queue.run([] { return QCoro::sleepFor(5ms); });
        std::vector<QCoro::Task<int>> results;
        // These all become runnable when the gate opens. If each one started the next from within
        // its own end, the call stack would grow by 20000 levels, so the queue has to work through
        // them in a loop.
        for (int i = 0; i < 20000; ++i)
            results.push_back(queue.run([i] { return immediate(i); }));
        waitForTask(std::move(gate));
        QTRY_VERIFY_WITH_TIMEOUT(queue.isIdle(), 5000);
        // The last action returns its own index, 20000 - 1 = 19999.
        QCOMPARE(waitForTask(std::move(results.back())), 19999);
    }

    void theActionOutlivesItsTask() {
        SerialQueue queue;
        auto owned = std::make_unique<int>(11);
        // A capturing lambda coroutine with a move-only capture: it stays alive until its task ends.
        auto task = queue.run([owned = std::move(owned)]() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(5ms);
            // Read after the sleep. A coroutine lambda's captures live in the lambda object and
            // not in the coroutine frame, so the queue has to keep that object until the task
            // ends.
            co_return *owned;
        });
        QCOMPARE(waitForTask(std::move(task)), 11);
    }

    void queuedActionsRunAfterTheQueueIsGone() {
        QStringList log;
        QCoro::Task<int> later;
        {
            // The queue and the first task's handle both go at the end of this block, while
            // "first" is still asleep and "second" has not started.
            SerialQueue queue;
            auto first = queue.run([&log] { return step(&log, QStringLiteral("first"), 1, 5ms); });
            later = queue.run([&log] { return step(&log, QStringLiteral("second"), 2, 1ms); });
        }
        QCOMPARE(waitForTask(std::move(later)), 2);
        // Two lines each from "first" and "second": both ran to their end without the queue
        // object.
        QCOMPARE(log.size(), 4);
    }
};

// No GUI is needed, but the sleeps do need the event loop of the core application this creates.
QTEST_GUILESS_MAIN(SerialQueueTest)
#include "serial_queue_test.moc"
