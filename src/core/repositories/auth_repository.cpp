/*
 * Signs users in by password or through the browser, restores, lists and revokes sessions, and
 * signs out. The public methods hand copies of the client and store to static coroutines, so a
 * running operation does not depend on the repository object staying alive. The browser path has
 * two halves joined by a stored state and verifier: beginLogin saves them, and completeLogin
 * checks the callback against them. Both sign-in paths save the session first and clear those two
 * values afterwards.
 */
#include "core/repositories/auth_repository.h"

#include "core/models/json_readers.h"
#include "runtime/cancel_token.h"
#include "runtime/timeout.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <optional>

namespace vudar {

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

// Bounds each wrapped store operation, not a whole sign-in. A password sign-in that succeeds waits
// on the store three times, so storage alone may take up to 18 seconds.
constexpr auto kStorageLimit = 6s;

// The byte count is passed along, so text holding a null character is not cut short there.
json::string jsonText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

// PKCE expects the URL alphabet without padding. For example, 32 bytes give 43 characters, where
// padded Base64 would give 44.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray secureRandomBytes(qsizetype count)
{
    // Rounds up to whole 32-bit words and then copies only the bytes asked for: 64 bytes take 16
    // words, while 5 bytes would take 2 words and leave 3 bytes unused.
    QList<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), count);
}

// Everything except letters, digits and "-._~" is escaped, so a value holding "&" or "=" cannot
// split the query.
QString queryComponent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The callback's query as a browser's app link carries it: "+" is a space, a repeated name keeps
// its last value.
std::optional<QString> queryValue(const QUrl &address, const QString &name)
{
    std::optional<QString> found;
    // The query stays encoded until it has been split. In "a=1%262" the escaped ampersand is
    // therefore part of the value, which decodes to "1&2".
    const QString query = address.query(QUrl::FullyEncoded);
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        auto decode = [](QString part) {
            // The plus signs go before the percent decoding; the other way round, an escaped "%2B"
            // would end up as a space.
            part.replace(u'+', u' ');
            return QUrl::fromPercentEncoding(part.toUtf8());
        };
        // A pair without "=" is a name with an empty value. The result is then present but empty,
        // which differs from a name that is absent.
        if (decode(pair.left(equals < 0 ? pair.size() : equals)) == name)
            found = equals < 0 ? QString() : decode(pair.mid(equals + 1));
    }
    return found;
}

HttpHeaders deviceHeader(const QString &deviceId)
{
    return HttpHeaders{{"X-VUR-Device", deviceId.toUtf8()}};
}

// The answer as a stored session: its own device id when it names one, this client's profile,
// never the legacy store. A map the session cannot be built from gives null.
AuthSessionPtr completedSession(const ApiResponse &response, const QString &sentDeviceId, BackendProfile profile)
{
    json::object map = ApiClient::unwrap(response.data);
    const json::value *device = map.if_contains("device_id");
    if (!device || device->is_null())
        map["device_id"] = jsonText(sentDeviceId);
    // These two are assigned after the answer was unwrapped, so they replace whatever the server
    // sent under the same names.
    map["backend_profile"] = jsonText(profile.key());
    map["legacy_local_storage"] = false;
    try {
        return AuthSession::fromJson(map);
    } catch (const rt::Exception &) {
        return nullptr;
    }
}

// The store refuses a session it may not hold (on the company profile, one of another
// workspace) or cannot write (ids that are not a stable principal, so no generation); to the
// user that is an answer the server should not have given.
QCoro::Task<> saveIssued(SecureTokenStore store, AuthSessionPtr session, QString refusal)
{
    // Only the two exception types caught below become the refusal text; others reach the caller
    // as they were thrown.
    bool refused = false;
    try {
        co_await rt::withTimeout(store.saveSession(std::move(session)), kStorageLimit);
    } catch (const rt::StateError &) {
        refused = true;
    } catch (const rt::FormatException &) {
        refused = true;
    }
    if (refused)
        throw ApiFailure(std::move(refusal));
}

} // namespace

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> client, SecureTokenStore store)
    : m_client(std::move(client)), m_store(std::move(store))
{
}

