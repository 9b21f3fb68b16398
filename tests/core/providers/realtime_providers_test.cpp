// Who the realtime connection is for (the scope rules by backend, role, workspace and rights) and
// how the events provider keeps the real realtime client on that scope against the fake backend.

#include "core/providers/capabilities_providers.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/providers/graph_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::FakeSocket;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// The authentication state holding one given session, as if it had been restored.
class SignedInAs : public AuthController {
public:
    explicit SignedInAs(AuthSessionPtr session) : m_session(std::move(session)) {}

protected:
    // Replaces the restore entirely: the state settles on the given session without reading a
    // token store or asking a backend.
    QCoro::Task<AuthSessionPtr> build(rt::Ref) override { co_return m_session; }

private:
    AuthSessionPtr m_session;
};

// Only the role code varies; the plain role stays "employee" from TestUser, so the director rows
// are told apart by role_code alone. The profile key is added here because sessionAnswer leaves it
// out.
AuthSessionPtr sessionOfUser(BackendProfile profile, const QString &workspace, const QString &roleCode)
{
    json::object map = sessionAnswer({.id = QStringLiteral("7"), .workspace = workspace, .roleCode = roleCode});
    map["backend_profile"] = profile.key().toStdString();
    return AuthSession::fromJson(map);
}

// Maps a table number to an optional right: -1 is not stated, 0 is false and 1 is true. A number
// above 1 would also become false.
std::optional<bool> tristate(int value)
{
    return value < 0 ? std::nullopt : std::optional<bool>(value == 1);
}

// Gives the missing scope a name of its own, so that one text column can hold every expected
// outcome.
QString audienceName(const std::optional<RealtimeScope> &scope)
{
    return scope ? realtimeAudienceText(scope->audience) : QStringLiteral("none");
}

// A scope the test sets by hand, standing in for the one computed from the session.
inline const rt::NotifierProvider<Input<std::optional<RealtimeScope>>> scopeInput{
    [] { return std::make_shared<Input<std::optional<RealtimeScope>>>(std::nullopt); }};

} // namespace

// Needed for the profile column of scopeRules_data, which travels in a QVariant.
Q_DECLARE_METATYPE(vudar::BackendProfile)

class RealtimeProvidersTest : public QObject {
    Q_OBJECT

private slots:
    // The two rights columns use the numbers of tristate, which keeps "absent" apart from "false".
    // The difference matters: with no room right, an absent inbox right still gives the crm
    // audience, while a false one gives none.
    void scopeRules_data()
    {
        QTest::addColumn<BackendProfile>("profile");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<int>("viewInbox");
        QTest::addColumn<int>("viewInternalRoom");
        QTest::addColumn<QString>("audience");
        const BackendProfile zoviri = BackendProfile::zoviri;
        const BackendProfile company = BackendProfile::company;
        const QString staff = QStringLiteral("employee");
        const QString director = QStringLiteral("branch_director");
        QTest::newRow("the account system") << zoviri << "1" << staff << -1 << -1 << "RealtimeAudience.crm";
        // With the room granted, an absent inbox right no longer counts as granted: the audience
        // is the room alone. Only an inbox right stated as true, as in the next row, gives both.
        QTest::newRow("room, inbox absent") << company << "1" << staff << -1 << 1 << "RealtimeAudience.room";
        QTest::newRow("room and inbox") << company << "1" << staff << 1 << 1 << "RealtimeAudience.crmAndRoom";
        // The room right counts only in workspace 1. Here it is ignored, which leaves the absent
        // inbox right and so the crm audience.
        QTest::newRow("room outside workspace 1") << company << "2" << staff << -1 << 1 << "RealtimeAudience.crm";
        QTest::newRow("inbox stated false") << company << "1" << staff << 0 << -1 << "none";
        QTest::newRow("inbox false, no room right") << company << "1" << staff << 0 << 0 << "none";
        QTest::newRow("inbox false, room outside workspace 1") << company << "2" << staff << 0 << 1 << "none";
        QTest::newRow("nothing stated") << company << "1" << staff << -1 << -1 << "RealtimeAudience.crm";
        // The role outranks the rights: both are true here, and there is still no scope.
        QTest::newRow("a branch director") << company << "1" << director << 1 << 1 << "none";
        QTest::newRow("a branch director of the account system") << zoviri << "1" << director << -1 << -1 << "none";
    }

