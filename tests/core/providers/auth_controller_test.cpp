// The authentication controller over the real provider graph, the fake backend and in-memory
// secure storage: restore, both sign-ins, the single-flight sign-out, expiry and access changes.

#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/storage/secure_token_store.h"
#include "core/providers/graph_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// The marker text makes a failed comparison say that the state held no error, instead of showing
// an empty string.
QString messageOf(const rt::AsyncValue<AuthSessionPtr> &state)
{
    return state.hasError() ? state.errorMessage() : QStringLiteral("<no error>");
}

// Empty when nobody is signed in. Tests check it next to the controller's state because the two
// have to change together.
std::optional<QString> principalOf(GraphFixture &g)
{
    return g.container->read(activePrincipalProvider);
}

} // namespace

// Every test builds its own GraphFixture, so no session, client or database passes from one to the
// next. A test prepares storage and backend, runs a controller task to its end with waitForTask
// and then reads the providers. queue() prepares an answer in advance; hold() keeps a request open
// until respond(), so the state in between can be examined.
class AuthControllerTest : public QObject {
    Q_OBJECT

private slots:
    void productionLimits()
    {
        // Pins the default values, in milliseconds. restore limits the start-up read, step a
        // single stage of the clean-up.
        const AuthControllerLimits limits;
        QCOMPARE(limits.restore, std::chrono::milliseconds(8000));
        QCOMPARE(limits.step, std::chrono::milliseconds(6000));
    }

    void restoreBindsTheStoredSession()
    {
        GraphFixture g;
        // Stored before the first read of the controller, because that read starts the restore.
        const AuthSessionPtr stored = g.storeSession({.id = QStringLiteral("7")});
        const auto state = g.restored();
        QVERIFY(state.hasData());
        QVERIFY(state.value());
        QCOMPARE(state.value()->user().id, QStringLiteral("7"));
        // The principal's last part is the user id, so another user gives another namespace.
        QCOMPARE(principalOf(g), std::optional<QString>(QStringLiteral("erp-vxrp|1|7")));
    }

    void restoreWithoutSessionIsSignedOut()
    {
        GraphFixture g;
        const auto state = g.restored();
        // Signed out is a value holding a null session, not an error. Callers have to check both
        // hasData and the pointer.
        QVERIFY(state.hasData());
        QVERIFY(!state.value());
        QCOMPARE(principalOf(g), std::nullopt);
    }

    // Storage that does not answer in time is not "signed out": the session may still be there.
    void restoreThatTakesTooLongIsStorageUnavailable()
    {
        GraphFixture g;
        g.storeSession({.id = QStringLiteral("7")});
        // Stalled after the session was written, so there is an entry that the restore cannot
        // reach in time.
        g.storage->setStalled(true);
        const auto state = g.restored();
        QVERIFY(state.errorIs<SessionStorageUnavailable>());
        QCOMPARE(messageOf(state),
                 QStringLiteral("Chưa thể khôi phục phiên bảo mật. Dữ liệu vẫn được giữ; hãy mở khóa thiết bị và thử lại."));
        QCOMPARE(principalOf(g), std::nullopt);

        // The recovery screen's retry invalidates the provider, which restores again.
        g.storage->setStalled(false);
        // Calls still waiting from the first restore are let go before the second one starts.
        g.storage->releaseAll();
        // Drops the held error; the next read then runs the restore from the beginning.
        g.container->invalidate(authControllerProvider);
        const auto again = g.restored();
        QVERIFY(again.hasData());
        QVERIFY(again.value());
        QCOMPARE(principalOf(g), std::optional<QString>(QStringLiteral("erp-vxrp|1|7")));
    }

    void lockedStorageIsStorageUnavailable()
    {
        GraphFixture g;
        // Nothing is stored here. With readable storage that would mean signed out, but a locked
        // one cannot tell, so the result has to be an error.
        g.storage->setLocked(true);
        QVERIFY(g.restored().errorIs<SessionStorageUnavailable>());
        g.storage->setLocked(false);
    }

