/*
 * Obtains, stores and spends the token that lets a reply or mark-read reach the company backend
 * once the session has expired. The refresh path asks for a new grant through the ApiClient,
 * checks it with grantOf and writes it under storageKey. The perform path reads that same key,
 * passes the stored text through grantOf again and sends one request on a network manager of its
 * own. Both ask the ownership check before and after their request, so a session replaced
 * meanwhile neither stores a grant nor reports a result.
 */
#include "core/notifications/notification_action_grants.h"

#include "core/network/api_client.h"
#include "core/network/api_client_transport.h"
#include "core/network/path_segments.h"
#include "core/utils/vietnam_time.h"
#include "runtime/timeout.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <chrono>

namespace vudar {

namespace json = boost::json;

namespace {

// Applies to each storage call by itself, not to a sequence of them.
constexpr std::chrono::seconds kStorageLimit{3};
// Bounds a refresh by cancelling its token. The token goes with the request and is tested after
// it, so a storage call already under way runs on to its own limit.
constexpr std::chrono::seconds kRefreshLimit{5};
// A stored grant with 1801 seconds left is kept; one with 1800 is renewed.
constexpr qint64 kRenewWithinSeconds = 30 * 60;

const QString &keyPrefix()
{
    static const QString prefix = QStringLiteral("kvo_notification_grant_v1.");
    return prefix;
}

// Thrown for a storage read that did not finish in time: not an absent grant.
struct StorageUnanswered {};

// Has three outcomes: a usable grant, none when nothing usable is stored, and StorageUnanswered
// when storage could not tell. The parameters are taken by value because the coroutine outlives
// the call expression that made them.
QCoro::Task<std::optional<NotificationActionGrants::Grant>> readGrant(std::shared_ptr<SecureStorage> storage, QString key,
                                                                      QDateTime now)
{
    std::optional<QString> stored;
    try {
        stored = co_await rt::withTimeout(storage->read(key), kStorageLimit);
    } catch (...) {
        // An error from the storage itself ends here as well as a timeout. Perform answers the two
        // cases differently, so this must not become a plain none.
        throw StorageUnanswered();
    }
    if (!stored)
        co_return std::nullopt;
    // Damaged text counts as no grant, so the next refresh replaces it.
    const std::optional<json::object> map = push::parseObject(*stored);
    if (!map)
        co_return std::nullopt;
    co_return NotificationActionGrants::grantOf(*map, now);
}

// The callers take "data" out with at() and get_object() and no further test, so this check has to
// come first. An "ok" of 1 or "true" is refused, as only the boolean counts.
bool isOk(const json::value &body)
{
    if (!body.is_object())
        return false;
    const json::value *ok = body.get_object().if_contains("ok");
    const json::value *data = body.get_object().if_contains("data");
    return ok && ok->is_bool() && ok->get_bool() && data && data->is_object();
}

// Scheme, host and port stay those of the base. One trailing slash is dropped, so "/v1/" and "/v1"
// lead to the same address; the joined segments have to bring their own leading slash.
QUrl actionAddress(const QUrl &base, const QString &eventId)
{
    QUrl address = base;
    QString path = base.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    address.setPath(path + joinPathSegments({QStringLiteral("notifications"), eventId, QStringLiteral("action")}));
    return address;
}

QCoro::Task<void> refreshSteps(std::shared_ptr<SecureStorage> storage, std::shared_ptr<rt::Clock> clock,
                               std::shared_ptr<ApiClient> client, AuthSessionPtr session, OwnershipCheck stillRegistered,
                               rt::CancelToken cancel)
{
    const QString key = NotificationActionGrants::storageKey(*session);
    const std::optional<NotificationActionGrants::Grant> stored = co_await readGrant(storage, key, clock->now());
    // Leaves before any ownership check or request, so repeated registrations cost one storage
    // read while the grant is fresh.
    if (stored && stored->expiresAt.toSecsSinceEpoch() - clock->now().toSecsSinceEpoch() > kRenewWithinSeconds)
        co_return;
    const bool registered = co_await stillRegistered();
    if (!registered)
        co_return;
    RequestOptions options;
    options.headers.set("X-VUR-Device", session->deviceId().toUtf8());
    // These are the same principal and generation that storageKey hashes, so the request names the
    // identity under which its answer will be stored.
    options.expectedPrincipal = session->principalNamespace();
    options.expectedCredentialGeneration = session->credentialGeneration();
    options.cancel = cancel;
    const ApiResponse response = co_await client->post(QStringLiteral("/notifications/action-grant"), {}, options);
    if (response.statusCode != 200 || !isOk(response.data))
        co_return;
    // The clock is read again because the request took time; the expiry must lie after this
    // moment, not after the start.
    const std::optional<NotificationActionGrants::Grant> grant =
        NotificationActionGrants::grantOf(response.data.get_object().at("data").get_object(), clock->now());
    if (!grant || cancel.isCancelled())
        co_return;
    // The registration can end while the request is under way. Without this second check a grant
    // would be written for a session that is gone, and the token is tested again because the check
    // itself may use up the remaining time.
    const bool stillThere = co_await stillRegistered();
    if (!stillThere || cancel.isCancelled())
        co_return;
    // The member names must match those grantOf looks up. Writing the expiry in UTC gives it a
    // closing "Z", the zone designator without which grantOf would refuse it on the next read.
    const json::object value{{"action_grant", grant->value.toStdString()},
                             {"expires_at", grant->expiresAt.toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    co_await rt::withTimeout(storage->write(key, push::compactJson(value)), kStorageLimit);
}

// An empty object stands for every failure that does not throw; perform turns the thrown ones into
// the same answer.
QCoro::Task<json::object> performSteps(QUrl base, rt::CancelToken cancel, QString conversationId, QString eventId,
                                       std::optional<QString> localId, QString messageId, AuthSessionPtr session,
                                       std::optional<QString> text, OwnershipCheck stillOwnsSession,
                                       NotificationActionGrants::Grant grant)
{
    const bool ownsBefore = co_await stillOwnsSession();
    if (!ownsBefore || cancel.isCancelled())
        co_return json::object();
    // The presence of a text alone decides the action. Perform lets a text through only with a
    // non-empty local id, which is why localId is dereferenced below without a test.
    const bool reply = text.has_value();
    json::object body{{"action", reply ? "reply" : "read"},
                      {"conversation_id", conversationId.toStdString()},
                      {"message_id", messageId.toStdString()}};
    if (reply) {
        body["local_id"] = localId->toStdString();
        body["text"] = text->toStdString();
    }
    OutgoingRequest outgoing;
    outgoing.request.setUrl(actionAddress(base, eventId));
    applyBaseRequestSettings(outgoing.request);
    // With no redirect followed, the grant and device headers go to the company address alone.
    outgoing.request.setMaximumRedirectsAllowed(0);
    outgoing.request.setRawHeader("Accept", "application/json");
    outgoing.request.setRawHeader("Content-Type", "application/json");
    outgoing.request.setRawHeader("X-VUR-Notification-Grant", grant.value.toUtf8());
    outgoing.request.setRawHeader("X-VUR-Device", session->deviceId().toUtf8());
    outgoing.method = "POST";
    outgoing.body = QByteArray::fromStdString(json::serialize(body));
    outgoing.limits = TransferLimits{std::chrono::seconds(4), std::chrono::seconds(4), std::chrono::seconds(6)};
    outgoing.cancel = cancel;
    // A client for this one request, without the session's token or the client's steps; closing
    // it forces its connections shut.
    auto network = std::make_unique<QNetworkAccessManager>();
    const Transmission answer = co_await transmit(network.get(), std::move(outgoing));
    network.reset();

    const bool ownsAfter = co_await stillOwnsSession();
    // A reply must be answered with 202 and a mark-read with 200; a 200 to a reply counts as
    // failed. Ownership is asked again so that the answer does not reach a session that took over
    // during the request.
    if (!ownsAfter || cancel.isCancelled() || answer.status != (reply ? 202 : 200))
        co_return json::object();
    json::error_code failed;
    // The error-code form of parse reports malformed text without throwing. The view points into
    // answer.body, which stays in the coroutine's frame.
    const json::value decoded = json::parse(std::string_view(answer.body.constData(), size_t(answer.body.size())), failed);
    if (failed || !isOk(decoded))
        co_return json::object();
    co_return decoded.get_object().at("data").get_object();
}

} // namespace

// A null clock is replaced by the system clock; a null storage is not replaced.
NotificationActionGrants::NotificationActionGrants(std::shared_ptr<SecureStorage> storage, QUrl companyApiBase,
                                                   std::shared_ptr<rt::Clock> clock)
    : m_storage(std::move(storage)), m_companyApiBase(std::move(companyApiBase)),
      m_clock(clock ? std::move(clock) : rt::Clock::system())
{
}

// Both refresh and perform ask this, so a stored grant stays unused once its session no longer
// qualifies.
bool NotificationActionGrants::isEligible(const AuthSession &session)
{
    return session.backendProfile() == BackendProfile::company && !session.user().isBranchDirector()
        && session.user().workspaceId == u"1" && push::isLowerUuidV4(session.deviceId());
}

// Serialising the parts as a JSON array keeps their borders: "ab","c" and "a","bc" give different
// hashes. A change to any part, the role included, leads to another key, and the old entry is left
// where it is. Reordering the array would make the grants already stored unreachable.
QString NotificationActionGrants::storageKey(const AuthSession &session)
{
    const json::array identity{"vn.zoviri.vudar", session.principalNamespace().toStdString(),
                               session.credentialGeneration().toStdString(), session.deviceId().toStdString(),
                               session.user().role.name().toStdString()};
    return keyPrefix() + push::sha256Hex(push::compactJson(identity));
}

// The whole text must match, which makes it 75 to 305 characters: five of prefix and 70 to 300
// from the set. That set holds no space or line break, so the value can stand in a request header
// as it is.
bool NotificationActionGrants::isGrantToken(const QString &text)
{
    // The prefix names the grant format; the backend fixes it.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("kvo1\\.[A-Za-z0-9_-]{70,300}")));
    return pattern.match(text).hasMatch();
}

// Serves both the backend's answer and the stored copy, so a stored grant has to pass the same
// tests again on each read.
std::optional<NotificationActionGrants::Grant> NotificationActionGrants::grantOf(const json::object &map,
                                                                                 const QDateTime &now)
{
    const json::value *token = map.if_contains("action_grant");
    const json::value *expires = map.if_contains("expires_at");
    if (!token || !token->is_string() || !expires || !expires->is_string() || !endsWithTimeZone(*expires))
        return std::nullopt;
    const QString value = QString::fromUtf8(token->get_string().data(), qsizetype(token->get_string().size()));
    const std::optional<QDateTime> expiry = parseApiTime(*expires);
    // An expiry equal to now already counts as past.
    if (!isGrantToken(value) || !expiry || *expiry <= now)
        return std::nullopt;
    return Grant{value, expiry->toUTC()};
}

QCoro::Task<void> NotificationActionGrants::refresh(std::shared_ptr<ApiClient> client, AuthSessionPtr session,
                                                   OwnershipCheck stillRegistered) const
{
    // The client must talk to the very base address that perform will use later; a grant obtained
    // elsewhere would be stored but spent against another backend.
    if (!client || !session || !isEligible(*session) || client->config().profile() != BackendProfile::company
        || client->config().apiBaseUri() != m_companyApiBase)
        co_return;
    const rt::CancelToken cancel;
    // The lambda holds a copy of the token, and cancelling the copy is seen by the steps.
    rt::ClockTimer timer = m_clock->singleShot(kRefreshLimit, [cancel] { cancel.cancel(); });
    try {
        co_await refreshSteps(m_storage, m_clock, client, session, stillRegistered, cancel);
    } catch (...) {
        // Nothing is written; the next registration tries again.
    }
    // Also reached after a failure, since the catch above swallows it.
    timer.cancel();
}

QCoro::Task<std::optional<json::object>> NotificationActionGrants::perform(rt::CancelToken cancel, QString conversationId,
                                                                          QString eventId, std::optional<QString> localId,
                                                                          QString messageId, AuthSessionPtr session,
                                                                          std::optional<QString> text,
                                                                          OwnershipCheck stillOwnsSession) const
{
    if (!session || !isEligible(*session))
        co_return std::nullopt;
    // While the access token is still valid the caller's own session does the work. An expiry
    // equal to now goes on to the grant.
    if (session->expiresAt() > m_clock->now())
        co_return std::nullopt;
    if (!isPositiveDecimalId(eventId, 19) || !isPositiveDecimalId(conversationId, 19)
        || !isPositiveDecimalId(messageId, 19))
        co_return std::nullopt;
    // A malformed reply ends as failed rather than none, so the caller does not try it with the
    // session. The size counts UTF-16 units: an emoji outside the basic plane takes two, so 2000
    // of them fill the limit.
    if (text && (text->isEmpty() || text->size() > 4000 || !localId || localId->isEmpty()))
        co_return json::object();
    std::optional<Grant> grant;
    try {
        grant = co_await readGrant(m_storage, storageKey(*session), m_clock->now());
    } catch (...) {
        // A grant may exist but could not be read, so this is not reported as none.
        co_return json::object();
    }
    if (!grant)
        co_return std::nullopt;
    try {
        co_return co_await performSteps(m_companyApiBase, cancel, conversationId, eventId, localId,
                                        messageId, session, text, stillOwnsSession, *grant);
    } catch (...) {
        // The request may already have reached the backend when the error came. Answering none
        // would send the caller on to its session and could carry out the action twice.
        co_return json::object();
    }
}

} // namespace vudar