    void scopeRules()
    {
        QFETCH(BackendProfile, profile);
        QFETCH(QString, workspace);
        QFETCH(QString, roleCode);
        QFETCH(int, viewInbox);
        QFETCH(int, viewInternalRoom);
        QFETCH(QString, audience);
        const AuthSessionPtr session = sessionOfUser(profile, workspace, roleCode);
        MobileCapabilities capabilities;
        capabilities.viewInbox = tristate(viewInbox);
        capabilities.viewInternalRoom = tristate(viewInternalRoom);
        // Session and capabilities are both overridden, so the rule is computed from the row's
        // values alone and no backend is needed.
        rt::ProviderContainer container({rt::overrideWith(authControllerProvider, [session] {
                                             return std::make_shared<SignedInAs>(session);
                                         }),
                                         rt::overrideWithValue(mobileCapabilitiesProvider, capabilities)});
        // The session arrives through a coroutine. Reading the scope before it has settled could
        // give "none" for want of a session rather than by the rules.
        waitForSettled(container, authControllerProvider);
        const std::optional<RealtimeScope> scope = container.read(realtimeScopeProvider);
        QCOMPARE(audienceName(scope), audience);
        if (scope) {
            // Whatever the audience, the scope must describe this very login: the user, the
            // credential generation, the device and the role all come from the session.
            QCOMPARE(scope->principal, session->principalNamespace());
            QCOMPARE(scope->loginGeneration, session->credentialGeneration());
            QCOMPARE(scope->deviceId, session->deviceId());
            QCOMPARE(scope->role, session->user().role);
        }
    }

    void noScopeWithoutSession()
    {
        GraphFixture g;
        // The in-memory store starts empty, so the restore settles on no session. Waiting for it
        // makes the missing scope below a final answer, not a passing state.
        g.restored();
        QCOMPARE(g.container->read(realtimeScopeProvider), std::nullopt);
    }

    // A company user's audience waits for the capabilities: none while they are first loading.
    void companyScopeWaitsForCapabilities()
    {
        GraphFixture g;
        // Held before the sign-in, so that the capabilities request cannot be answered early.
        auto held = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        // The callback does nothing; the subscription keeps the scope provider in use between the
        // reads below.
        auto keep = g.container->listen(realtimeScopeProvider, [](const auto &) {});
        g.signIn({.id = QStringLiteral("7")});
        // Once the request has reached the backend, the capabilities are known to be loading,
        // which is the state the next check is about.
        QVERIFY(held->waitForRequest());
        QCOMPARE(g.container->read(realtimeScopeProvider), std::nullopt);
        held->respond(Response::json(json::object{{"view_inbox", true}}));
        QVERIFY(pumpUntil([&] { return g.container->read(realtimeScopeProvider).has_value(); }));
        QCOMPARE(g.container->read(realtimeScopeProvider)->audience, RealtimeAudience::crm);
    }

    // A connect never starts before the disconnection before it has ended, and one whose scope is
    // no longer current by then is skipped.
    void followerSerialisesScopeChanges()
    {
        // These three are declared before the follower because its callbacks hold references to
        // them, and so they outlive it.
        QStringList log;
        std::optional<rt::Completer<>> disconnection;
        std::optional<QString> current;
        RealtimeScopeFollower follower(
            [&log](RealtimeScope scope) {
                log << QStringLiteral("connect ") + scope.principal;
                // A connection ends at once, so only disconnections can make the follower wait.
                return rt::Shared<>::fromValue().get();
            },
            [&log, &disconnection] {
                log << QStringLiteral("disconnect");
                // Each disconnection gets a new completer, so complete() below ends the latest
                // one, at the moment the test chooses.
                disconnection.emplace();
                return disconnection->shared().get();
            },
            [&current](const RealtimeScope &scope) { return current == scope.principal; });
        const auto scope = [](const char *principal) {
            RealtimeScope s;
            s.principal = QString::fromLatin1(principal);
            return s;
        };

        current = QStringLiteral("a");
        follower.follow(scope("a"));
        // With no disconnection pending, the connect happens inside follow(), without the event
        // loop turning.
        QCOMPARE(log, QStringList{QStringLiteral("connect a")});

        current.reset();
        follower.follow(std::nullopt);
        current = QStringLiteral("a");
        follower.follow(scope("a"));
        // The disconnection is still open, so the second "a" has to wait even though it is already
        // the current scope.
        QCOMPARE(log.last(), QStringLiteral("disconnect"));
        disconnection->complete();
        pumpEvents();
        QCOMPARE(log.last(), QStringLiteral("connect a"));

        // By the time the disconnection ends, "b" is no longer the scope: only "c" connects.
        follower.follow(std::nullopt);
        current = QStringLiteral("b");
        follower.follow(scope("b"));
        current = QStringLiteral("c");
        follower.follow(scope("c"));
        disconnection->complete();
        pumpEvents();
        // The whole log is connect a, disconnect, connect a, disconnect, connect c. A connect for
        // "b" would have taken the place of "disconnect" in the last two entries.
        QCOMPARE(log.mid(log.size() - 2), (QStringList{QStringLiteral("disconnect"), QStringLiteral("connect c")}));
    }