    // A stored session without a stable principal fails at binding, with the binding's failure.
    void restoredSessionWithoutStablePrincipalIsAnError()
    {
        GraphFixture g;
        // A stored entry as the store writes it, with a user id the namespace refuses.
        g.storeSession({.id = QStringLiteral("7")});
        // The store keeps its entry under a key derived for the profile, so the test asks the
        // store for it instead of using sessionKey directly.
        const QString key = g.store.profileKey(SecureTokenStore::sessionKey);
        json::value stored = json::parse(g.storage->value(key)->toStdString());
        // "07" is the same number as "7" but another string. Accepting both would give one user
        // two namespaces.
        stored.as_object()["user"].as_object()["id"] = "07";
        g.storage->setValue(key, QString::fromStdString(json::serialize(stored)));
        const auto state = g.restored();
        QVERIFY(state.hasError());
        // The entry was read without trouble, so this must not be reported as a storage problem
        // that a retry could solve.
        QVERIFY(!state.errorIs<SessionStorageUnavailable>());
        QCOMPARE(messageOf(state), QStringLiteral("A stable authenticated principal is required."));
    }

    void passwordSignInKeepsNoSessionWhileTheRequestRuns()
    {
        GraphFixture g;
        // The restore has to finish first; otherwise its loading state could be mistaken for that
        // of the sign-in.
        g.restored();
        auto held = g.backend.hold("POST", api(QStringLiteral("/auth/login")));
        auto task = g.auth()->signInWithPassword(QStringLiteral("chi"), QString(), QStringLiteral("pw"));
        // Reading the state before the request has reached the backend would prove nothing about
        // the time it is under way.
        QVERIFY(held->waitForRequest());
        const auto during = g.container->read(authControllerProvider);
        // The running sign-in shows in its task and not in the state: the controller keeps the
        // signed-out value instead of going to loading.
        QVERIFY(!during.isLoading());
        QVERIFY(during.hasData());
        QVERIFY(!during.value());

        held->respond(Response::json(sessionAnswer({.id = QStringLiteral("7")})));
        // The result tells whether a second factor is needed. False alone does not mean success,
        // as a refused answer gives false too; the state has to be read as well.
        QCOMPARE(waitForTask(std::move(task)), false);
        const auto after = g.container->read(authControllerProvider);
        QVERIFY(after.hasData());
        QCOMPARE(after.value()->user().id, QStringLiteral("7"));
        QCOMPARE(principalOf(g), std::optional<QString>(QStringLiteral("erp-vxrp|1|7")));
    }

    void passwordSignInThatNeedsASecondFactor()
    {
        GraphFixture g;
        g.restored();
        g.backend.queue("POST", api(QStringLiteral("/auth/login")), Response::json(json::object{{"mfa_required", true}}));
        // True asks for the second factor. Until that is given the state stays signed out, without
        // an error.
        QCOMPARE(waitForTask(g.auth()->signInWithPassword(QStringLiteral("chi"), QString(), QStringLiteral("pw"))), true);
        const auto state = g.container->read(authControllerProvider);
        QVERIFY(state.hasData());
        QVERIFY(!state.value());
        QCOMPARE(principalOf(g), std::nullopt);
    }

    // An answer of the wrong shape is refused: nothing is stored and no principal is bound.
    void signInAnswerOfTheWrongShape()
    {
        GraphFixture g;
        g.restored();
        // There is a token, but the user is an array where an object belongs. The token alone must
        // not be enough for a session.
        g.backend.queue("POST", api(QStringLiteral("/auth/login")),
                        Response::json(json::object{{"access_token", "a"}, {"user", json::array{}}}));
        // The failure does not come out of the task as an exception; it is held in the
        // controller's state.
        QCOMPARE(waitForTask(g.auth()->signInWithPassword(QStringLiteral("chi"), QString(), QStringLiteral("pw"))), false);
        const auto state = g.container->read(authControllerProvider);
        QCOMPARE(messageOf(state), QStringLiteral("Máy chủ chưa cấp phiên đăng nhập hợp lệ."));
        QCOMPARE(principalOf(g), std::nullopt);
        QVERIFY(!waitForTask(g.store.readSession()));
    }

