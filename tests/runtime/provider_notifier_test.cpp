// Notifier providers, synchronous and asynchronous, and objects rebuilt when their owner changes.

#include "runtime/provider.h"
#include "runtime/shared.h"
#include "support/provider_test_support.h"
#include "support/wait_for_task.h"

#include <QTest>

#include <optional>

namespace rt = vudar::rt;
using vudar::testing::makeTestContainer;
using vudar::testing::pumpEvents;
using vudar::testing::waitForTask;

namespace {

class Principal : public rt::ProviderNotifier<QString> {
public:
    // Setting the state is what makes dependents such as leadNavigationProvider and clientProvider
    // rebuild.
    void bind(QString principal) { setState(std::move(principal)); }

protected:
    QString build(rt::Ref &) override { return QStringLiteral("alice"); }
};
const rt::NotifierProvider<Principal> principalProvider;

// A pending request to open a lead; any change of principal drops it.
class LeadNavigation : public rt::ProviderNotifier<std::optional<QString>> {
public:
    // Surrounding blanks are dropped, and an id with nothing left clears the request: "  42 "
    // stores "42", while "   " stores nullopt.
    void open(const QString &id)
    {
        const auto trimmed = id.trimmed();
        setState(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    }
    std::optional<QString> take()
    {
        // The id is copied out before the state is cleared, so a request is handed over once; a
        // second take returns nullopt.
        auto id = state();
        setState(std::nullopt);
        return id;
    }

protected:
    std::optional<QString> build(rt::Ref &ref) override
    {
        // The watched value is not used. The call is there for the dependency alone: without it a
        // change of principal would not rerun this build, and the pending id would stay.
        ref.watch(principalProvider);
        return std::nullopt;
    }
};
const rt::NotifierProvider<LeadNavigation> leadNavigationProvider;

// An object of one principal, disposed when the principal changes.
struct Client {
    QString principal;
    bool disposed = false;
};
const rt::Provider<std::shared_ptr<Client>> clientProvider{[](rt::Ref &ref) {
    auto client = std::make_shared<Client>(Client{ref.watch(principalProvider)});
    // The callback holds its own shared pointer, so the flag can still be written if the provider
    // has already let go of the client.
    ref.onDispose([client] { client->disposed = true; });
    return client;
}};

// A per-key notifier.
class Draft : public rt::ProviderNotifier<QString> {
public:
    explicit Draft(QString id) : m_id(std::move(id)) {}
    void edit(QString text) { setState(std::move(text)); }

protected:
    QString build(rt::Ref &) override { return QStringLiteral("draft of ") + m_id; }

private:
    QString m_id;
};
// The factory passes the family key to the constructor, as build receives only a Ref and needs
// m_id to form its first text.
const auto draftProvider =
    rt::NotifierProvider<Draft>::family<QString>([](QString id) { return std::make_shared<Draft>(id); }).autoDispose();

// The session controller's shape: restored by an asynchronous build, then driven by methods.
class SessionUnavailable : public rt::Exception {
public:
    SessionUnavailable() : Exception(QStringLiteral("Chưa thể khôi phục phiên bảo mật.")) {}
};

// One completer for each run of SessionController::build, in order, so index 0 is the first
// restore and index 1 the one after a retry. The copies stored here share their outcome with the
// coroutine's local one, which is how a test answers a waiting coroutine. g_signIns does the same
// for each signIn call.
std::vector<rt::Completer<std::optional<QString>>> g_restores;
std::vector<rt::Completer<bool>> g_signIns;

class SessionController : public rt::AsyncProviderNotifier<std::optional<QString>> {
public:
    // Resolves with whether the sign-in went through; false when the controller was detached.
    QCoro::Task<bool> signIn(QString user)
    {
        // Keeps the controller alive across the co_await, even if its container and all other
        // owners are gone by the time the answer comes.
        auto self = shared_from_this();
        setData(std::nullopt); // the sign-in screen stays while the request runs
        rt::Completer<bool> answer;
        g_signIns.push_back(answer);
        const bool accepted = co_await answer.shared();
        // The container may have been destroyed during the wait. The state is then left alone and
        // the result is false, even if the answer was true.
        if (!attached())
            co_return false;
        if (accepted)
            setData(user);
        else
            setState(rt::AsyncValue<std::optional<QString>>::error(rt::StateError(QStringLiteral("Sai mật khẩu"))));
        co_return accepted;
    }
    // Runs build again, which adds a fresh completer to g_restores.
    void retry() { invalidateSelf(); }

protected:
    // A restore that fails with StateError is turned into SessionUnavailable, so listeners see one
    // error type whatever the cause's text. Other exceptions pass through unchanged.
    QCoro::Task<std::optional<QString>> build(rt::Ref ref) override
    {
        rt::Completer<std::optional<QString>> restore;
        g_restores.push_back(restore);
        try {
            co_return co_await restore.shared();
        } catch (const rt::StateError &) {
        }
        // With the provider gone there is nobody to report to, so the coroutine ends quietly with
        // nullopt. Restores still pending when cleanup answers them take this path once their
        // container is destroyed.
        if (ref.mounted())
            throw SessionUnavailable();
        co_return std::nullopt;
    }
};
const rt::AsyncNotifierProvider<SessionController> sessionProvider;

QString describe(const rt::AsyncValue<std::optional<QString>> &v)
{
    // Loading is tested first, so a state that also carried an earlier value or error would still
    // read "loading". The value comes last because it is meaningful only when neither of the
    // others applies.
    if (v.isLoading())
        return QStringLiteral("loading");
    if (v.hasError())
        return QStringLiteral("error: ") + v.errorMessage();
    return v.value() ? QStringLiteral("signed in as ") + *v.value() : QStringLiteral("signed out");
}

} // namespace

class ProviderNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        g_restores.clear();
        g_signIns.clear();
    }
    // Nothing is left waiting when a test ends: what it left pending is answered, and the
    // coroutines that waited for it finish before the next test.
    void cleanup()
    {
        // Both loops also pass over completers the test has already answered, so they rely on a
        // second completion being tolerated.
        for (const auto &restore : g_restores)
            restore.completeError(rt::StateError(QStringLiteral("The test is over")));
        for (const auto &answer : g_signIns)
            answer.complete(false);
        // The waiting coroutines resume here, while the lists they were answered from still exist;
        // init clears those before the next test.
        pumpEvents();
    }

    void notifierStateChangesReachListeners()
    {
        auto c = makeTestContainer();
        QStringList seen;
        // Two checks are needed on previous: whether there was an earlier state at all, and
        // whether that state held an id. Either one missing prints "-", so opening 42 from an
        // empty state gives "->42".
        auto sub = c.listen(leadNavigationProvider, [&](const auto &previous, const std::optional<QString> &next) {
            seen << (previous && *previous ? **previous : QStringLiteral("-")) + QLatin1Char('>') + next.value_or("-");
        });
        auto navigation = c.read(leadNavigationProvider.notifier());
        navigation->open(QStringLiteral("  42 "));
        navigation->open(QStringLiteral("42")); // same state: nobody hears of it
        QCOMPARE(navigation->take(), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(navigation->take(), std::nullopt);
        navigation->open(QStringLiteral("   "));
        // Five calls but two entries: the repeated open, the second take and the blank open each
        // set the state it already had.
        QCOMPARE(seen, (QStringList{QStringLiteral("->42"), QStringLiteral("42>-")}));
    }

    void ownerChangeClearsNotifierAndRebuildsKeptObjects()
    {
        auto c = makeTestContainer();
        auto keepNavigation = c.listen(leadNavigationProvider, [](const auto &) {});
        auto keepClient = c.listen(clientProvider, [](const auto &) {});
        auto navigation = c.read(leadNavigationProvider.notifier());
        navigation->open(QStringLiteral("42"));
        // Holding the old client allows both the pointer comparison and the look at its disposed
        // flag after the rebuild.
        const auto oldClient = c.read(clientProvider);

        c.read(principalProvider.notifier())->bind(QStringLiteral("bob"));
        pumpEvents();

        QCOMPARE(c.read(leadNavigationProvider), std::nullopt);
        QCOMPARE(c.read(leadNavigationProvider.notifier()), navigation); // the same notifier, rebuilt
        QVERIFY(navigation->attached());
        const auto newClient = c.read(clientProvider);
        QVERIFY(newClient != oldClient);
        QCOMPARE(newClient->principal, QStringLiteral("bob"));
        QVERIFY(oldClient->disposed);
        QVERIFY(!newClient->disposed);
    }

    void notifierFamilyHasOneNotifierPerKey()
    {
        auto c = makeTestContainer();
        auto keep = c.listen(draftProvider(QStringLiteral("a")), [](const QString &) {});
        c.read(draftProvider(QStringLiteral("a")).notifier())->edit(QStringLiteral("xin chào"));
        QCOMPARE(c.read(draftProvider(QStringLiteral("a"))), QStringLiteral("xin chào"));
        // The edit of "a" does not reach "b", which shows the text from its own build.
        QCOMPARE(c.read(draftProvider(QStringLiteral("b"))), QStringLiteral("draft of b"));
        QCOMPARE(c.read(draftProvider(QStringLiteral("a")).notifier()), c.read(draftProvider(QStringLiteral("a")).notifier()));
    }

    void asyncNotifierRestoresThenFollowsItsMethods()
    {
        auto c = makeTestContainer();
        QStringList seen;
        // With fireImmediately the listener also gets the current state, which is why the list
        // starts with "loading".
        auto sub = c.listen(sessionProvider, [&](const auto &v) { seen << describe(v); }, {.fireImmediately = true});
        g_restores[0].complete(QStringLiteral("alice"));
        pumpEvents();

        auto controller = c.read(sessionProvider.notifier());
        auto signIn = controller->signIn(QStringLiteral("bob"));
        // This has to follow the signIn call, which is what adds the completer; the coroutine runs
        // up to its co_await before returning here.
        g_signIns[0].complete(true);
        QVERIFY(waitForTask(std::move(signIn)));

        auto failed = controller->signIn(QStringLiteral("bob"));
        g_signIns[1].complete(false);
        QVERIFY(!waitForTask(std::move(failed)));
        // Each sign-in leaves two entries: "signed out" from the setData before the wait, then its
        // outcome.
        QCOMPARE(seen, (QStringList{QStringLiteral("loading"), QStringLiteral("signed in as alice"),
                                    QStringLiteral("signed out"), QStringLiteral("signed in as bob"),
                                    QStringLiteral("signed out"), QStringLiteral("error: Sai mật khẩu")}));
    }

    void stateSetWhileTheBuildRunsWins()
    {
        auto c = makeTestContainer();
        auto sub = c.listen(sessionProvider, [](const auto &) {});
        auto signIn = c.read(sessionProvider.notifier())->signIn(QStringLiteral("bob"));
        g_signIns[0].complete(true);
        QVERIFY(waitForTask(std::move(signIn)));
        // The first build is still waiting for this answer. Its result must not overwrite the
        // state that signIn has set in the meantime.
        g_restores[0].complete(QStringLiteral("alice")); // the restore finishes late
        pumpEvents();
        QCOMPARE(describe(c.read(sessionProvider)), QStringLiteral("signed in as bob"));
    }

    void failedRestoreStaysUntilRetried()
    {
        auto c = makeTestContainer();
        auto sub = c.listen(sessionProvider, [](const auto &) {});
        g_restores[0].completeError(rt::StateError(QStringLiteral("keyring locked")));
        pumpEvents(5);
        auto state = c.read(sessionProvider);
        QVERIFY(state.errorIs<SessionUnavailable>());
        // Still a single restore: a failed build is not run again by itself.
        QCOMPARE(g_restores.size(), 1u);

        c.read(sessionProvider.notifier())->retry();
        pumpEvents();
        QCOMPARE(describe(c.read(sessionProvider)), QStringLiteral("loading"));
        // The second completer exists only once the rebuild that retry asked for has run, hence
        // the pumpEvents and read before it.
        g_restores[1].complete(std::nullopt);
        QCOMPARE(waitForTask(c.read(sessionProvider.notifier())->future()), std::nullopt);
        QCOMPARE(describe(c.read(sessionProvider)), QStringLiteral("signed out"));
    }

    void detachedNotifierStopsAfterItsWait()
    {
        // The controller and the task are declared outside the inner scope so that both outlive
        // the container, which is destroyed while signIn is still waiting.
        std::shared_ptr<SessionController> controller;
        std::optional<QCoro::Task<bool>> signIn;
        {
            auto c = makeTestContainer();
            controller = c.read(sessionProvider.notifier());
            signIn.emplace(controller->signIn(QStringLiteral("bob")));
        }
        QVERIFY(!controller->attached());
        g_signIns[0].complete(true);
        // The request was accepted, yet the task yields false because the controller was detached
        // before it resumed.
        QVERIFY(!waitForTask(std::move(*signIn)));
        QVERIFY_THROWS_EXCEPTION(rt::StateError, controller->state());
    }
};

QTEST_GUILESS_MAIN(ProviderNotifierTest)
#include "provider_notifier_test.moc"
