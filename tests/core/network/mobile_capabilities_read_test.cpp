// Reading the signed-in user's capabilities from the fake backend.

#include "core/network/mobile_capabilities_read.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>

using namespace vudar;
using vudar::testing::waitForTask;
using vudar::testing::Response;
using vudar::testing::SignedInClient;

namespace {
// Used both to prepare the answers and to count the requests, so the two cannot drift apart.
const QString capabilitiesPath = SignedInClient::api(QStringLiteral("/users/me/capabilities"));
}

class MobileCapabilitiesReadTest : public QObject {
    Q_OBJECT

private slots:
    void answerShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sendMessages");
        QTest::addColumn<bool>("viewOwnMetrics");
        // A capability that the answer does not name reads as false.
        QTest::newRow("bare map") << QByteArray(R"({"send_messages":true})") << true << false;
        QTest::newRow("data envelope")
            << QByteArray(R"({"ok":true,"data":{"send_messages":true,"view_own_metrics":true}})") << true << true;
        // The maps are merged key by key: the nested map turns send_messages to false, while
        // view_own_metrics is absent there and keeps the true of the map around it.
        QTest::newRow("nested map wins over the top level")
            << QByteArray(R"({"ok":true,"data":{"send_messages":true,"view_own_metrics":true,"capabilities":{"send_messages":false}}})")
            << false << true;
        // Only a map under "capabilities" overrides; with a list the outer true stays.
        QTest::newRow("nested list is ignored")
            << QByteArray(R"({"send_messages":true,"capabilities":[{"send_messages":false}]})") << true << false;
    }

    void answerShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, sendMessages);
        QFETCH(bool, viewOwnMetrics);
        SignedInClient s;
        s.backend.queue("GET", capabilitiesPath, Response::rawJson(body));

        const MobileCapabilities capabilities = waitForTask(readMobileCapabilities(s.client, s.session));
        QCOMPARE(capabilities.sendMessages, sendMessages);
        QCOMPARE(capabilities.viewOwnMetrics, viewOwnMetrics);
        QCOMPARE(s.backend.requestsTo(capabilitiesPath, "GET").size(), 1);
    }

    // The same login signed in again has a new credential generation: a read begun for the
    // earlier sign-in sends nothing.
    void readForAnEarlierSignInIsRefused()
    {
        SignedInClient s;
        // Taken before the switch, so it names a sign-in that is no longer current when the read
        // begins.
        const AuthSessionPtr earlier = s.session;
        s.switchTo(QStringLiteral("7"));
        // A good answer stands ready, so a request sent by mistake would succeed and show up as a
        // missing code and a count of 1.
        s.backend.on("GET", capabilitiesPath, Response::rawJson(R"({"send_messages":true})"));

        // Stays nullopt when nothing is thrown, so a read that wrongly succeeds fails the
        // comparison too.
        std::optional<QString> code;
        try {
            waitForTask(readMobileCapabilities(s.client, earlier));
        } catch (const ApiFailure &failure) {
            code = failure.code();
        }
        QCOMPARE(code, std::optional<QString>(QStringLiteral("principal_changed")));
        // Counts requests to any path, which shows that the refusal comes before anything is sent.
        QCOMPARE(s.backend.requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(MobileCapabilitiesReadTest)
#include "mobile_capabilities_read_test.moc"
