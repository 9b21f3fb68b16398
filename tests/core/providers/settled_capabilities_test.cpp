// The settled capabilities beside the verified ones: kept while the same account reloads them,
// gone at once for another account and once the server refuses the reload.

#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const json::object workspaceGrants{{"view_inbox", true}, {"view_workspace", true}, {"read_scope", "workspace"}};
const json::object assignedGrants{{"view_inbox", true}, {"view_workspace", false}, {"read_scope", "assigned"}};

QString describe(const std::optional<MobileCapabilities> &capabilities)
{
    if (!capabilities)
        return QStringLiteral("none");
    // What a change of account shows while the new session is not yet the current one.
    if (*capabilities == MobileCapabilities())
        return QStringLiteral("empty");
    return capabilities->viewWorkspace ? QStringLiteral("workspace") : QStringLiteral("assigned");
}

} // namespace

class SettledCapabilitiesTest : public QObject {
    Q_OBJECT

private slots:
    void reloads_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("keptWhileReloading");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("same grants") << "same grants" << true << QStringList{};
        QTest::newRow("other grants") << "other grants" << true << QStringList{"assigned"};
        QTest::newRow("server error") << "server error" << true << QStringList{};
        QTest::newRow("lost to the network") << "lost" << true << QStringList{};
        // The client renews the session and asks again: the same grants.
        QTest::newRow("token refused") << "401" << true << QStringList{};
        QTest::newRow("grants refused") << "403" << true << QStringList{"none"};
        QTest::newRow("another account") << "another account" << false << QStringList{"none", "workspace"};
    }

    void reloads()
    {
        QFETCH(QString, change);
        QFETCH(bool, keptWhileReloading);
        QFETCH(QStringList, heard);
        GraphFixture g;
        g.answerCapabilities(workspaceGrants);
        g.signIn({.id = QStringLiteral("7")});
        QStringList seen;
        auto listening = g.container->listen(
            settledCapabilitiesProvider, [&seen](const std::optional<MobileCapabilities> &c) { seen << describe(c); },
            {.fireImmediately = true});
        QVERIFY(pumpUntil([&] { return !seen.isEmpty() && seen.last() == u"workspace"; }));
        seen.clear();

        auto held = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        if (change == u"another account")
            g.signIn({.id = QStringLiteral("8")});
        else
            g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(held->waitForRequest());
        pumpEvents();
        QVERIFY(!g.container->read(verifiedCapabilitiesProvider));
        QCOMPARE(g.container->read(settledCapabilitiesProvider).has_value(), keptWhileReloading);

        if (change == u"other grants")
            held->respond(Response::json(assignedGrants));
        else if (change == u"server error")
            held->respond(Response::json(json::object{{"message", "Lỗi máy chủ"}}, 500));
        else if (change == u"lost")
            held->respond(Response::drop());
        else if (change == u"401" || change == u"403")
            held->respond(Response::json(json::object{{"message", "Không có quyền"}}, change.toInt()));
        else
            held->respond(Response::json(workspaceGrants));
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        pumpEvents(10);
        // A change of account may pass through the empty capabilities of no session; never
        // through the old account's.
        QStringList told;
        for (const QString &value : std::as_const(seen))
            if (value != u"empty" && (told.isEmpty() || told.last() != value))
                told << value;
        QCOMPARE(told, heard);
    }
};

QTEST_GUILESS_MAIN(SettledCapabilitiesTest)
#include "settled_capabilities_test.moc"