    void failedBrowserCompletionHoldsTheFailure()
    {
        GraphFixture g;
        g.restored();
        // The address carries a code and a state, but no browser sign-in was begun in this test,
        // so there is nothing they could belong to.
        const bool done = waitForTask(g.auth()->completeLogin(QUrl(QStringLiteral("zovirileads://auth?code=c&state=s"))));
        QCOMPARE(done, false);
        QCOMPARE(messageOf(g.container->read(authControllerProvider)),
                 QStringLiteral("Phiên đăng nhập đã hết hạn hoặc không hợp lệ."));
    }

    void signOutIsSingleFlight()
    {
        GraphFixture g;
        g.signIn({.id = QStringLiteral("7")});
        // Kept from before the sign-out, as reading the provider afterwards gives a different
        // client.
        const auto clientBefore = g.container->read(apiClientProvider);
        // Holding the answer keeps the first sign-out running while the second call is made. With
        // a queued answer the first might already be over.
        auto held = g.backend.hold("POST", api(QStringLiteral("/auth/logout")));
        auto first = g.auth()->logout();
        auto second = g.auth()->logout();
        QVERIFY(held->waitForRequest());
        QVERIFY(g.auth()->isSigningOut());
        held->respond(Response::json(json::object{{"ok", true}}));
        waitForTask(std::move(first));
        // Both tasks finish, so the second caller waits for the shared sign-out and is not left
        // hanging.
        waitForTask(std::move(second));
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/auth/logout"))).size(), 1);

        const auto state = g.container->read(authControllerProvider);
        QVERIFY(state.hasData());
        QVERIFY(!state.value());
        QCOMPARE(principalOf(g), std::nullopt);
        // The signed-out client replaced the old one, which sends nothing any more.
        QVERIFY(clientBefore->isDisposed());
        QVERIFY(g.container->read(apiClientProvider) != clientBefore);

        // Sharing lasts as long as the sign-out runs. A later call starts afresh and sends its own
        // request, even though no session is left, which makes the count two.
        g.backend.queue("POST", api(QStringLiteral("/auth/logout")), Response::json(json::object{{"ok", true}}));
        waitForTask(g.auth()->logout());
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/auth/logout"))).size(), 2);
    }

    // The clean-up runs in its fixed order: the realtime connection goes before the server is
    // told, and the local database closes after that.
    void signOutCleansUpInOrder()
    {
        GraphFixture g;
        // The answers for capabilities and realtime are in place before the sign-in, so they are
        // ready whenever the graph asks for them.
        g.answerCapabilities(json::object{{"view_inbox", true}});
        g.answerRealtime();
        g.signIn({.id = QStringLiteral("7")});
        // The returned subscription is kept in a variable so that the provider has a listener for
        // the whole test.
        auto listening = g.container->listen(realtimeEventsProvider, [](const auto &) {});
        QVERIFY(g.backend.waitForWebSockets(1));
        vudar::testing::FakeSocket *socket = g.backend.lastWebSocket();
        // The client speaks first on a new socket. The ready message is sent after its first text,
        // and the connection counts as live once that has been handled.
        QVERIFY(socket->waitForTexts(1));
        socket->sendReady(0);
        QVERIFY(pumpUntil([&] { return g.container->read(realtimeClientProvider)->hasLiveInboxConnection(); }));
        const auto database = g.container->read(localDatabaseProvider);
        // Gives the later reads something to find: the draft coming back shows that the database
        // is open.
        waitForTask(database->saveDraft(QStringLiteral("c1"), QStringLiteral("nháp")));

        QStringList order;
        QObject::connect(socket, &vudar::testing::FakeSocket::disconnected, &g.backend,
                         [&order] { order << QStringLiteral("socket closed"); });
        auto held = g.backend.hold("POST", api(QStringLiteral("/auth/logout")));
        auto signingOut = g.auth()->logout();
        QVERIFY(held->waitForRequest());
        // The server's answer is still held back at this point, so the socket has to close without
        // waiting for it.
        QVERIFY(pumpUntil([&] { return !order.isEmpty(); }));
        order << QStringLiteral("server told");
        // The database is still open while the server is being told.
        QCOMPARE(waitForTask(database->readDraft(QStringLiteral("c1"))), QStringLiteral("nháp"));
        held->respond(Response::json(json::object{{"ok", true}}));
        waitForTask(std::move(signingOut));
        QCOMPARE(order, (QStringList{QStringLiteral("socket closed"), QStringLiteral("server told")}));
        // The database object is still referenced here, so it is not destroyed but closed: a read
        // then throws StateError. Another kind of exception would leave the test and fail it.
        bool closed = false;
        try {
            waitForTask(database->readDraft(QStringLiteral("c1")));
        } catch (const rt::StateError &) {
            closed = true;
        }
        QVERIFY(closed);
    }

