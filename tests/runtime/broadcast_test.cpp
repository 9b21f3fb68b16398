#include "runtime/broadcast.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(BroadcastTest)
#include "broadcast_test.moc"
