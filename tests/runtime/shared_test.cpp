/*
 * Checks a handle that lets many coroutines await the result of one task, and the completer that
 * settles such a result by hand. Small coroutines take a handle, await it and note what they got,
 * so the tests can compare values, exceptions and the order of resuming. They hold the handle by
 * value, which keeps the result alive while they wait, but write through pointers to locals of the
 * test that must outlive them. Results that are already settled are expected to come back without
 * a trip through the event loop.
 */
#include "runtime/shared.h"

#include <QCoroTimer>
#include "support/wait_for_task.h"

#include <QTest>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;
using vudar::testing::waitForTask;
using vudar::rt::Completer;
using vudar::rt::FormatException;
using vudar::rt::Shared;
using vudar::rt::StateError;

namespace {

// Counted before the first wait, so starts tells how often the body was entered, however many wait
// for the value.
QCoro::Task<int> valueLater(int value, int *starts) {
    ++*starts;
    co_await QCoro::sleepFor(10ms);
    co_return value;
}

QCoro::Task<int> failLater() {
    co_await QCoro::sleepFor(10ms);
    throw FormatException(QStringLiteral("bad input"));
}

QCoro::Task<void> voidLater(bool *done) {
    co_await QCoro::sleepFor(10ms);
    *done = true;
}

QCoro::Task<void> failVoidLater() {
    co_await QCoro::sleepFor(10ms);
    throw StateError(QStringLiteral("closed"));
}

// The tag goes in after the value has arrived, so order records who was resumed first.
QCoro::Task<void> awaitInto(Shared<int> shared, QList<int> *values, QList<int> *order, int tag) {
    const int value = co_await shared;
    values->append(value);
    order->append(tag);
}

QCoro::Task<void> awaitError(Shared<int> shared, QList<const void *> *seen, QStringList *messages) {
    try {
        co_await shared;
    } catch (const FormatException &e) {
        // Caught by reference and noted by address, which lets the test tell one shared exception
        // object from equal copies.
        seen->append(&e);
        messages->append(e.message());
    }
}

QCoro::Task<int> awaitDirect(Shared<int> shared) { co_return co_await shared; }

// Drops the only other handle when it resumes, then waits on the same result again.
QCoro::Task<void> dropOwnerThenAwaitAgain(Shared<int> shared, std::optional<Shared<int>> *owner, QList<int> *values) {
    values->append(co_await shared);
    // From here the coroutine's own parameter is the handle that keeps the result for the second
    // await.
    owner->reset();
    values->append(co_await shared);
}

// The flag is set after the await, so an exception out of settled() would leave it false.
QCoro::Task<void> awaitSettled(Shared<int> shared, bool *settled) {
    co_await shared.settled();
    *settled = true;
}

template <typename Task>
void waitUntilReady(Task &task) {
    // On a timeout the macro records the failure and returns from this helper only; the test that
    // called it carries on.
    QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 5000);
}

} // namespace