    // The server's verdict never blocks signing out.
    void signOutWhenTheServerFails()
    {
        GraphFixture g;
        g.signIn({.id = QStringLiteral("7")});
        // The session must be gone from the state and from secure storage alike; left in storage,
        // it would come back with the next restore.
        g.backend.queue("POST", api(QStringLiteral("/auth/logout")), Response::json(json::object{}, 500));
        waitForTask(g.auth()->logout());
        QVERIFY(!sessionOf(g.container->read(authControllerProvider)));
        QVERIFY(!waitForTask(g.store.readSession()));
    }

    // A server that takes the sign-out and never answers holds it up for one step's time, not
    // for the whole receive limit: the session goes all the same.
    void signOutWhenTheServerNeverAnswers()
    {
        GraphFixture g;
        g.signIn({.id = QStringLiteral("7")});
        auto held = g.backend.hold("POST", api(QStringLiteral("/auth/logout")));
        auto signingOut = g.auth()->logout();
        QVERIFY(held->waitForRequest());
        // The request is not answered at all, so the step limit has to end the wait. Ten seconds
        // is above the default step of six and leaves room for the rest of the clean-up.
        waitForTask(std::move(signingOut), std::chrono::seconds(10));
        QVERIFY(!sessionOf(g.container->read(authControllerProvider)));
        QVERIFY(!waitForTask(g.store.readSession()));
    }

    void expirySignalWhileASessionIsStoredChangesNothing()
    {
        GraphFixture g;
        const AuthSessionPtr session = g.signIn({.id = QStringLiteral("7")});
        const auto client = g.container->read(apiClientProvider);
        const auto database = g.container->read(localDatabaseProvider);
        // The signal is checked against secure storage. As a session is still stored there, the
        // signal is taken as out of date.
        waitForTask(g.auth()->expireSession());
        // Lets queued provider updates run, so that a late rebuild would show in the comparisons
        // below.
        pumpEvents();
        // Compares the pointers: the very same session object has to remain, not an equal one.
        QCOMPARE(sessionOf(g.container->read(authControllerProvider)), session);
        QCOMPARE(g.container->read(apiClientProvider), client);
        QCOMPARE(g.container->read(localDatabaseProvider), database);
        QVERIFY(!client->isDisposed());
    }

    void expiryEndsTheSession()
    {
        GraphFixture g;
        g.signIn({.id = QStringLiteral("7")});
        const auto client = g.container->read(apiClientProvider);
        // Empties the storage behind the controller's back: the stored session is read and
        // replaced with null, while the state still holds it. That is the situation in which an
        // expiry signal counts.
        waitForTask(g.store.replaceSessionIfCurrent(waitForTask(g.store.readSession()), nullptr));
        waitForTask(g.auth()->expireSession());
        QVERIFY(!g.auth()->isExpiring());
        // An expired session ends as plain signed out, not as an error.
        QVERIFY(g.container->read(authControllerProvider).hasData());
        QVERIFY(!sessionOf(g.container->read(authControllerProvider)));
        QCOMPARE(principalOf(g), std::nullopt);
        QVERIFY(client->isDisposed());
    }

