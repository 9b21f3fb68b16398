/*
 * Holds the signed-in device sessions and the one-time sign-in codes in memory. A code from
 * issueCode is redeemed once for a user id; issue creates a session with an access and a refresh
 * token, byAccessToken resolves requests, and refresh swaps both tokens in place. Expiry applies
 * to the access token alone, so an expired session can still be refreshed until it is revoked. The
 * caller passes the current time to the methods that depend on it.
 */
#include "support/fake_server/session_registry.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace vudar::testing::demo {

namespace json = boost::json;

QString SessionRegistry::token(const char *prefix)
{
    // 32 bytes fill exactly 8 words of 32 bits, as fillRange needs, and give 43 Base64 characters
    // once the padding is dropped.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(prefix)
        + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The returned reference points into the registry's own list, so copy what you need before
// sessions are added or removed.
const IssuedSession &SessionRegistry::issue(const DemoUser &user, const QString &deviceId, const QString &deviceName,
                                            const QDateTime &now)
{
    IssuedSession session;
    session.id = ++m_nextId;
    session.userId = user.id;
    session.deviceId = deviceId;
    session.deviceName = deviceName;
    session.accessToken = token("demo-access.");
    session.refreshToken = token("demo-refresh.");
    session.createdAt = now;
    session.lastSeenAt = now;
    session.expiresAt = now.addSecs(m_lifetime.count());
    m_sessions.push_back(std::move(session));
    return m_sessions.back();
}

IssuedSession *SessionRegistry::byAccessToken(const QString &token, const QDateTime &now)
{
    for (IssuedSession &session : m_sessions) {
        if (session.accessToken == token) {
            // The token is already expired at the exact moment of expiresAt. A refused request
            // does not touch lastSeenAt.
            if (session.expiresAt <= now)
                return nullptr;
            session.lastSeenAt = now;
            return &session;
        }
    }
    return nullptr;
}

std::optional<IssuedSession> SessionRegistry::refresh(const QString &refreshToken, const QString &deviceId,
                                                      const QString &attemptId, const QDateTime &now)
{
    // A client that lost the answer can resend with the same attempt id and gets the stored
    // session back, with the same new tokens, instead of failing because its old refresh token has
    // been replaced. The device must match here too.
    if (!attemptId.isEmpty()) {
        const auto repeated = m_attempts.constFind(attemptId);
        if (repeated != m_attempts.constEnd()) {
            if (repeated->deviceId != deviceId)
                return std::nullopt;
            return *repeated;
        }
    }
    for (IssuedSession &session : m_sessions) {
        if (session.refreshToken != refreshToken || refreshToken.isEmpty())
            continue;
        // The right token from another device is refused and the session stays unchanged, so its
        // own device can still refresh.
        if (session.deviceId != deviceId)
            return std::nullopt;
        // Both tokens are replaced together, so the previous pair stops matching at once, while
        // the session keeps its id and creation time.
        session.accessToken = token("demo-access.");
        session.refreshToken = token("demo-refresh.");
        session.expiresAt = now.addSecs(m_lifetime.count());
        session.lastSeenAt = now;
        // The copy is taken after the new tokens are set, since a repeated attempt must return
        // those. Without an attempt id nothing is remembered.
        if (!attemptId.isEmpty())
            m_attempts.insert(attemptId, session);
        return session;
    }
    return std::nullopt;
}

// Either token of the pair ends the whole session. False means that nothing matched.
bool SessionRegistry::revoke(const QString &token)
{
    if (token.isEmpty())
        return false;
    const auto before = m_sessions.size();
    std::erase_if(m_sessions, [&](const IssuedSession &s) { return s.refreshToken == token || s.accessToken == token; });
    return m_sessions.size() != before;
}

bool SessionRegistry::revokeById(const QString &userId, qint64 id)
{
    const auto before = m_sessions.size();
    // The user id must match as well, so that one user cannot end another's session by its number.
    std::erase_if(m_sessions, [&](const IssuedSession &s) { return s.id == id && s.userId == userId; });
    return m_sessions.size() != before;
}

std::vector<const IssuedSession *> SessionRegistry::sessionsOf(const QString &userId) const
{
    std::vector<const IssuedSession *> out;
    for (const IssuedSession &session : m_sessions)
        if (session.userId == userId)
            out.push_back(&session);
    return out;
}

// Since byAccessToken refuses at expiresAt <= now, the tokens fail from this very moment, while
// the refresh tokens keep working. The count includes sessions that had already expired.
int SessionRegistry::expireAccessTokens(const QDateTime &now)
{
    for (IssuedSession &session : m_sessions)
        session.expiresAt = now;
    return int(m_sessions.size());
}

// The code is valid for ten minutes and bound to the challenge, which redeemCode compares with the
// hash of the verifier.
QString SessionRegistry::issueCode(const DemoUser &user, const QString &challenge, const QDateTime &now)
{
    const QString code = token("demo-code.");
    m_codes.insert(code, PendingCode{user.id, challenge, now.addSecs(600)});
    return code;
}

std::optional<QString> SessionRegistry::redeemCode(const QString &code, const QString &verifier, const QDateTime &now)
{
    const auto found = m_codes.constFind(code);
    if (found == m_codes.constEnd())
        return std::nullopt;
    // Copied before the erase, which invalidates found. The code is removed before the checks, so
    // a wrong verifier uses it up too.
    const PendingCode pending = *found;
    m_codes.erase(found);
    // The challenge must be the SHA-256 of the verifier in URL-safe Base64 without padding, 43
    // characters; a padded one would never compare equal.
    const QByteArray challenge = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (pending.expiresAt <= now || QString::fromLatin1(challenge) != pending.challenge)
        return std::nullopt;
    return pending.userId;
}

json::object SessionRegistry::answer(const IssuedSession &session, const DemoUser &user, const QString &workspaceId) const
{
    // expires_in is the full configured lifetime in seconds, while expires_at comes from the
    // session itself.
    return json::object{{"access_token", jsonText(session.accessToken)},
                        {"refresh_token", jsonText(session.refreshToken)},
                        {"token_type", "Bearer"},
                        {"expires_at", jsonText(apiTime(session.expiresAt))},
                        {"expires_in", m_lifetime.count()},
                        {"device_id", jsonText(session.deviceId)},
                        {"user", user.sessionUser(workspaceId)}};
}

} // namespace vudar::testing::demo
