/*
 * Checks that callbacks registered on a notifier hear each change until their subscription is
 * cancelled or destroyed, using a small counter that changes its value and then notifies. Delivery
 * is synchronous, so the results are compared without running an event loop.
 */
#include "runtime/notifier.h"

#include <QTest>

#include <memory>

using vudar::rt::Notifier;
using vudar::rt::Subscription;

namespace {

class Counter : public Notifier {
    Q_OBJECT
public:
    void increment() {
        ++m_value;
        // Comes after the change, because listeners read value() from inside their callbacks.
        notifyListeners();
    }
    int value() const { return m_value; }

private:
    int m_value = 0;
};

} // namespace

class NotifierTest : public QObject {
    Q_OBJECT
private slots:
    void listenersHearEachChangeUntilCancelled() {
        Counter counter;
        QVERIFY(!counter.hasListeners());
        QList<int> a, b;
        auto sa = counter.listen([&] { a << counter.value(); });
        {
            // Leaving this scope destroys the subscription and ends it, so b hears 1 but not 2.
            auto sb = counter.listen([&] { b << counter.value(); });
            QVERIFY(counter.hasListeners());
            counter.increment();
        }
        counter.increment();
        QCOMPARE(a, (QList<int>{1, 2}));
        QCOMPARE(b, (QList<int>{1}));
        sa.cancel();
        QVERIFY(!counter.hasListeners());
    }

    void theSignalFiresToo() {
        Counter counter;
        int signals_ = 0;
        connect(&counter, &Notifier::changed, this, [&] { ++signals_; });
        counter.increment();
        QCOMPARE(signals_, 1);
    }

    void aSubscriptionMayOutliveTheNotifier() {
        Subscription sub;
        {
            auto counter = std::make_unique<Counter>();
            sub = counter->listen([] {});
        }
        // The notifier is already destroyed here, so cancelling must cope with having nothing left
        // to detach from.
        sub.cancel();
    }
};

QTEST_GUILESS_MAIN(NotifierTest)
#include "notifier_test.moc"