    // A refresh rejected by the server: the signed-in client reports it and the session ends.
    void rejectedRefreshExpiresTheSession()
    {
        GraphFixture g;
        g.signIn({.id = QStringLiteral("7")});
        // The 401 makes the client try a refresh, and the invalid_grant answer to that refresh is
        // what ends the session. Both answers have to be queued before the call.
        g.backend.queue("GET", api(QStringLiteral("/conversations")), Response::json(json::object{}, 401));
        g.backend.queue("POST", api(QStringLiteral("/auth/token")),
                        Response::json(json::object{{"code", "invalid_grant"}}, 400));
        const auto client = g.container->read(apiClientProvider);
        // Whether the call itself fails is not the point here, so its ApiFailure is swallowed.
        try {
            waitForTask(client->get(QStringLiteral("/conversations")));
        } catch (const ApiFailure &) {
        }
        // The expiry is not part of the awaited call, so the test pumps events until the principal
        // is gone and the controller has finished expiring.
        QVERIFY(pumpUntil([&] { return principalOf(g) == std::nullopt && !g.auth()->isExpiring(); }));
        QVERIFY(!sessionOf(g.container->read(authControllerProvider)));
    }

    // The last column tells whether the session object in the state is exchanged.
    void accessChanges_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("only the name") << "employee" << "employee" << "Chi Mai" << false;
        QTest::newRow("the role code") << "employee" << "manager" << "Nhân viên" << true;
    }

    // A refresh that changed only the name leaves the state; one that changed the role code
    // replaces the session, keeping the principal and everything built over it.
    void accessChanges()
    {
        QFETCH(QString, role);
        QFETCH(QString, roleCode);
        QFETCH(QString, name);
        QFETCH(bool, replaced);
        GraphFixture g;
        const AuthSessionPtr before =
            g.signIn({.id = QStringLiteral("7"), .role = QStringLiteral("employee"), .roleCode = QStringLiteral("employee")});
        const auto client = g.container->read(apiClientProvider);
        // Writes the newer session to storage without telling the controller, which is how a
        // refresh leaves things before adoptCommittedAccess is called.
        const AuthSessionPtr after =
            g.storeSession({.id = QStringLiteral("7"), .role = role, .roleCode = roleCode, .name = name});
        // Both sessions must belong to the same sign-in, or the change would be ignored as in
        // accessChangeForAnotherSignInIsIgnored.
        QCOMPARE(after->credentialGeneration(), before->credentialGeneration());

        waitForTask(g.auth()->adoptCommittedAccess({before->credentialGeneration(), before->principalNamespace()}));
        pumpEvents();
        const AuthSessionPtr now = sessionOf(g.container->read(authControllerProvider));
        QCOMPARE(now->user().companyRoleCode, replaced ? after->user().companyRoleCode : before->user().companyRoleCode);
        // Object identity is checked: with a changed name alone the state keeps the old object,
        // and so the old name.
        QCOMPARE(now == before, !replaced);
        // The client survives even when the session is replaced, so a new role does not cut off
        // requests the way a sign-out does.
        QCOMPARE(g.container->read(apiClientProvider), client);
        QCOMPARE(principalOf(g), std::optional<QString>(before->principalNamespace()));
    }

    void accessChangeForAnotherSignInIsIgnored()
    {
        GraphFixture g;
        const AuthSessionPtr before = g.signIn({.id = QStringLiteral("7")});
        // Storage does hold a changed role for the same user, so it is the foreign generation that
        // keeps it out of the state.
        g.storeSession({.id = QStringLiteral("7"), .roleCode = QStringLiteral("manager")});
        waitForTask(g.auth()->adoptCommittedAccess({QStringLiteral("another"), before->principalNamespace()}));
        QCOMPARE(sessionOf(g.container->read(authControllerProvider)), before);
    }
};

// The tasks, sockets and timers need an event loop, which the QCoreApplication made here provides
// without a display.
QTEST_GUILESS_MAIN(AuthControllerTest)
#include "auth_controller_test.moc"