QCoro::Task<PasswordSignInResult> AuthRepository::signInWithPassword(QString identifier, QString mfaCode,
                                                                     QString password) const
{
    return signInNow(m_client, m_store, std::move(identifier), std::move(mfaCode), std::move(password));
}

QCoro::Task<QUrl> AuthRepository::beginLogin() const
{
    return beginNow(m_client, m_store);
}

QCoro::Task<AuthSessionPtr> AuthRepository::completeLogin(QUrl callback) const
{
    return completeNow(m_client, m_store, std::move(callback));
}

// Answers from the store alone and makes no request through the client.
QCoro::Task<AuthSessionPtr> AuthRepository::restore() const
{
    return m_store.readSession();
}

QCoro::Task<> AuthRepository::logout(std::chrono::milliseconds serverLimit) const
{
    return logoutNow(m_client, m_store, serverLimit);
}

QCoro::Task<std::vector<json::object>> AuthRepository::sessions() const
{
    return sessionsNow(m_client);
}

QCoro::Task<> AuthRepository::revokeSession(QString sessionId) const
{
    return revokeNow(m_client, std::move(sessionId));
}

QCoro::Task<PasswordSignInResult> AuthRepository::signInNow(std::shared_ptr<ApiClient> client, SecureTokenStore store,
                                                            QString identifier, QString mfaCode, QString password)
{
    identifier = identifier.trimmed();
    // The password is sent as typed: blanks may be part of it.
    if (identifier.isEmpty() || password.isEmpty())
        throw ApiFailure(QStringLiteral("Nhập tài khoản và mật khẩu."));

    const QString deviceId = co_await rt::withTimeout(store.readOrCreateDeviceId(), kStorageLimit);
    json::object body;
    body["identifier"] = jsonText(identifier);
    body["password"] = jsonText(password);
    body["mfa_code"] = jsonText(mfaCode.trimmed());
    body["device_id"] = jsonText(deviceId);
    body["device_name"] = jsonText(deviceName);
    RequestOptions options;
    options.headers = deviceHeader(deviceId);
    options.skipAuth = true;
    const ApiResponse response = co_await client->post(QStringLiteral("/auth/login"), json::value(std::move(body)),
                                                       std::move(options));

    const json::object answer = ApiClient::unwrap(response.data);
    // Only a JSON true asks for the second factor; a missing field, null or the text "true" goes
    // on to the session checks. No session has been saved at this point, so the caller gets a null
    // one and has to sign in again with a code.
    const json::value *mfa = answer.if_contains("mfa_required");
    if (mfa && mfa->is_bool() && mfa->get_bool())
        co_return PasswordSignInResult{true, nullptr};

    // Stricter than the browser path, which requires neither a refresh token nor a workspace id.
    const AuthSessionPtr session = completedSession(response, deviceId, client->config().profile());
    if (!session || session->accessToken().isEmpty() || session->refreshToken().isEmpty()
        || session->user().id.isEmpty() || session->user().workspaceId.isEmpty())
        throw ApiFailure(QStringLiteral("Máy chủ chưa cấp phiên đăng nhập hợp lệ."));

    // Saving comes first: if it fails, the values of a pending browser sign-in are still stored.
    // Once the session is held, that pending attempt is dropped.
    co_await saveIssued(store, session, QStringLiteral("Máy chủ chưa cấp phiên đăng nhập hợp lệ."));
    co_await rt::withTimeout(store.clearPkce(), kStorageLimit);
    co_return PasswordSignInResult{false, session};
}

