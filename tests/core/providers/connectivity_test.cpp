// Connectivity: the platform's reachability as a truth value, "not known" kept apart from
// "offline", and the server-following monitor against a real loopback server.

#include "core/providers/connectivity.h"
#include "core/providers/graph_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;

// Lets the enum travel through QVariant, which addColumn and QFETCH use for the table rows. The
// macro belongs at global scope, as it specializes a Qt template.
Q_DECLARE_METATYPE(QNetworkInformation::Reachability)

class ConnectivityTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this table with reachability() by its name and runs that test once per row. A
    // local network or a site counts as connected, even without the internet.
    void reachability_data()
    {
        QTest::addColumn<QNetworkInformation::Reachability>("reachability");
        QTest::addColumn<int>("expected"); // -1: not known
        QTest::newRow("no connection") << QNetworkInformation::Reachability::Disconnected << 0;
        QTest::newRow("local network") << QNetworkInformation::Reachability::Local << 1;
        QTest::newRow("site") << QNetworkInformation::Reachability::Site << 1;
        QTest::newRow("online") << QNetworkInformation::Reachability::Online << 1;
        QTest::newRow("not known") << QNetworkInformation::Reachability::Unknown << -1;
    }

    void reachability()
    {
        QFETCH(QNetworkInformation::Reachability, reachability);
        QFETCH(int, expected);
        const std::optional<bool> value = connectivityOf(reachability);
        // Turns the int back into three outcomes: -1 becomes std::nullopt, 0 becomes false because
        // 0 == 1 does not hold, and 1 becomes true.
        QCOMPARE(value, expected < 0 ? std::nullopt : std::optional<bool>(expected == 1));
    }

    // Not known is loading, never offline; a known value, then a change back to not known.
    void providerKeepsUnknownApartFromOffline()
    {
        auto monitor = std::make_shared<TestConnectivity>();
        // The override takes the base class pointer, while the test keeps the TestConnectivity
        // pointer to drive the same object with set().
        rt::ProviderContainer container(
            {rt::overrideWithValue(connectivityMonitorProvider, std::shared_ptr<ConnectivityMonitor>(monitor))});
        // Declared before the subscription that writes to it, so it is destroyed after that
        // subscription and the callback never meets a dead list.
        QList<bool> heard;
        auto keep = container.listen(connectivityProvider, [&heard](const rt::AsyncValue<bool> &v) {
            if (v.hasData())
                heard << v.value();
        });
        // Nothing has been set on the monitor yet, so the provider has no value to show.
        QVERIFY(container.read(connectivityProvider).isLoading());
        QVERIFY(!knownOffline(container.read(connectivityProvider)));

        monitor->set(false);
        // A change reaches the provider through the event loop, so each set() is followed by a
        // pump before reading.
        pumpEvents();
        QVERIFY(knownOffline(container.read(connectivityProvider)));
        monitor->set(true);
        pumpEvents();
        QCOMPARE(container.read(connectivityProvider).value(), true);
        monitor->set(false);
        pumpEvents();
        QCOMPARE(heard, (QList<bool>{false, true, false}));

        monitor->set(std::nullopt);
        pumpEvents();
        // The last known value was false. Going back to loading, and not keeping that false, is
        // what stops an old "offline" from being shown as current.
        QVERIFY(container.read(connectivityProvider).isLoading());
        QVERIFY(!knownOffline(container.read(connectivityProvider)));
    }

    void providerStartsWithTheCurrentValue()
    {
        auto monitor = std::make_shared<TestConnectivity>();
        // Set before the container exists, so no listener can hear the change. The provider has to
        // ask the monitor for its current value when it is built.
        monitor->set(true);
        rt::ProviderContainer container(
            {rt::overrideWithValue(connectivityMonitorProvider, std::shared_ptr<ConnectivityMonitor>(monitor))});
        QCOMPARE(container.read(connectivityProvider).value(), true);
    }

    // Whatever the machine offers (a backend, or none at all), the system monitor never claims
    // to know more than its backend tells.
    void systemMonitorStarts()
    {
        SystemConnectivityMonitor monitor;
        const std::optional<bool> value = monitor.current();
        // instance() is null while no backend is loaded, so it is asked after the monitor has been
        // constructed. A loaded backend may still lack the reachability feature, and then the
        // value must be unknown as well.
        if (QNetworkInformation *information = QNetworkInformation::instance();
            information && information->supports(QNetworkInformation::Feature::Reachability))
            QCOMPARE(value, connectivityOf(information->reachability()));
        else
            QCOMPARE(value, std::nullopt);
    }

    void serverMonitorFollowsTheServer()
    {
        // Held by pointer so that the server can be destroyed in the middle of the test. The
        // address is taken beforehand because it is still needed afterwards.
        auto server = std::make_unique<vudar::testing::FakeBackend>();
        const QUrl address = server->url(QStringLiteral("/api/v1"));
        ServerReachabilityMonitor monitor(address, std::chrono::milliseconds(20));
        QList<std::optional<bool>> heard;
        auto keep = monitor.changes().listen([&heard](const std::optional<bool> &v) { heard << v; });
        QVERIFY(pumpUntil([&] { return monitor.current() == std::optional<bool>(true); }));

        server.reset(); // nothing listens on that port any more
        QVERIFY(pumpUntil([&] { return monitor.current() == std::optional<bool>(false); }));
        // Exactly two entries: however often the server was checked in between, a result equal to
        // the last one is not reported again.
        QCOMPARE(heard, (QList<std::optional<bool>>{true, false}));
    }
};

QTEST_GUILESS_MAIN(ConnectivityTest)
#include "connectivity_test.moc"
