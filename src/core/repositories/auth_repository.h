#pragma once

#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "core/storage/secure_token_store.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <boost/json/object.hpp>

#include <chrono>
#include <memory>
#include <vector>

namespace vudar {

// Either a second factor is still needed (no session), or the saved session.
struct PasswordSignInResult {
    bool mfaRequired = false;
    AuthSessionPtr session;
};

// The REST side of signing in and out, over the authentication client and the token store of the
// selected profile. It keeps nothing between calls: a pending browser sign-in lives in secure
// storage, so a callback still completes after a restart. Failures are ApiFailure values with the
// message to show; storage failures and time-outs pass through as they are. UI thread only.
class AuthRepository {
public:
    static inline const QString redirectUri = QStringLiteral("zovirileads://auth");
    static inline const QString deviceName = QStringLiteral("DEZUR UVODE Android");

    AuthRepository(std::shared_ptr<ApiClient> client, SecureTokenStore store);

    const std::shared_ptr<ApiClient> &client() const { return m_client; }
    const SecureTokenStore &tokenStore() const { return m_store; }

    // The MFA code is empty when none was asked for. Nothing is stored unless the server issued a
    // complete session.
    QCoro::Task<PasswordSignInResult> signInWithPassword(QString identifier, QString mfaCode, QString password) const;

    // Stores a fresh PKCE pair (replacing any pending one) and gives the address to open in the
    // external browser.
    QCoro::Task<QUrl> beginLogin() const;
    // Exchanges the code of the app-link callback for a session. A failure keeps the pending pair,
    // so the same callback may be delivered again.
    QCoro::Task<AuthSessionPtr> completeLogin(QUrl callback) const;

    // The stored session, or null; the caller bounds the wait.
    QCoro::Task<AuthSessionPtr> restore() const;
    // Tells the server, ignoring any failure of that and waiting for it at most `serverLimit`,
    // then removes the stored session unless another sign-in replaced it meanwhile. Fails only
    // when secure storage fails.
    QCoro::Task<> logout(std::chrono::milliseconds serverLimit = std::chrono::seconds(6)) const;

    // The user's signed-in sessions, as the server describes them.
    QCoro::Task<std::vector<boost::json::object>> sessions() const;
    QCoro::Task<> revokeSession(QString sessionId) const;

private:
    static QCoro::Task<PasswordSignInResult> signInNow(std::shared_ptr<ApiClient> client, SecureTokenStore store,
                                                       QString identifier, QString mfaCode, QString password);
    static QCoro::Task<QUrl> beginNow(std::shared_ptr<ApiClient> client, SecureTokenStore store);
    static QCoro::Task<AuthSessionPtr> completeNow(std::shared_ptr<ApiClient> client, SecureTokenStore store,
                                                   QUrl callback);
    static QCoro::Task<> logoutNow(std::shared_ptr<ApiClient> client, SecureTokenStore store,
                                   std::chrono::milliseconds serverLimit);
    static QCoro::Task<std::vector<boost::json::object>> sessionsNow(std::shared_ptr<ApiClient> client);
    static QCoro::Task<> revokeNow(std::shared_ptr<ApiClient> client, QString sessionId);

    std::shared_ptr<ApiClient> m_client;
    SecureTokenStore m_store;
};

} // namespace vudar