QCoro::Task<QUrl> AuthRepository::beginNow(std::shared_ptr<ApiClient> client, SecureTokenStore store)
{
    // 64 bytes encode to 86 characters, within the 43 to 128 that PKCE allows for a verifier.
    const QByteArray verifier = base64Url(secureRandomBytes(64));
    const QByteArray state = base64Url(secureRandomBytes(32));
    // The hash covers the encoded text, not the raw bytes, because the text is what the token
    // request later sends and the server hashes.
    const QByteArray challenge = base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));

    // Replaces any earlier attempt: only the latest browser sign-in can complete.
    co_await store.savePkce(QString::fromLatin1(state), QString::fromLatin1(verifier));

    // One trailing slash is dropped before joining, so bases ending in "/api" and "/api/" both
    // lead to "/api/auth/authorize".
    QString base = client->config().apiBaseUri().toString(QUrl::FullyEncoded);
    if (base.endsWith(u'/'))
        base.chop(1);
    const QString authorizeAddress = base + QStringLiteral("/auth/authorize");

    QList<std::pair<QString, QString>> parameters{
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("code_challenge"), QString::fromLatin1(challenge)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), QString::fromLatin1(state)},
        {QStringLiteral("device_name"), deviceName},
    };
    if (client->supportsBranchManagementAt(QUrl(authorizeAddress)))
        parameters.append({QStringLiteral("erp_features"), QStringLiteral("branch-management-v1")});

    QStringList query;
    // The names are plain ASCII words that need no escaping; only the values are encoded.
    for (const auto &[name, value] : parameters)
        query.append(name + u'=' + queryComponent(value));
    // The text is already encoded, and strict parsing takes it without the repairs that the
    // tolerant mode would make.
    co_return QUrl(authorizeAddress + u'?' + query.join(u'&'), QUrl::StrictMode);
}

QCoro::Task<AuthSessionPtr> AuthRepository::completeNow(std::shared_ptr<ApiClient> client, SecureTokenStore store,
                                                        QUrl callback)
{
    // QUrl holds scheme and host in lower case, so these comparisons work however the link was
    // spelled.
    if (callback.scheme() != u"zovirileads" || callback.host() != u"auth")
        throw ApiFailure(QStringLiteral("Liên kết đăng nhập không hợp lệ."));

    const std::optional<PkceState> pending = co_await rt::withTimeout(store.readPkce(), kStorageLimit);
    const QString state = queryValue(callback, QStringLiteral("state")).value_or(QString());
    const QString code = queryValue(callback, QStringLiteral("code")).value_or(QString());

    // The provider's own words; screens show them as plain text.
    if (const std::optional<QString> error = queryValue(callback, QStringLiteral("error"))) {
        throw ApiFailure(queryValue(callback, QStringLiteral("error_description")).value_or(*error));
    }
    // A missing state or code became empty text above, so one test covers both cases. The state
    // must equal the one beginNow saved last; a callback from an earlier attempt fails here
    // because its state was replaced.
    if (!pending || state.isEmpty() || code.isEmpty() || state != pending->state)
        throw ApiFailure(QStringLiteral("Phiên đăng nhập đã hết hạn hoặc không hợp lệ."));

    const QString deviceId = co_await rt::withTimeout(store.readOrCreateDeviceId(), kStorageLimit);
    json::object body;
    body["grant_type"] = "authorization_code";
    body["code"] = jsonText(code);
    // The server hashes this and compares it with the challenge from beginNow, which proves that
    // both halves come from the same client.
    body["code_verifier"] = jsonText(pending->verifier);
    // The code grant expects the same address that was sent with the authorization request, so
    // both places use one constant.
    body["redirect_uri"] = jsonText(redirectUri);
    body["device_id"] = jsonText(deviceId);
    RequestOptions options;
    options.headers = deviceHeader(deviceId);
    options.skipAuth = true;
    const ApiResponse response = co_await client->post(QStringLiteral("/auth/token"), json::value(std::move(body)),
                                                       std::move(options));

    const AuthSessionPtr session = completedSession(response, deviceId, client->config().profile());
    if (!session || session->accessToken().isEmpty() || session->user().id.isEmpty())
        throw ApiFailure(QStringLiteral("Phản hồi đăng nhập không hợp lệ."));

    co_await saveIssued(store, session, QStringLiteral("Phản hồi đăng nhập không hợp lệ."));
    // Reached only after a successful save. A failed exchange or save leaves the pending values
    // stored, whereas repeating the callback after this line finds no pending attempt.
    co_await rt::withTimeout(store.clearPkce(), kStorageLimit);
    co_return session;
}

