#include "core/network/session_refresh.h"

#include "core/network/api_client.h"
#include "core/network/api_client_core.h"
#include "core/network/api_client_transport.h"
#include "core/network/request_policy.h"
#include "core/utils/json_text.h"
#include "runtime/errors.h"
#include "runtime/timeout.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringList>
#include <boost/json/serialize.hpp>

#include <memory>

namespace vudar {

namespace {

using apiclient::decodeJson;
using apiclient::member;
using apiclient::utf8;

// One refresh per refresh key while it runs.
QHash<QString, rt::Shared<SessionRefreshResult>> &sharedRefreshes()
{
    static QHash<QString, rt::Shared<SessionRefreshResult>> refreshes;
    return refreshes;
}

bool sameLogin(const AuthSession &a, const AuthSession &b)
{
    return a.principalNamespace() == b.principalNamespace() && a.credentialGeneration() == b.credentialGeneration()
        && a.deviceId() == b.deviceId();
}

template <typename Task>
auto bounded(const SessionRefreshSettings &settings, Task task)
{
    return rt::withTimeout(std::move(task), settings.storageTimeout);
}

// The token exchange: a POST to the API base's "/auth/token" with the device and the ERP
// features, and none of the client's steps.
OutgoingRequest refreshRequest(const SessionRefreshSettings &settings, const AuthSession &old, const QString &attemptId)
{
    QUrl address = settings.config.apiBaseUri();
    QString path = address.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    address.setPath(path + QStringLiteral("/auth/token"));
    QNetworkRequest request(address);
    applyBaseRequestSettings(request);
    HttpHeaders headers{{"Accept", "application/json"},
                        {"Content-Type", "application/json"},
                        {"X-VUR-Device", utf8(old.deviceId())}};
    RequestPolicy::mergeErpFeatures(headers, settings.config, address, QStringLiteral("POST"));
    apiclient::requireHeaderSafe(headers);
    for (const auto &[name, value] : headers.entries())
        request.setRawHeader(name, value);
    const boost::json::object body{{"grant_type", "refresh_token"},
                                   {"refresh_token", utf8(old.refreshToken()).toStdString()},
                                   {"device_id", utf8(old.deviceId()).toStdString()},
                                   {"refresh_attempt_id", utf8(attemptId).toStdString()}};
    OutgoingRequest outgoing;
    outgoing.request = request;
    outgoing.method = "POST";
    outgoing.body = QByteArray::fromStdString(boost::json::serialize(body));
    outgoing.limits = {settings.refreshTimeout, settings.refreshTimeout, settings.refreshTimeout};
    return outgoing;
}

// The server's definitive rejection of the refresh token.
bool rejectsToken(const HttpError &error)
{
    const boost::json::object *map = error.body ? error.body->if_object() : nullptr;
    const boost::json::value *code = map ? member(*map, "code") : nullptr;
    const QString codeText = code ? jsonTextForm(*code) : QString();
    return (error.status == 400 || error.status == 401)
        && (codeText == u"refresh_token_invalid" || codeText == u"refresh_token_revoked" || codeText == u"invalid_grant");
}

// The new session of an accepted answer, or none when the answer does not continue the old
// login on this profile.
AuthSessionPtr refreshedSession(const AppConfig &config, const AuthSession &old, const QByteArray &answer)
{
    const std::optional<boost::json::value> decoded = decodeJson(answer);
    if (!decoded)
        return nullptr;
    boost::json::object map = ApiClient::unwrap(*decoded);

    if (const boost::json::value *device = member(map, "device_id"); device && jsonTextForm(*device) != old.deviceId())
        return nullptr;

    // The login's identity is carried over, never taken from the answer. Without a user in the
    // answer the old one stays exactly as it is, not as its stored form would read back.
    map["device_id"] = utf8(old.deviceId()).toStdString();
    if (!member(map, "refresh_token"))
        map["refresh_token"] = utf8(old.refreshToken()).toStdString();
    map["backend_profile"] = utf8(old.backendProfile().key()).toStdString();
    map["legacy_local_storage"] = old.legacyLocalStorage();
    map["session_generation"] = utf8(old.credentialGeneration()).toStdString();
    AuthSessionPtr fresh = member(map, "user") ? AuthSession::fromJson(map) : AuthSession::fromJson(map, old.user());

    if (fresh->user().id != old.user().id || fresh->user().workspaceId != old.user().workspaceId
        || fresh->deviceId() != old.deviceId() || fresh->backendProfile() != config.profile()
        || fresh->accessToken().isEmpty() || fresh->refreshToken().isEmpty())
        return nullptr;
    return fresh;
}

// A storage write awaited within the storage limit. One that outlives the limit goes on, and
// may still land.
struct BoundedWrite {
    bool written = false;
    bool late = false;
};

QCoro::Task<BoundedWrite> withinStorageLimit(std::chrono::milliseconds limit, rt::Shared<bool> write)
{
    BoundedWrite outcome;
    try {
        outcome.written = co_await rt::withTimeout(write.get(), limit);
    } catch (const rt::TimeoutException &) {
        outcome.late = true;
    }
    co_return outcome;
}

// What a storage write that outlived its limit commits is announced when it lands.
QCoro::Task<void> announceLateCommit(SessionRefreshSettings settings, AuthSessionPtr old, AuthSessionPtr fresh,
                                     rt::Shared<bool> committing)
{
    bool committed = false;
    try {
        committed = co_await committing;
    } catch (...) {
        // Not written: the old session stays, as the callers were told.
    }
    if (committed && settings.committed)
        settings.committed(*old, *fresh);
}

// Stores the new session unless the stored one changed meanwhile. A write that outlives the
// limit still lands: the callers are told the refresh failed (the stored sign-in stays valid, old
// or new), and when it does land, the refresh was committed after all.
QCoro::Task<SessionRefreshResult> commit(SessionRefreshSettings settings, AuthSessionPtr old, AuthSessionPtr fresh)
{
    const rt::Shared<bool> committing(settings.store.replaceSessionIfCurrent(old, fresh));
    const BoundedWrite write = co_await withinStorageLimit(settings.storageTimeout, committing);
    if (write.late) {
        announceLateCommit(settings, old, fresh, committing);
        co_return SessionRefreshResult{};
    }
    if (!write.written)
        co_return SessionRefreshResult{};
    if (settings.committed)
        settings.committed(*old, *fresh);
    co_return SessionRefreshResult{false, fresh};
}

// The server rejected the token: clears the session unless another refresh already replaced it.
// A failure to clear ends the refresh with that failure; a clearing that outlives the limit goes
// on, and the callers announce the expiry when it lands.
QCoro::Task<SessionRefreshResult> clearRejected(SessionRefreshSettings settings, AuthSessionPtr old)
{
    const rt::Shared<bool> clearing(settings.store.replaceSessionIfCurrent(old, nullptr));
    const BoundedWrite write = co_await withinStorageLimit(settings.storageTimeout, clearing);
    if (write.late)
        co_return SessionRefreshResult{false, nullptr, clearing};
    co_return SessionRefreshResult{write.written, nullptr};
}

QCoro::Task<SessionRefreshResult> performRefresh(SessionRefreshSettings settings, AuthSessionPtr old)
{
    bool rejected = false;
    try {
        if (old->refreshToken().isEmpty() || old->backendProfile() != settings.config.profile())
            co_return SessionRefreshResult{};
        if (settings.requirePrincipal && old->principalNamespace() != settings.expectedPrincipal)
            co_return SessionRefreshResult{};

        // A client of its own, without the steps; closed whatever the outcome.
        const auto network = std::make_unique<QNetworkAccessManager>();
        network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        network->setAutoDeleteReplies(false);

        // The attempt id, kept across repeats of this refresh. Without one the stored session is
        // no longer this one: another refresh may already have replaced it.
        const std::optional<QString> attemptId = co_await bounded(settings, settings.store.refreshAttempt(old));
        if (!attemptId) {
            const AuthSessionPtr stored = co_await bounded(settings, settings.store.readSession());
            if (stored && sameLogin(*stored, *old) && !stored->accessToken().isEmpty()
                && stored->accessToken() != old->accessToken())
                co_return SessionRefreshResult{false, stored};
            co_return SessionRefreshResult{};
        }

        const Transmission answer = co_await transmit(network.get(), refreshRequest(settings, *old, *attemptId));
        if (!answer.accepted()) {
            rejected = rejectsToken(answer.toError());
            if (!rejected)
                co_return SessionRefreshResult{};
        } else {
            // A sign-out or another replacement meanwhile wins over this refresh.
            const AuthSessionPtr stored = co_await bounded(settings, settings.store.readSession());
            if (!stored || !sameLogin(*stored, *old) || stored->accessToken() != old->accessToken()
                || stored->refreshToken() != old->refreshToken())
                co_return SessionRefreshResult{};
            const AuthSessionPtr fresh = refreshedSession(settings.config, *old, answer.body);
            if (!fresh)
                co_return SessionRefreshResult{};
            co_return co_await commit(std::move(settings), std::move(old), fresh);
        }
    } catch (...) {
        // Network loss, a server error, a malformed answer or slow storage never signs anyone out.
        co_return SessionRefreshResult{};
    }
    Q_ASSERT(rejected);
    co_return co_await clearRejected(std::move(settings), std::move(old));
}

QCoro::Task<void> forgetRefreshWhenDone(QString key, rt::Shared<SessionRefreshResult> pending)
{
    co_await pending.settled();
    auto &refreshes = sharedRefreshes();
    if (const auto found = refreshes.constFind(key); found != refreshes.constEnd() && *found == pending)
        refreshes.remove(key);
}

} // namespace

rt::Shared<SessionRefreshResult> sharedSessionRefresh(SessionRefreshSettings settings, AuthSessionPtr session)
{
    const QString key = QStringList{settings.config.apiBaseUri().toString(), session->principalNamespace(),
                                    session->credentialGeneration(), session->deviceId(), session->refreshToken()}
                            .join(u'|');
    auto &refreshes = sharedRefreshes();
    if (const auto found = refreshes.constFind(key); found != refreshes.constEnd())
        return *found;

    rt::Shared<SessionRefreshResult> pending(performRefresh(std::move(settings), std::move(session)));
    refreshes.insert(key, pending);
    forgetRefreshWhenDone(key, pending);
    return pending;
}

} // namespace vudar
