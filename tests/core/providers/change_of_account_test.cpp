// A change of account through the real provider graph: every object of the old principal is
// disposed and rebuilt for the new one, nothing of the old one is reused, and an answer meant for
// the old one never reaches the new graph. Also the capabilities as the graph reads them.

#include "core/notifications/push_notification_service.h"
#include "core/providers/active_principal.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/push_service_provider.h"
#include "core/providers/push_state_providers.h"
#include "core/providers/session_providers.h"
#include "core/repositories/kpi_reward_providers.h"
#include "core/repositories/repository_providers.h"
#include "core/update/app_update_service.h"
#include "core/providers/graph_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// The session-bound objects a screen may hold, read while something listens to each.
struct PrincipalObjects {
    // These are owning pointers, so a snapshot keeps the old objects alive after the graph has let
    // go of them. That makes comparing addresses after the change meaningful, because a new object
    // cannot land on the address of one that is still held, and it lets the old objects be
    // questioned later.
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocalDatabase> database;
    std::shared_ptr<RealtimeClient> realtime;
    std::shared_ptr<AppUpdateService> updates;

    // One read per provider, in the order of the fields above, because the braces fill them by
    // position. Take the snapshot only once the graph has settled on one principal, or it may mix
    // objects of two.
    static PrincipalObjects of(rt::ProviderContainer &c)
    {
        return {c.read(apiClientProvider), c.read(localDatabaseProvider), c.read(realtimeClientProvider),
                c.read(appUpdateServiceProvider)};
    }
};

// Capabilities that say whose they are through the role code.
Response capabilitiesFor(const RecordedRequest &request)
{
    // The fake backend has no accounts of its own here, so the token sent with the request is the
    // sole sign of who asked.
    const QByteArray authorization = request.header("Authorization");
    // The test tokens look like "access-7-t1", so matching the part before the suffix accepts any
    // later token of the same user. A request with no known token gets "nobody", which fails the
    // role code checks instead of passing unnoticed.
    const char *who = authorization.contains("access-7") ? "user7" : authorization.contains("access-8") ? "user8" : "nobody";
    return Response::json(json::object{{"ok", true}, {"data", json::object{{"role_code", who}, {"view_own_metrics", true}}}});
}

} // namespace

// Qt Test runs each private slot as a test. Every one builds its own GraphFixture, so no session,
// request log or prepared answer carries over from one test to the next.
class ChangeOfAccountTest : public QObject {
    Q_OBJECT

private slots:
    // On this desktop the push runtime never starts: the permission stream settles on
    // "unavailable" and the registration stays idle, for whoever is signed in.
    void pushStateStreamsOfThePrincipalsService()
    {
        GraphFixture g;
        g.signIn({.id = QStringLiteral("7")});
        std::optional<PushPermissionStatus> permission;
        std::optional<PushRegistrationState> registration;
        // The callback stores data only, so a loading or failed state leaves the optional empty.
        // With fireImmediately a value that is already there when listening begins is delivered
        // too, not just later changes.
        auto a = g.container->listen(pushPermissionStatusProvider, [&](const auto &value) {
            if (value.hasData())
                permission = value.value();
        }, {.fireImmediately = true});
        auto b = g.container->listen(pushRegistrationStateProvider, [&](const auto &value) {
            if (value.hasData())
                registration = value.value();
        }, {.fireImmediately = true});
        // Both streams deliver through the event loop, so the test turns it until each has given a
        // first value. Dereferencing the optionals below relies on this wait.
        QVERIFY(pumpUntil([&] { return permission.has_value() && registration.has_value(); }));
        QCOMPARE(*permission, PushPermissionStatus::unavailable);
        QCOMPARE(*registration, PushRegistrationState::idle);
    }