    // The real client on the provider: connected to the scope, back after a change to none,
    // its events heard by every listener, closed once nobody listens.
    void eventsFollowTheScope()
    {
        // Only the scope is replaced, by one that watches scopeInput; the events provider and the
        // realtime client are the real ones.
        GraphFixture g({rt::overrideWith(realtimeScopeProvider, [](rt::Ref &ref) { return ref.watch(scopeInput); })});
        const AuthSessionPtr session = g.signIn({.id = QStringLiteral("7")});
        // Can safely come after the sign-in: scopeInput starts without a scope, so no ticket is
        // wanted yet.
        g.answerRealtime();

        QStringList order;
        QObject::connect(&g.backend, &vudar::testing::FakeBackend::requestReceived, &g.backend,
                         [&order](const RecordedRequest &r) {
                             if (r.path.endsWith(u"/realtime/ticket"))
                                 order << QStringLiteral("ticket");
                         });
        QList<RealtimeEvent> events;
        // This subscription is what keeps the connection wanted until it is cancelled at the end.
        // Loading and error states carry no data and are skipped.
        auto listening = g.container->listen(realtimeEventsProvider, [&events](const rt::AsyncValue<RealtimeEvent> &v) {
            if (v.hasData())
                events << v.value();
        });

        const RealtimeScope scope = RealtimeScope::of(*session, RealtimeAudience::crm);
        g.container->read(scopeInput.notifier())->set(scope);
        QVERIFY(g.backend.waitForWebSockets(1));
        FakeSocket *first = g.backend.lastWebSocket();
        QVERIFY(first->waitForTexts(1));
        first->sendReady(0);
        // Attached to the first socket only, so "closed" in the order list can mean no other.
        QObject::connect(first, &FakeSocket::disconnected, &g.backend, [&order] { order << QStringLiteral("closed"); });
        QVERIFY(pumpUntil([&] { return g.container->read(realtimeClientProvider)->hasLiveInboxConnection(); }));

        // Both changes before the event loop turns.
        g.container->read(scopeInput.notifier())->set(std::nullopt);
        // Flushed on its own so that the change to none is seen before the scope returns. Set back
        // to back, the two changes could cancel out and the connection would simply stay.
        g.container->flush();
        g.container->read(scopeInput.notifier())->set(scope);
        g.container->flush();

        QVERIFY(g.backend.waitForWebSockets(2));
        FakeSocket *second = g.backend.lastWebSocket();
        QVERIFY(second->waitForTexts(1));
        second->sendReady(0);
        QVERIFY(pumpUntil([&] { return g.container->read(realtimeClientProvider)->hasLiveInboxConnection(); }));
        // The second ticket has to come after the first socket has closed: returning to the same
        // scope makes a new connection and never overlaps the old one.
        QCOMPARE(order, (QStringList{QStringLiteral("ticket"), QStringLiteral("closed"), QStringLiteral("ticket")}));

        // Every listener of the provider sees the client's events.
        second->sendJson(json::object{{"id", "e-1"}, {"type", "message.created"}, {"cursor", 1},
                                      {"data", json::object{{"conversation_id", "c1"}}}});
        // Looks at the last event instead of counting them, since the connection may report others
        // before this one.
        QVERIFY(pumpUntil([&] { return !events.isEmpty() && events.last().type() == u"message.created"; }));

        // Nobody listens any more: the connection is closed.
        listening.cancel();
        // The earlier reads of realtimeClientProvider do not count as listening, so cancelling the
        // one subscription is enough to close the socket.
        QVERIFY(second->waitForDisconnected());
    }
};

// Runs the tests on a QCoreApplication, which gives the sockets an event loop without needing a
// display.
QTEST_GUILESS_MAIN(RealtimeProvidersTest)
#include "realtime_providers_test.moc"
