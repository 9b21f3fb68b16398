/*
 * Moves the authentication state between signed out, signed in and failed, and keeps the active
 * principal in step with it. Restoring and signing in go through bindPrincipal before the session
 * is published; sign-out and expiry tear down the running services first and then meet in
 * settleSignedOut, which takes whatever secure storage holds by then. Adopting a changed role
 * replaces the session alone. The public methods pass a shared pointer to static coroutines, which
 * keeps the controller alive over their waits; after a wait they check that it is still attached
 * before they touch its state.
 */
#include "core/providers/auth_controller.h"

#include "core/providers/active_principal.h"
#include "core/providers/push_service_provider.h"
#include "core/providers/session_providers.h"
#include "core/repositories/repository_providers.h"
#include "runtime/timeout.h"

#include <exception>

namespace vudar {

namespace {

// The provider's value when it has one already; nothing is built just to be torn down.
template <typename P>
auto existing(const rt::Ref &ref, const P &provider) -> decltype(ref.read(provider))
{
    // Asking first matters because a read would build the provider. The empty result is a null
    // pointer for the clients and services looked up here.
    if (!ref.container().exists(provider))
        return {};
    return ref.read(provider);
}

// Rebuilds the principal's REST client and database when they exist, so that their old values
// are disposed now rather than on their next read.
void renewPrincipalClients(const rt::Ref &ref)
{
    // The values are dropped on purpose: the read itself is what triggers the rebuild.
    existing(ref, apiClientProvider);
    existing(ref, localDatabaseProvider);
}

bool sessionIs(const AuthSessionPtr &session, const CommittedAccessChange &change)
{
    if (!session)
        return false;
    // A session whose namespace or generation cannot be worked out counts as not matching, rather
    // than failing the caller.
    try {
        return session->principalNamespace() == change.principal && session->credentialGeneration() == change.generation;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

std::shared_ptr<AuthController> AuthController::self()
{
    return std::static_pointer_cast<AuthController>(shared_from_this());
}

AuthControllerLimits AuthController::limits() const
{
    return ref().read(authControllerLimitsProvider);
}

QCoro::Task<AuthSessionPtr> AuthController::build(rt::Ref ref)
{
    const AuthRepository repository = ref.read(authRepositoryProvider);
    const auto limit = ref.read(authControllerLimitsProvider).restore;
    AuthSessionPtr session;
    bool unavailable = false;
    try {
        session = co_await rt::withTimeout(repository.restore(), limit);
    } catch (...) {
        // A timeout and a storage error end the same way, so the screens see one kind of failure.
        unavailable = true;
    }
    // Whatever went wrong, the stored session stays where it is: it is not "signed out".
    if (unavailable)
        throw SessionStorageUnavailable();
    if (!ref.mounted())
        co_return session; // superseded: this result is dropped
    // Bound before the session is returned, so the principal is in place when the state turns to
    // data. An exception from the binding becomes the failure of the build.
    bindPrincipal(session);
    co_return session;
}

void AuthController::bindPrincipal(const AuthSessionPtr &session)
{
    const rt::Ref r = ref();
    const auto principal = r.read(activePrincipalProvider.notifier());
    // Remembered before the binding overwrites it. Signing in again as the same principal compares
    // equal and leaves the REST client and database as they are.
    const std::optional<QString> before = principal->state();
    principal->bind(session);
    if (principal->state() != before)
        renewPrincipalClients(r);
}

void AuthController::settleSignedOut(const AuthSessionPtr &stored)
{
    const rt::Ref r = ref();
    std::exception_ptr failure;
    try {
        // Binding throws for a session with unusable ids. The failure is held back so that the
        // clients below are still renewed, and it becomes the state instead of the session.
        r.read(activePrincipalProvider.notifier())->bind(stored);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        setError(failure);
    else
        setData(stored);
    // Invalidated explicitly because the principal may be unchanged, in which case nothing else
    // would mark the two as outdated. The renewal must come after this, or it would just read the
    // old values.
    r.invalidate(localDatabaseProvider);
    r.invalidate(apiClientProvider);
    renewPrincipalClients(r);
}

QCoro::Task<bool> AuthController::signInWithPassword(QString identifier, QString mfaCode, QString password)
{
    return signInNow(self(), std::move(identifier), std::move(mfaCode), std::move(password));
}

QCoro::Task<bool> AuthController::signInNow(std::shared_ptr<AuthController> self, QString identifier, QString mfaCode,
                                            QString password)
{
    if (!self->attached())
        co_return false;
    const AuthRepository repository = self->ref().read(authRepositoryProvider);
    // Not loading: the sign-in screen stays in place while the request runs.
    self->setData(nullptr);
    PasswordSignInResult result;
    std::exception_ptr failure;
    try {
        result = co_await repository.signInWithPassword(std::move(identifier), std::move(mfaCode), std::move(password));
    } catch (...) {
        failure = std::current_exception();
    }
    // The notifier may have been replaced during the request; its state is then no longer this
    // coroutine's to set.
    if (!self->attached())
        co_return false;
    if (!failure && result.mfaRequired) {
        // No session yet: the screen asks for the code and signs in again.
        self->setData(nullptr);
        co_return true;
    }
    // The verdict is not needed here: success and failure both answer false, and the caller tells
    // them apart by the state.
    self->finishSignIn(failure, result.session);
    co_return false;
}

bool AuthController::finishSignIn(std::exception_ptr failure, const AuthSessionPtr &session)
{
    // The principal is bound before the session is published, so whoever reacts to the new session
    // already finds its principal. If the binding throws, the sign-in as a whole counts as failed
    // and the session is not published.
    if (!failure) {
        try {
            bindPrincipal(session);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        setError(failure);
        return false;
    }
    setData(session);
    return true;
}

QCoro::Task<QUrl> AuthController::beginLogin()
{
    return ref().read(authRepositoryProvider).beginLogin();
}

QCoro::Task<bool> AuthController::completeLogin(QUrl callback)
{
    return completeNow(self(), std::move(callback));
}

QCoro::Task<bool> AuthController::completeNow(std::shared_ptr<AuthController> self, QUrl callback)
{
    if (!self->attached())
        co_return false;
    const AuthRepository repository = self->ref().read(authRepositoryProvider);
    // Clears an earlier failure and shows signed out while the callback is exchanged.
    self->setData(nullptr);
    AuthSessionPtr session;
    std::exception_ptr failure;
    try {
        session = co_await repository.completeLogin(std::move(callback));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self->attached())
        co_return false;
    co_return self->finishSignIn(failure, session);
}

QCoro::Task<> AuthController::logout()
{
    // A copy: a sign-out that finished at once has been forgotten by the time it is awaited.
    rt::Shared<> task = m_logout;
    if (task.isNull()) {
        // The coroutine runs at once up to its first wait and may even finish here. The task is
        // therefore stored before forgetLogoutWhenDone starts; the other way round, a finished
        // sign-out would be stored after it was forgotten, and isSigningOut() would stay true.
        task = rt::Shared<>(logoutNow(self()));
        m_logout = task;
        forgetLogoutWhenDone(self(), task);
    }
    return awaitShared(task);
}

QCoro::Task<> AuthController::awaitShared(rt::Shared<> task)
{
    // Gives each caller a task of its own over the one shared sign-out.
    co_await task;
}

QCoro::Task<> AuthController::forgetLogoutWhenDone(std::shared_ptr<AuthController> self, rt::Shared<> task)
{
    co_await task.settled();
    // Compared first, so that a newer sign-out stored in the meantime is not forgotten.
    if (self->m_logout == task)
        self->m_logout = {};
}

QCoro::Task<> AuthController::logoutNow(std::shared_ptr<AuthController> self)
{
    if (!self->attached())
        co_return;
    // Everything the later steps use is collected before the first wait, because the controller
    // may be detached from its provider afterwards.
    const AuthControllerLimits limits = self->limits();
    const rt::Ref ref = self->ref();
    const std::shared_ptr<RealtimeClient> realtime = existing(ref, realtimeClientProvider);
    const std::shared_ptr<LocalDatabase> database = existing(ref, localDatabaseProvider);
    const AuthRepository repository = ref.read(authRepositoryProvider);
    const SecureTokenStore store = ref.read(secureTokenStoreProvider);

    if (realtime) {
        // A connection that fails to close, or takes longer than one step, must not hold up the
        // sign-out.
        try {
            co_await rt::withTimeout(realtime->disconnect(), limits.step);
        } catch (...) {
        }
    }
    // The server is told, for one step's time at most; the local clean-up never waits on its verdict.
    std::exception_ptr failure;
    try {
        co_await repository.logout(limits.step);
    } catch (...) {
        failure = std::current_exception();
    }
    if (database) {
        try {
            // This wait has no time limit of its own, and a failure does not stop the sign-out.
            co_await database->close();
        } catch (...) {
        }
    }
    AuthSessionPtr stored;
    try {
        // Storage is read back instead of assuming that it is empty, so a session stored in the
        // meantime becomes the state. If it cannot be read, the user counts as signed out.
        stored = co_await rt::withTimeout(store.readSession(), limits.step);
    } catch (...) {
        stored = nullptr;
    }
    // The steps above run even when the controller was detached; just the state change depends on
    // it.
    if (self->attached())
        self->settleSignedOut(stored);
    // Rethrown last, after the state has settled, so the caller's error handling already sees the
    // outcome.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AuthController::expireSession()
{
    return expireNow(self());
}

QCoro::Task<> AuthController::expireNow(std::shared_ptr<AuthController> self)
{
    if (self->m_expiring || !self->attached())
        co_return;
    const AuthControllerLimits limits = self->limits();
    const SecureTokenStore store = self->ref().read(secureTokenStoreProvider);
    AuthSessionPtr stored;
    try {
        stored = co_await rt::withTimeout(store.readSession(), limits.step);
    } catch (...) {
        // Unreadable storage does not prove that the session is gone, so nothing is ended.
        co_return;
    }
    // A session is stored again: the refresh or another sign-in replaced the rejected one.
    if (stored)
        co_return;
    // A second signal that arrived meanwhile leaves the clean-up to the first.
    if (self->m_expiring || !self->attached())
        co_return;
    // There is no wait between the check above and this line, so on the one UI thread two expiries
    // cannot both get past it.
    self->m_expiring = true;

    const rt::Ref ref = self->ref();
    const std::shared_ptr<RealtimeClient> realtime = existing(ref, realtimeClientProvider);
    const PushServicePtr push = existing(ref, pushNotificationServiceProvider);
    const std::shared_ptr<LocalDatabase> database = existing(ref, localDatabaseProvider);
    if (realtime) {
        try {
            co_await rt::withTimeout(realtime->disconnect(), limits.step);
        } catch (...) {
        }
    }
    try {
        co_await rt::withTimeout(stopPushServiceForExpiredGrant(push), limits.step);
    } catch (...) {
    }
    // Kept until the end: leaving early would skip the new state and leave m_expiring set, which
    // would turn away later expiries and role changes.
    std::exception_ptr closeFailure;
    if (database) {
        try {
            co_await database->close();
        } catch (...) {
            closeFailure = std::current_exception();
        }
    }
    try {
        // Read a second time because a sign-in may have stored a session during the clean-up; that
        // session then becomes the state.
        const AuthSessionPtr now = co_await rt::withTimeout(store.readSession(), limits.step);
        if (self->attached())
            self->settleSignedOut(now);
    } catch (...) {
    }
    self->m_expiring = false;
    if (closeFailure)
        std::rethrow_exception(closeFailure);
}

QCoro::Task<> AuthController::adoptCommittedAccess(CommittedAccessChange change)
{
    return adoptNow(self(), std::move(change));
}

bool AuthController::currentSessionMatches(const CommittedAccessChange &change) const
{
    // A running sign-out or expiry is about to replace the state, so a role change must not write
    // over it.
    if (!attached() || isSigningOut() || m_expiring)
        return false;
    const rt::AsyncValue<AuthSessionPtr> &current = state();
    return current.hasData() && sessionIs(current.value(), change);
}

QCoro::Task<> AuthController::adoptNow(std::shared_ptr<AuthController> self, CommittedAccessChange change)
{
    if (!self->currentSessionMatches(change))
        co_return;
    const SecureTokenStore store = self->ref().read(secureTokenStoreProvider);
    AuthSessionPtr stored;
    try {
        // The change is just a signal; the session to adopt comes from storage.
        stored = co_await rt::withTimeout(store.readSession(), self->limits().step);
    } catch (...) {
        co_return;
    }
    // A sign-out or another sign-in may have happened during the read.
    if (!self->currentSessionMatches(change) || !sessionIs(stored, change))
        co_return;
    const AuthSessionPtr current = self->state().value();
    // A session stored for another device is not the same sign-in with a new role, so it is left
    // alone.
    if (current->deviceId() != stored->deviceId())
        co_return;
    const AppUser &before = current->user();
    const AppUser &after = stored->user();
    // With both role fields equal there is nothing to show, and publishing would notify the
    // watchers for no reason. A change in either one is enough to go on.
    if (before.role == after.role && before.companyRoleCode == after.companyRoleCode)
        co_return;
    // Same principal: the active principal and everything built over it stay.
    self->setData(stored);
}

} // namespace vudar