// Works in three steps: remember the stored session, tell the server within serverLimit, then
// remove the session if the store still holds the same one. Failures of the request are swallowed,
// but a store operation that fails or times out throws to the caller.
QCoro::Task<> AuthRepository::logoutNow(std::shared_ptr<ApiClient> client, SecureTokenStore store,
                                        std::chrono::milliseconds serverLimit)
{
    const AuthSessionPtr before = co_await rt::withTimeout(store.readSession(), kStorageLimit);

    // Signing out never depends on the server: whatever happens here, the local session goes.
    try {
        json::object body;
        // With no stored session the request still goes out, carrying nulls, and the method
        // returns after the second read.
        body["device_id"] = before ? json::value(jsonText(before->deviceId())) : json::value(nullptr);
        body["refresh_token"] = before ? json::value(jsonText(before->refreshToken())) : json::value(nullptr);
        RequestOptions options;
        if (before) {
            options.headers = deviceHeader(before->deviceId());
            options.expectedPrincipal = before->principalNamespace();
        }
        // A server that takes the request and never answers must not hold the sign-out up.
        const rt::CancelToken cancel;
        options.cancel = cancel;
        // The timer lives inside the try block, so an answer or an error destroys it on the way
        // out and a late timeout cannot fire.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [cancel] { cancel.cancel(); });
        limit.start(serverLimit);
        co_await client->post(QStringLiteral("/auth/logout"), json::value(std::move(body)), std::move(options));
    } catch (...) {
    }

    const AuthSessionPtr current = co_await rt::withTimeout(store.readSession(), kStorageLimit);
    if (!before || !current)
        co_return;
    bool same = false;
    try {
        // The principal alone would not tell a fresh sign-in by the same user from the old
        // session, so the credential generation has to match too.
        same = current->principalNamespace() == before->principalNamespace()
            && current->credentialGeneration() == before->credentialGeneration();
    } catch (const rt::Exception &) {
        same = false;
    }
    // Another sign-in stored while the server was asked keeps its session.
    if (!same)
        co_return;
    // The store is given the session it is expected to hold, which covers a sign-in that lands
    // between the read above and this call. If nothing was removed, the pending browser values
    // stay as well, since they may belong to a newer attempt.
    const bool removed = co_await rt::withTimeout(store.replaceSessionIfCurrent(current, nullptr), kStorageLimit);
    if (removed)
        co_await rt::withTimeout(store.clearPkce(), kStorageLimit);
}

QCoro::Task<std::vector<json::object>> AuthRepository::sessionsNow(std::shared_ptr<ApiClient> client)
{
    // Sent with the client's default options, unlike the sign-in requests, which set skipAuth.
    const ApiResponse response = co_await client->get(QStringLiteral("/auth/sessions"));
    co_return jsonItems(response.data);
}

QCoro::Task<> AuthRepository::revokeNow(std::shared_ptr<ApiClient> client, QString sessionId)
{
    // The whole id must be a positive decimal number without leading zeros: "42" passes, while
    // "0", "007" and "4/2" do not. That keeps the id a single path segment when it is appended to
    // the address. Being static, the pattern is built once.
    static const QRegularExpression positive(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]*")));
    const QString id = sessionId.trimmed();
    if (!positive.match(id).hasMatch())
        throw ApiFailure(QStringLiteral("Phiên đăng nhập không hợp lệ."));
    co_await client->deleteResource(QStringLiteral("/auth/sessions/") + id);
}

} // namespace vudar
