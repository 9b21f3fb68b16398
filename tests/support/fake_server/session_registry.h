// The sign-ins the fake server has issued: access and refresh tokens per device, refreshes that may be
// repeated with the same attempt id, and the one-time codes of the browser sign-in.
#pragma once

#include "support/fake_server/demo_data.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <boost/json/object.hpp>

#include <chrono>
#include <optional>
#include <vector>

namespace vudar::testing::demo {

struct IssuedSession {
    qint64 id = 0;
    QString userId;
    QString deviceId;
    QString deviceName;
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    QDateTime createdAt;
    QDateTime lastSeenAt;
};

class SessionRegistry {
public:
    explicit SessionRegistry(std::chrono::seconds lifetime) : m_lifetime(lifetime) {}

    const IssuedSession &issue(const DemoUser &user, const QString &deviceId, const QString &deviceName,
                               const QDateTime &now);
    // The live session of an access token (not expired, not revoked), marked as seen.
    IssuedSession *byAccessToken(const QString &token, const QDateTime &now);
    // The session's tokens renewed; none when the refresh token is unknown or of another device.
    // The same attempt id gives the same renewal again, so a refresh whose answer was lost can be repeated.
    std::optional<IssuedSession> refresh(const QString &refreshToken, const QString &deviceId, const QString &attemptId,
                                         const QDateTime &now);
    // Ends the session of this refresh or access token; false when there is none.
    bool revoke(const QString &token);
    bool revokeById(const QString &userId, qint64 id);
    std::vector<const IssuedSession *> sessionsOf(const QString &userId) const;
    // Every access token ends now; the refresh tokens stay good. How many sessions there are.
    int expireAccessTokens(const QDateTime &now);

    // A one-time code for the browser sign-in of this user, bound to the PKCE challenge.
    QString issueCode(const DemoUser &user, const QString &challenge, const QDateTime &now);
    // The user id of a code whose verifier matches its challenge; the code is used up either way.
    std::optional<QString> redeemCode(const QString &code, const QString &verifier, const QDateTime &now);

    // The session answer of the sign-in endpoints.
    boost::json::object answer(const IssuedSession &session, const DemoUser &user, const QString &workspaceId) const;

private:
    static QString token(const char *prefix);

    std::chrono::seconds m_lifetime;
    std::vector<IssuedSession> m_sessions;
    QHash<QString, IssuedSession> m_attempts;
    struct PendingCode {
        QString userId;
        QString challenge;
        QDateTime expiresAt;
    };
    QHash<QString, PendingCode> m_codes;
    qint64 m_nextId = 0;
};

} // namespace vudar::testing::demo
