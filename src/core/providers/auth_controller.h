#pragma once

#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "runtime/provider.h"
#include "runtime/shared.h"

#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <exception>

namespace vudar {

// The waits of the authentication controller.
struct AuthControllerLimits {
    // Restoring the stored session at start.
    std::chrono::milliseconds restore{8000};
    // Every other secure-storage read, and each clean-up step that waits on another service.
    std::chrono::milliseconds step{6000};
};

// The production limits; tests shorten them.
inline const rt::Provider<AuthControllerLimits> authControllerLimitsProvider{
    [](rt::Ref &) { return AuthControllerLimits(); }};

// Who is signed in: loading while the stored session is restored, then data (a session, or none
// when signed out) or an error (SessionStorageUnavailable when the stored session cannot be read;
// otherwise the failure of the last sign-in attempt). It signs in and out, ends an expired
// session and adopts a session whose access changed on the server, and binds the active principal
// on every change of account so that the principal's clients are rebuilt.
//
// After each wait it goes on only while it is still the provider's notifier. UI thread only.
class AuthController : public rt::AsyncProviderNotifier<AuthSessionPtr> {
public:
    // True when the server asks for a second factor (the state stays signed out); false when
    // signed in or when the attempt failed (the failure is the state). Never throws.
    QCoro::Task<bool> signInWithPassword(QString identifier, QString mfaCode, QString password);
    // The address to open in the external browser; the state is left as it is.
    QCoro::Task<QUrl> beginLogin();
    // True when the browser sign-in completed; otherwise the failure is the state.
    QCoro::Task<bool> completeLogin(QUrl callback);
    // One sign-out at a time: callers that arrive while it runs share it. A failure of secure
    // storage is passed on after the local clean-up.
    QCoro::Task<> logout();
    // The session was rejected or its workspace moved: ends it unless another one is stored by now.
    QCoro::Task<> expireSession();
    // A refresh stored a session of the same principal whose role changed.
    QCoro::Task<> adoptCommittedAccess(CommittedAccessChange change);

    bool isExpiring() const { return m_expiring; }
    bool isSigningOut() const { return !m_logout.isNull(); }

protected:
    QCoro::Task<AuthSessionPtr> build(rt::Ref ref) override;

private:
    static QCoro::Task<bool> signInNow(std::shared_ptr<AuthController> self, QString identifier, QString mfaCode,
                                       QString password);
    static QCoro::Task<bool> completeNow(std::shared_ptr<AuthController> self, QUrl callback);
    static QCoro::Task<> logoutNow(std::shared_ptr<AuthController> self);
    static QCoro::Task<> forgetLogoutWhenDone(std::shared_ptr<AuthController> self, rt::Shared<> task);
    static QCoro::Task<> expireNow(std::shared_ptr<AuthController> self);
    static QCoro::Task<> adoptNow(std::shared_ptr<AuthController> self, CommittedAccessChange change);
    static QCoro::Task<> awaitShared(rt::Shared<> task);

    std::shared_ptr<AuthController> self();
    AuthControllerLimits limits() const;
    // Binds the active principal to `session`; when that changes the principal, the principal's
    // REST client and database are rebuilt now, so that the old ones are disposed at once.
    void bindPrincipal(const AuthSessionPtr &session);
    // After a sign-out or an expiry: the stored session (or none) becomes the state, and the
    // principal's REST client and database are rebuilt even when the principal stayed the same.
    void settleSignedOut(const AuthSessionPtr &stored);
    // The end of a sign-in: the new session bound and made the state, or the failure as the state.
    bool finishSignIn(std::exception_ptr failure, const AuthSessionPtr &session);
    bool currentSessionMatches(const CommittedAccessChange &change) const;

    bool m_expiring = false;
    rt::Shared<> m_logout;
};

inline const rt::AsyncNotifierProvider<AuthController> authControllerProvider;

// The loaded session of the authentication state (kept while it reloads), or null.
inline AuthSessionPtr sessionOf(const rt::AsyncValue<AuthSessionPtr> &state)
{
    const AuthSessionPtr *session = state.valueOrNull();
    return session ? *session : nullptr;
}

// Watch this instead of the whole state: rebuilds only when the session itself changes.
inline const auto currentSessionProvider = authControllerProvider.select(sessionOf);

} // namespace vudar