class SharedTest : public QObject {
    Q_OBJECT
private slots:
    void manyAwaitersGetOneValue() {
        int starts = 0;
        Shared<int> shared(valueLater(42, &starts));
        QVERIFY(!shared.isReady());
        QList<int> values, order;
        std::vector<QCoro::Task<void>> waiters;
        for (int i = 0; i < 5; ++i)
            waiters.push_back(awaitInto(shared, &values, &order, i));
        for (auto &w : waiters)
            waitUntilReady(w);
        // Five waiters, but the task ran once.
        QCOMPARE(starts, 1);
        QCOMPARE(values, (QList<int>{42, 42, 42, 42, 42}));
        // Waiters are resumed in the order in which they began to wait.
        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4}));
        QVERIFY(shared.isReady());
        QVERIFY(!shared.hasException());
        // Asking again after the end still gives the value: reading it does not use it up.
        QCOMPARE(waitForTask(shared.get()), 42);
    }

    void exceptionReachesEveryAwaiter() {
        Shared<int> shared(failLater());
        QList<const void *> seen;
        QStringList messages;
        auto a = awaitError(shared, &seen, &messages);
        auto b = awaitError(shared, &seen, &messages);
        waitUntilReady(a);
        waitUntilReady(b);
        QVERIFY(shared.hasException());
        QCOMPARE(messages, (QStringList{QStringLiteral("bad input"), QStringLiteral("bad input")}));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0], seen[1]); // the same exception object, rethrown
        // And to a late one.
        auto late = awaitError(shared, &seen, &messages);
        // Ready as soon as the call returns, because a settled failure is rethrown without
        // suspending.
        QVERIFY(late.isReady());
        QCOMPARE(seen.size(), 3);
    }

    void awaitingACompletedResultDoesNotSuspend() {
        int starts = 0;
        Shared<int> shared(valueLater(7, &starts));
        QCOMPARE(waitForTask(shared.get()), 7);
        auto again = awaitDirect(shared);
        // Checked before any events run, so the coroutine went straight through its co_await.
        QVERIFY(again.isReady());
        QCOMPARE(waitForTask(std::move(again)), 7);
        QCOMPARE(starts, 1);

        auto ready = Shared<int>::fromValue(3);
        QVERIFY(ready.isReady());
        auto direct = awaitDirect(ready);
        QVERIFY(direct.isReady());
        QCOMPARE(waitForTask(std::move(direct)), 3);
    }

    void voidResults() {
        bool done = false;
        Shared<> shared(voidLater(&done));
        QVERIFY(!shared.isReady());
        waitForTask(shared.get());
        QVERIFY(done);
        QVERIFY(shared.isReady());
        waitForTask(shared.get()); // again, at once

        Shared<> failing(failVoidLater());
        bool caught = false;
        // Caught by hand, not with the macro, so that the message can be compared as well as the
        // type.
        try {
            waitForTask(failing.get());
        } catch (const StateError &e) {
            caught = e.message() == QStringLiteral("closed");
        }
        QVERIFY(caught);
        QVERIFY(Shared<>::fromValue().isReady());
    }

    void nullHandle() {
        Shared<int> empty;
        QVERIFY(empty.isNull());
        QVERIFY(!empty.isReady());
        // A null handle has no result to wait for, so get() ends in a StateError; settled(),
        // below, returns at once.
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(empty.get()));
        bool settled = false;
        auto t = awaitSettled(empty, &settled);
        QVERIFY(settled);
        QVERIFY(empty == Shared<int>());
    }

    void settledNeverThrows() {
        auto failing = Shared<int>(failLater());
        bool settled = false;
        auto t = awaitSettled(failing, &settled);
        // failLater() sleeps first, so the waiter is really suspended here and is resumed later by
        // the failure.
        QVERIFY(!settled);
        waitUntilReady(t);
        QVERIFY(settled);
    }

    void waiterThatDropsTheLastOtherHandle() {
        Completer<int> completer;
        std::optional<Shared<int>> owner = completer.shared();
        QList<int> values, otherValues, order;
        auto first = dropOwnerThenAwaitAgain(*owner, &owner, &values);
        auto second = awaitInto(*owner, &otherValues, &order, 1);
        // Resumes both waiters before it returns, as the checks below need no event loop. The
        // first one drops owner in the middle of this, and the second must still get its 5.
        completer.complete(5);
        QVERIFY(first.isReady());
        QVERIFY(second.isReady());
        QVERIFY(!owner.has_value());
        QCOMPARE(values, (QList<int>{5, 5}));
        QCOMPARE(otherValues, (QList<int>{5}));
    }

    void completerCompletesOnce() {
        Completer<int> completer;
        auto shared = completer.shared();
        // The return value says whether this call settled the result: the first does, and the two
        // after it change nothing.
        QVERIFY(completer.complete(1));
        QVERIFY(!completer.complete(2));
        QVERIFY(!completer.completeError(FormatException(QStringLiteral("late"))));
        QCOMPARE(waitForTask(shared.get()), 1);
        // Equality means the same underlying result. Another handle that also holds 1 is not
        // equal.
        QVERIFY(shared == completer.shared());
        QVERIFY(!(shared == Shared<int>::fromValue(1)));
    }

    void abandonedCompleterFailsItsWaiters() {
        Shared<int> shared;
        {
            Completer<int> completer;
            // The completer goes at the end of this block without completing. The handle outlives
            // it and must fail, or its waiters would hang for good.
            shared = completer.shared();
        }
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(shared.get()));
    }

    void taskRunsOnWhenEveryHandleIsDropped() {
        bool done = false;
        {
            Shared<> dropped(voidLater(&done));
        }
        // The flag outlives the inner block because the task still writes to it; waiting here also
        // keeps it alive until that write.
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    }
};

QTEST_GUILESS_MAIN(SharedTest)
#include "shared_test.moc"
