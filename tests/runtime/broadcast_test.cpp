#include "runtime/broadcast.h"

#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using vudar::rt::Broadcast;

class BroadcastTest : public QObject {
    Q_OBJECT
private slots:
    void deliversInOrderAndStopsAfterCancel()
    {
        Broadcast<int> stream;
        QList<int> a, b;
        auto sa = stream.listen([&](const int &v) { a << v; });
        {
            auto sb = stream.listen([&](const int &v) { b << v; });
            stream.add(1);
        }
        stream.add(2);
        QCOMPARE(a, (QList<int>{1, 2}));
        QCOMPARE(b, (QList<int>{1}));
    }
    void listenerCancelledDuringDeliveryGetsNothingMore()
    {
        Broadcast<int> stream;
        vudar::rt::Subscription second;
        QList<int> got;
        auto first = stream.listen([&](const int &) { second.cancel(); });
        second = stream.listen([&](const int &v) { got << v; });
        stream.add(1);
        QVERIFY(got.isEmpty());
    }
    void closeRunsDoneOnceAndStreamMayDieBeforeSubscription()
    {
        vudar::rt::Subscription sub;
        int done = 0;
        {
            Broadcast<> stream;
            sub = stream.listen([] {});
            stream.close();
            stream.close();
        }
        sub.cancel();
        Broadcast<int> s2;
        auto late = s2.listen([](const int &) {}, [&] { ++done; });
        s2.close();
        QCOMPARE(done, 1);
    }
    // A value added by a listener reaches everybody after the one being delivered, so nobody
    // hears them out of order.
    void aValueAddedDuringDeliveryComesAfterIt()
    {
        Broadcast<int> stream;
        QStringList heard;
        auto a = stream.listen([&](const int &v) {
            heard << QStringLiteral("a%1").arg(v);
            if (v == 1) {
                stream.add(2);
                stream.add(3);
            }
        });
        auto b = stream.listen([&](const int &v) {
            heard << QStringLiteral("b%1").arg(v);
            if (v == 2)
                stream.add(4);
        });
        stream.add(1);
        QCOMPARE(heard, (QStringList{"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"}));
    }

    // One listener's failure is its own: the others still hear the value and the end, and the
    // producer (often a socket's slot or a request's coroutine) never sees it.
    void aThrowingListenerDisturbsNobody()
    {
        Broadcast<int> stream;
        QList<int> got;
        int done = 0;
        auto bad = stream.listen([](const int &) { throw std::runtime_error("listener broke"); },
                                 [] { throw std::runtime_error("done broke"); });
        auto good = stream.listen([&](const int &v) { got << v; }, [&] { ++done; });
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("listener broke"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("listener broke"));
        stream.add(1);
        stream.add(2);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("done broke"));
        stream.close();
        QCOMPARE(got, (QList<int>{1, 2}));
        QCOMPARE(done, 1);
    }
};

QTEST_GUILESS_MAIN(BroadcastTest)
#include "broadcast_test.moc"
