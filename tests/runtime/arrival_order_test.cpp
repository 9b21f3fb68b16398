#include "runtime/arrival_order.h"

#include "support/wait_for_task.h"

#include <QTest>

#include <memory>
#include <optional>

using vudar::rt::ArrivalOrder;
using vudar::rt::Completer;
using vudar::rt::Shared;
using vudar::testing::waitForTask;

namespace {

// A caller that arrives, waits for `ready`, then for its turn, and logs when it goes on.
QCoro::Task<void> caller(ArrivalOrder *order, QString name, Shared<void> ready, QStringList *log)
{
    ArrivalOrder::Turn turn = order->arrive();
    co_await ready;
    if (!turn.isReached())
        co_await turn.reached();
    log->append(name);
}

} // namespace

class ArrivalOrderTest : public QObject {
    Q_OBJECT
private slots:
    void callersGoOnInTheOrderTheyArrived()
    {
        ArrivalOrder order;
        QStringList log;
        Completer<void> aReady;
        Completer<void> bReady;
        Completer<void> cReady;
        auto a = caller(&order, QStringLiteral("a"), aReady.shared(), &log);
        auto b = caller(&order, QStringLiteral("b"), bReady.shared(), &log);
        auto c = caller(&order, QStringLiteral("c"), cReady.shared(), &log);
        cReady.complete();
        bReady.complete();
        QVERIFY(log.isEmpty());
        aReady.complete();
        waitForTask(std::move(c));
        QCOMPARE(log, (QStringList{"a", "b", "c"}));
        QVERIFY(order.isIdle());
    }

    // What the released caller does before its next wait comes before the next caller goes on.
    void theReleasedCallerFinishesItsTurnFirst()
    {
        ArrivalOrder order;
        QStringList log;
        std::optional<ArrivalOrder::Turn> first(order.arrive());
        Completer<void> ready;
        ready.complete();
        auto second = caller(&order, QStringLiteral("second"), ready.shared(), &log);
        first.reset();
        log.append(QStringLiteral("after the first's release"));
        waitForTask(std::move(second));
        QCOMPARE(log, (QStringList{"after the first's release", "second"}));
    }

    // A caller that is first in line goes on at once, without waiting for the event loop.
    void aTurnWithNothingBeforeItIsReachedAtOnce()
    {
        ArrivalOrder order;
        ArrivalOrder::Turn turn = order.arrive();
        QVERIFY(turn.isReached());
        QVERIFY(turn.reached().isReady());
        turn.release();
        turn.release();
        QVERIFY(order.isIdle());
        QVERIFY(order.arrive().isReached());
    }

    // Turns released out of order still let the remaining ones through in order.
    void turnsReleasedOutOfOrder()
    {
        ArrivalOrder order;
        ArrivalOrder::Turn a = order.arrive();
        ArrivalOrder::Turn b = order.arrive();
        ArrivalOrder::Turn c = order.arrive();
        const Shared<void> cReached = c.reached();
        b.release();
        QVERIFY(!c.isReached());
        a.release();
        QVERIFY(c.isReached());
        QVERIFY(QTest::qWaitFor([&] { return cReached.isReady(); }));
    }
};

QTEST_GUILESS_MAIN(ArrivalOrderTest)
#include "arrival_order_test.moc"