    void anotherUserRebuildsEveryPrincipalObject()
    {
        GraphFixture g;
        // A handler instead of a fixed answer, since the same route has to answer differently for
        // user 7 and user 8 within one test.
        g.backend.on("GET", api(QStringLiteral("/users/me/capabilities")), capabilitiesFor);
        // Screens listening keep every provider built, so each rebuild happens at once.
        std::vector<rt::Subscription> keep;
        keep.push_back(g.container->listen(realtimeClientProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(appUpdateServiceProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(pushNotificationServiceProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(verifiedCapabilitiesProvider, [](const auto &) {}));

        g.signIn({.id = QStringLiteral("7")});
        QVERIFY(pumpUntil([&] { return g.container->read(verifiedCapabilitiesProvider).has_value(); }));
        QCOMPARE(g.container->read(verifiedCapabilitiesProvider)->roleCode, std::optional<QString>(u"user7"_qs));
        const PrincipalObjects before = PrincipalObjects::of(*g.container);
        // The last part of the principal is the id given to signIn, and the rest stays the same
        // for both users. Going from 7 to 8 therefore changes just that part, and it must be
        // enough to rebuild everything.
        QCOMPARE(before.client->options().expectedPrincipal, std::optional<QString>(u"erp-vxrp|1|7"_qs));
        const std::shared_ptr<LocalDatabase> oldDatabase = before.database;
        const PushServicePtr oldPush = g.container->read(pushNotificationServiceProvider);
        QVERIFY(oldPush);

        // Forgets what user 7 sent. Without this the token check at the end would meet user 7's
        // capabilities request and fail on its "Bearer access-7-t1".
        g.backend.clearRequests();
        g.signIn({.id = QStringLiteral("8")});
        // Waits for the new role code and not merely for a value, because user 7's capabilities
        // would satisfy has_value() if they were still there.
        QVERIFY(pumpUntil([&] {
            const auto c = g.container->read(verifiedCapabilitiesProvider);
            return c && c->roleCode == u"user8"_qs;
        }));

        const PrincipalObjects after = PrincipalObjects::of(*g.container);
        QVERIFY(after.client != before.client);
        QVERIFY(after.database != before.database);
        QVERIFY(after.realtime != before.realtime);
        QVERIFY(after.updates != before.updates);
        QCOMPARE(after.client->options().expectedPrincipal, std::optional<QString>(u"erp-vxrp|1|8"_qs));
        // Client and database must name the same new principal. If just one of them followed the
        // change, one user's requests could be paired with another user's stored data.
        QCOMPARE(after.database->expectedPrincipal(), std::optional<QString>(u"erp-vxrp|1|8"_qs));
        // The old objects are done: the client sends nothing, the database serves nobody.
        QVERIFY(before.client->isDisposed());
        const PushServicePtr newPush = g.container->read(pushNotificationServiceProvider);
        QVERIFY(newPush && newPush != oldPush);
        // Stopping the push service may take further turns of the event loop, so it is waited for,
        // while the client has to be disposed already when the new capabilities are in.
        QVERIFY(pumpUntil([&] { return oldPush->isStopped(); }));
        QVERIFY(!newPush->isStopped());
        bool refused = false;
        try {
            // waitForTask rethrows what the task failed with. Only rt::StateError counts as the
            // refusal; another kind of exception is not caught here and does not pass for one.
            waitForTask(oldDatabase->database());
        } catch (const rt::StateError &) {
            refused = true;
        }
        QVERIFY(refused);

        // A repository read afterwards goes out with the new user's token only.
        const KpiRewardRepository kpi = g.container->read(kpiRewardRepositoryProvider);
        // Queued after the change of account, so the read below gets a prepared answer. Its
        // content does not matter, as the result is dropped and the test looks at the request
        // alone.
        g.backend.queue("GET", api(QStringLiteral("/kpi/rewards/rules")), Response::json(json::object{{"ok", true}}));
        waitForTask(kpi.rules());
        // Guards the loop below, which would pass without checking anything if the list were
        // empty.
        QVERIFY(!g.backend.requests().isEmpty());
        for (const RecordedRequest &request : g.backend.requests()) {
            // Calls under /auth/ are left out of the token check. Every other request since
            // clearRequests(), user 8's capabilities read included, must carry user 8's token.
            if (request.path.startsWith(api(QStringLiteral("/auth/"))))
                continue;
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-8-t1"));
        }
    }

    // The old user's capabilities arrive after the change: they are dropped, never shown.
    void lateCapabilitiesOfTheOldUserAreDropped()
    {
        GraphFixture g;
        auto keep = g.container->listen(verifiedCapabilitiesProvider, [](const auto &) {});
        // Held before signing in, so that user 7's capabilities request is caught and stays
        // unanswered while the account changes.
        auto held = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        g.signIn({.id = QStringLiteral("7")});
        // The request must have reached the backend before the route gets its new handler below.
        // Otherwise user 7's read could be answered at once and nothing would arrive late.
        QVERIFY(held->waitForRequest());

        g.backend.on("GET", api(QStringLiteral("/users/me/capabilities")), capabilitiesFor);
        g.signIn({.id = QStringLiteral("8")});
        QVERIFY(pumpUntil([&] { return g.container->read(verifiedCapabilitiesProvider).has_value(); }));
        // The late answer differs from user 8's in two ways: its role code, and view_workspace,
        // which capabilitiesFor does not send. A leak of either the whole answer or the single
        // grant is therefore seen.
        held->respond(Response::json(json::object{{"role_code", "user7"}, {"view_workspace", true},
                                                  {"read_scope", "workspace"}}));
        QVERIFY(pumpUntil([&] { return !held->isHeld(); }));
        // The response has left the backend, but the graph may not have handled it yet. Without
        // these extra turns the checks below could pass simply by being too early.
        pumpEvents(10);
        QCOMPARE(g.container->read(verifiedCapabilitiesProvider)->roleCode, std::optional<QString>(u"user8"_qs));
        QVERIFY(!g.container->read(verifiedCapabilitiesProvider)->viewWorkspace);
    }

    // A request the old client had in flight is refused when its answer arrives.
    void lateAnswerToTheOldClientIsRefused()
    {
        GraphFixture g;
        g.answerCapabilities(json::object{});
        g.signIn({.id = QStringLiteral("7")});
        // The test's own pointer to user 7's client, so it can still be used after the graph has
        // moved on to user 8.
        const auto oldClient = g.container->read(apiClientProvider);
        auto held = g.backend.hold("GET", api(QStringLiteral("/conversations")));
        auto pending = oldClient->get(QStringLiteral("/conversations"));
        // The request has to be under way before the account changes. Otherwise the test would
        // show a request refused before sending, not an answer refused on arrival.
        QVERIFY(held->waitForRequest());
        g.signIn({.id = QStringLiteral("8")});
        // A plain list with no error status, so the ApiFailure expected below comes from the
        // change of account and not from the content of the answer.
        held->respond(Response::json(json::object{{"data", json::array{}}}));
        bool refused = false;
        try {
            waitForTask(std::move(pending));
        } catch (const ApiFailure &) {
            refused = true;
        }
        QVERIFY(refused);
    }

    void withoutSessionTheCapabilitiesAreEmptyWithoutARequest()
    {
        GraphFixture g;
        g.restored();
        const MobileCapabilities capabilities = waitForData(*g.container, mobileCapabilitiesProvider);
        QCOMPARE(capabilities, MobileCapabilities());
        QVERIFY(!capabilities.viewInbox.has_value());
        QVERIFY(!capabilities.viewInternalRoom.has_value());
        // An optional holding empty capabilities, not an empty optional. Being signed out is a
        // known state with no grants, whereas a failed read gives std::nullopt, as
        // failedCapabilitiesAreUnknown shows.
        QCOMPARE(g.container->read(verifiedCapabilitiesProvider), std::optional<MobileCapabilities>(MobileCapabilities()));
        QVERIFY(g.backend.requestsTo(api(QStringLiteral("/users/me/capabilities"))).isEmpty());
    }

    void nestedRoleCodeWins()
    {
        GraphFixture g;
        // The two role codes disagree on purpose: "employee" directly in data, "branch_director"
        // in the nested capabilities object. The expected "branch_director" can only come from the
        // inner one.
        g.answerCapabilities(json::object{
            {"ok", true},
            {"data", json::object{{"role_code", "employee"},
                                  {"capabilities", json::object{{"role_code", "branch_director"}}}}}});
        g.signIn({.id = QStringLiteral("7")});
        const MobileCapabilities capabilities = waitForData(*g.container, mobileCapabilitiesProvider);
        QCOMPARE(capabilities.roleCode, std::optional<QString>(u"branch_director"_qs));
        const auto requests = g.backend.requestsTo(api(QStringLiteral("/users/me/capabilities")));
        // Several providers depend on the capabilities, yet signing in and reading them must cost
        // a single request.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization"), QByteArray("Bearer access-7-t1"));
    }

    // A failed capabilities read does not sign out; the verified capabilities stay unknown.
    void failedCapabilitiesAreUnknown()
    {
        GraphFixture g;
        g.backend.on("GET", api(QStringLiteral("/users/me/capabilities")), Response::json(json::object{}, 500));
        g.signIn({.id = QStringLiteral("7")});
        // waitForSettled also ends on an error, which is the outcome wanted here.
        QVERIFY(waitForSettled(*g.container, mobileCapabilitiesProvider).hasError());
        QCOMPARE(g.container->read(verifiedCapabilitiesProvider), std::nullopt);
        QVERIFY(sessionOf(g.container->read(authControllerProvider)));
    }

    // The zoviri backend reports a moved workspace: the session ends, then the handler runs.
    void movedWorkspaceEndsTheSessionThenCallsTheHandler()
    {
        // The counter is shared with the handler, which captures the pointer by value, so it stays
        // valid for as long as a copy of the handler exists.
        auto handled = std::make_shared<int>(0);
        std::function<void()> handler = [handled] { ++*handled; };
        GraphFixture g({rt::overrideWithValue(workspaceMovedHandlerProvider, handler)}, BackendProfile::zoviri);
        g.signIn({.id = QStringLiteral("7")});
        g.backend.queue("GET", api(QStringLiteral("/conversations")),
                        Response::json(json::object{{"code", "WORKSPACE_MOVED"}}, 409));
        try {
            // Whether this call throws is not what is tested, so an ApiFailure is swallowed. What
            // counts is the effect on the session and on the handler.
            waitForTask(g.container->read(apiClientProvider)->get(QStringLiteral("/conversations")));
        } catch (const ApiFailure &) {
        }
        QVERIFY(pumpUntil([&] { return *handled == 1; }));
        // Checked with no further waiting once the handler has run, so the session must already be
        // gone by then.
        QVERIFY(!sessionOf(g.container->read(authControllerProvider)));
        QCOMPARE(g.container->read(activePrincipalProvider), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ChangeOfAccountTest)
#include "change_of_account_test.moc"
