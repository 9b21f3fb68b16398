#include "core/network/api_client.h"

#include "core/utils/json_text.h"
#include "runtime/errors.h"
#include "runtime/timeout.h"

#include <QMetaObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstring>
#include <exception>

namespace vudar {

namespace {

const QString &disposedMessage()
{
    static const QString text = QStringLiteral("Client disposed");
    return text;
}

// Ends a request with one of the client's own failures.
[[noreturn]] void refuse(const ApiFailure &failure)
{
    throw HttpException(HttpError::carrying(failure));
}

std::optional<boost::json::value> decodeJson(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    boost::json::error_code failed;
    boost::json::value decoded = boost::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), failed);
    if (failed)
        return std::nullopt;
    return decoded;
}

// The client's failure with the answer that caused it kept beside it.
HttpError attached(const ApiFailure &failure, const Transmission &answer)
{
    HttpError error = HttpError::carrying(failure);
    error.networkError = answer.networkError;
    error.status = answer.status;
    error.body = decodeJson(answer.body);
    return error;
}

// The HTTP client's error with its failure replaced, its answer and kind kept.
HttpError replaced(HttpError error, const ApiFailure &failure)
{
    error.failure = failure.clone();
    return error;
}

// A member that is present and not null.
const boost::json::value *member(const boost::json::object &map, std::string_view key)
{
    const boost::json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Header values built from stored or received data must not be able to end the header line.
void requireHeaderSafe(const HttpHeaders &headers)
{
    const auto breaks = [](const QByteArray &text) {
        for (const char c : text) {
            if (c == '\r' || c == '\n' || c == '\0')
                return true;
        }
        return false;
    };
    for (const auto &[name, value] : headers.entries()) {
        if (breaks(name) || breaks(value))
            throw rt::FormatException(QStringLiteral("A request header holds a line break."));
    }
}

// A random version-4 UUID, lower-case, without braces. Drawn from the seeded process generator:
// the system source costs a trip to the CPU's or kernel's entropy on every request, and a request
// id needs to be unique, not secret.
QByteArray newRequestId()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    uchar bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    bytes[6] = uchar((bytes[6] & 0x0f) | 0x40);
    bytes[8] = uchar((bytes[8] & 0x3f) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    QByteArray text(36, Qt::Uninitialized);
    char *out = text.data();
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 0x0f];
    }
    return text;
}

QString encodedQuery(const QueryItems &items)
{
    QString query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += u'&';
        query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'='
            + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return query;
}

bool sameLogin(const AuthSession &a, const AuthSession &b)
{
    return a.principalNamespace() == b.principalNamespace() && a.credentialGeneration() == b.credentialGeneration()
        && a.deviceId() == b.deviceId();
}

template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, rt::Completer<T> target)
{
    try {
        target.complete(co_await task);
    } catch (...) {
        target.completeError(std::current_exception());
    }
}

const QRegularExpression &branchBellPost()
{
    static const QRegularExpression pattern(QStringLiteral("/notifications/(?:read-all|[1-9][0-9]{0,17}/read)\\z"));
    return pattern;
}

const QRegularExpression &officerRecord()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("/api/erp-mobile/v1/management/officers/[1-9][0-9]*")));
    return pattern;
}

const QRegularExpression &officerStatus()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("/api/erp-mobile/v1/management/officers/[1-9][0-9]*/status")));
    return pattern;
}

const QByteArray branchManagementFeature = QByteArrayLiteral("branch-management-v1");
const QByteArray offboardReceiptFeature = QByteArrayLiteral("officer-offboard-receipt-v1");

} // namespace

// ---- small value types ----

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<QByteArray, QByteArray>> entries)
{
    for (const auto &[name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_entries.removeIf([&name](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

std::optional<QByteArray> ApiResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

HttpException::HttpException(HttpError error) : ApiFailure(ApiFailure::fromTransport(error)), m_error(std::move(error))
{
}

ApiClientOptions ApiClientOptions::signedIn(std::optional<QString> activePrincipal)
{
    ApiClientOptions options;
    options.expectedPrincipal = std::move(activePrincipal);
    options.requirePrincipal = true;
    return options;
}

ApiClientOptions ApiClientOptions::authentication()
{
    ApiClientOptions options;
    options.authOnly = true;
    return options;
}

ApiClientOptions ApiClientOptions::notificationAction(QString pushPrincipal)
{
    ApiClientOptions options;
    options.expectedPrincipal = std::move(pushPrincipal);
    options.requirePrincipal = true;
    options.refreshTimeout = std::chrono::seconds(6);
    options.storageTimeout = std::chrono::seconds(3);
    return options;
}

ApiClientOptions ApiClientOptions::background()
{
    return {};
}

// ---- the client ----

struct ApiClient::Call {
    ApiRequest request;
    // Set by the request step from the session the request was made with.
    std::optional<QString> principalBinding;
    std::optional<QString> credentialGeneration;
    std::optional<CompanyRole> boundCompanyRole;
    // Set by the error step: the request was already repeated after a refresh.
    bool retried = false;
};

struct ApiClient::Prepared {
    QUrl url;
    QByteArray method;
    // GET of the app-version path: sent without a session.
    bool appVersion = false;
    // The app-version path by any method: its failures never start a refresh.
    bool appVersionPath = false;
    QByteArray authorization;
    OutgoingRequest outgoing;
};

struct ApiClient::RefreshContext {
    AppConfig config;
    SecureTokenStore store;
    bool requirePrincipal = false;
    std::optional<QString> expectedPrincipal;
    std::chrono::milliseconds refreshTimeout;
    std::chrono::milliseconds storageTimeout;
    QPointer<ApiClient> client;
};

// Shared by every client of the process: one refresh per refresh key while it runs.
QHash<QString, rt::Shared<ApiClient::RefreshResult>> &ApiClient::sharedRefreshes()
{
    static QHash<QString, rt::Shared<RefreshResult>> refreshes;
    return refreshes;
}

ApiClient::ApiClient(AppConfig config, SecureTokenStore store, ApiClientOptions options, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_store(std::move(store)), m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setAutoDeleteReplies(false);
    // The configuration never changes after construction: its base path is worked out once.
    m_basePath = m_config.apiBaseUri().path();
    while (m_basePath.endsWith(u'/'))
        m_basePath.chop(1);
}

ApiClient::~ApiClient()
{
    m_disposed = true;
    // Waiters resume on a later turn and find the client gone.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->abort();
}


TransferLimits ApiClient::limitsFor(const RequestOptions &options) const
{
    TransferLimits limits = m_options.transfer;
    if (options.sendTimeout)
        limits.send = *options.sendTimeout;
    if (options.receiveTimeout)
        limits.receive = *options.receiveTimeout;
    return limits;
}

QUrl ApiClient::resolve(const QString &pathOrAddress, const QueryItems &query) const
{
    const QUrl given(pathOrAddress, QUrl::TolerantMode);
    QUrl url;
    if (!given.scheme().isEmpty() || !given.authority().isEmpty()) {
        // Absolute, or something that only looks relative ("//host/…", "x:…"): the allow-list decides.
        url = given;
    } else {
        url = m_config.apiBaseUri();
        QString relative = given.path(QUrl::FullyEncoded);
        while (relative.startsWith(u'/'))
            relative.remove(0, 1);
        url.setPath(basePath() + u'/' + relative, QUrl::TolerantMode);
        // Each setter re-parses the address: only what differs from the base is set.
        if (given.hasQuery() || url.hasQuery())
            url.setQuery(given.query(QUrl::FullyEncoded), QUrl::TolerantMode);
        if (given.hasFragment())
            url.setFragment(given.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
        else if (url.hasFragment())
            url.setFragment(QString());
    }
    if (!query.isEmpty()) {
        QString combined = url.query(QUrl::FullyEncoded);
        if (!combined.isEmpty())
            combined += u'&';
        url.setQuery(combined + encodedQuery(query), QUrl::TolerantMode);
    }
    return url;
}

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)
{
    auto call = std::make_shared<Call>();
    call->request = std::move(request);
    call->request.method = call->request.method.toUpper();
    return attempt(std::move(call));
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QueryItems query, RequestOptions options)
{
    return send(ApiRequest{"GET", std::move(path), std::move(query), {}, std::move(options)});
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, RequestBody body, RequestOptions options)
{
    return send(ApiRequest{"POST", std::move(path), {}, std::move(body), std::move(options)});
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, RequestBody body, RequestOptions options)
{
    return send(ApiRequest{"PUT", std::move(path), {}, std::move(body), std::move(options)});
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, RequestBody body, RequestOptions options)
{
    return send(ApiRequest{"PATCH", std::move(path), {}, std::move(body), std::move(options)});
}

QCoro::Task<ApiResponse> ApiClient::deleteResource(QString path, RequestBody body, RequestOptions options)
{
    return send(ApiRequest{"DELETE", std::move(path), {}, std::move(body), std::move(options)});
}

QCoro::Task<ApiResponse> ApiClient::attempt(std::shared_ptr<Call> call)
{
    QPointer<ApiClient> self(this);
    const std::shared_ptr<Prepared> prepared = co_await requestStep(call);
    if (!self || m_disposed)
        refuse(ApiFailure::backendProfileMismatchPath());

    // The outgoing request is not needed again: a retry prepares its own.
    Transmission answer = co_await transmit(m_network, std::move(prepared->outgoing));
    if (!self)
        throw HttpException(answer.toError());
    if (answer.accepted())
        co_return co_await responseStep(std::move(call), std::move(answer));
    co_return co_await errorStep(std::move(call), prepared, answer.toError());
}

QCoro::Task<std::shared_ptr<ApiClient::Prepared>> ApiClient::requestStep(std::shared_ptr<Call> call)
{
    QPointer<ApiClient> self(this);
    const ApiRequest &request = call->request;
    const RequestOptions &options = request.options;
    const QString method = QString::fromLatin1(request.method);
    const QUrl url = resolve(request.path, request.query);

    // 1, 2: the allow-list, and the authentication client's few paths.
    if (m_disposed || !m_config.acceptsApiUri(url, method))
        refuse(ApiFailure::backendProfileMismatchPath());
    const QString path = url.path();
    const QString &base = basePath();
    // `path` is the base followed by `rest` (exactly, or at least when `prefix`).
    const auto under = [&path, &base](QStringView rest, bool prefix = false) {
        if (!path.startsWith(base))
            return false;
        const QStringView tail = QStringView(path).sliced(base.size());
        return prefix ? tail.startsWith(rest) : tail == rest;
    };
    if (m_options.authOnly && !under(u"/auth/", true) && !under(u"/users/me/presence"))
        refuse(ApiFailure::backendProfileMismatchPath());

    // Kept off the coroutine frames: a frame that passes the allocator's small sizes costs a
    // consolidation of its free lists on every request.
    const auto made = std::make_shared<Prepared>();
    Prepared &prepared = *made;
    prepared.url = url;
    prepared.method = request.method;
    prepared.appVersionPath = under(u"/app-version");
    prepared.appVersion = method == u"GET" && prepared.appVersionPath;

    HttpHeaders headers{{"Accept", "application/json"}};
    for (const auto &[name, value] : options.headers.entries())
        headers.set(name, value);

    try {
        // 3 to 5: the session, the principal and the authentication headers.
        if (!prepared.appVersion && !options.skipAuth) {
            const AuthSessionPtr session = co_await readSession();
            if (!self)
                refuse(ApiFailure::backendProfileMismatchPath());
            std::optional<QString> principal;
            if (session)
                principal = session->principalNamespace();
            const bool principalHolds =
                (!m_options.requirePrincipal || (principal && principal == m_options.expectedPrincipal))
                && (!options.expectedPrincipal || options.expectedPrincipal == principal)
                && (!options.expectedCredentialGeneration
                    || (session && session->credentialGeneration() == *options.expectedCredentialGeneration));
            if (!principalHolds)
                refuse(ApiFailure::principalChangedBeforeSend());

            if (session) {
                if (session->backendProfile() != m_config.profile())
                    refuse(ApiFailure::backendProfileMismatchSession());
                const std::optional<CompanyRole> role = boundCompanyRole(*session);
                if (call->boundCompanyRole && call->boundCompanyRole != role)
                    refuse(ApiFailure::accessScopeChanged());

                headers.set("Authorization", "Bearer " + utf8(session->accessToken()));
                headers.set("X-Workspace-Id", utf8(session->user().workspaceId));
                headers.set("X-Device-Id", utf8(session->deviceId()));

                if (m_config.profile() == BackendProfile::company && session->user().isBranchDirector()) {
                    const bool bellGet = method == u"GET"
                        && (path.endsWith(QStringLiteral("/users/me/capabilities"))
                            || path.endsWith(QStringLiteral("/notifications")));
                    const bool bellPost = method == u"POST" && branchBellPost().match(path).hasMatch();
                    if (bellGet || bellPost)
                        headers.set("X-VUR-Desktop-Branch-Bell", "1");
                }

                call->principalBinding = principal;
                call->credentialGeneration = session->credentialGeneration();
                call->boundCompanyRole = role;
            }
        }

        // 6: the ERP features this address may carry.
        if (auto features = applyBranchManagementFeature(m_config, headers.value("X-VUR-ERP-Features"), url, method))
            headers.set("X-VUR-ERP-Features", *features);
        else
            headers.remove("X-VUR-ERP-Features");

        // 7: every attempt its own id.
        headers.set("X-Request-Id", newRequestId());

        // 8: the attendance capture's last word before it leaves.
        if (method == u"POST" && path == QStringLiteral("/api/erp-mobile/v1/attendance/capture")
            && options.beforeAttendanceCaptureDispatch) {
            try {
                options.beforeAttendanceCaptureDispatch();
            } catch (const ApiFailure &failure) {
                refuse(failure);
            }
        }

        requireHeaderSafe(headers);
    } catch (const HttpException &) {
        throw;
    } catch (...) {
        refuse(ApiFailure::secureStorageUnavailable());
    }

    QNetworkRequest networkRequest(url);
    applyBaseRequestSettings(networkRequest);
    if (const auto *json = std::get_if<boost::json::value>(&request.body)) {
        if (!headers.contains("Content-Type"))
            headers.set("Content-Type", "application/json");
        prepared.outgoing.body = QByteArray::fromStdString(boost::json::serialize(*json));
    } else if (const auto *form = std::get_if<MultipartForm>(&request.body)) {
        // The form sets its own Content-Type with the boundary.
        headers.remove("Content-Type");
        prepared.outgoing.body = *form;
    }
    for (const auto &[name, value] : headers.entries())
        networkRequest.setRawHeader(name, value);
    prepared.authorization = headers.value("Authorization").value_or(QByteArray());
    prepared.outgoing.request = networkRequest;
    prepared.outgoing.method = request.method;
    prepared.outgoing.limits = limitsFor(options);
    prepared.outgoing.onSendProgress = options.onSendProgress;
    prepared.outgoing.cancel = options.cancel;
    prepared.outgoing.maxBodyBytes = options.maxBodyBytes;
    prepared.outgoing.bodySink = options.bodySink;
    prepared.outgoing.admit = options.admitAnswer;
    co_return made;
}

QCoro::Task<ApiResponse> ApiClient::responseStep(std::shared_ptr<Call> call, Transmission answer)
{
    QPointer<ApiClient> self(this);
    ApiResponse response;
    response.statusCode = *answer.status;
    response.headers = answer.headers;
    response.url = answer.url;

    if (call->request.options.responseType == ResponseType::json) {
        if (response.statusCode != 204) {
            std::optional<boost::json::value> body = decodeJson(answer.body);
            const bool envelope = body && (body->is_array() || body->is_object());
            const boost::json::value *ok = envelope && body->is_object() ? body->as_object().if_contains("ok") : nullptr;
            if (!envelope || (ok && ok->is_bool() && !ok->as_bool()))
                throw HttpException(attached(ApiFailure::invalidResponse(), answer));
            response.data = std::move(*body);
        }
    } else {
        response.bytes = std::move(answer.body);
    }

    if (call->principalBinding) {
        AuthSessionPtr session;
        bool unreadable = false;
        try {
            session = co_await readSession();
        } catch (...) {
            unreadable = true;
        }
        if (unreadable)
            throw HttpException(attached(ApiFailure::secureStorageUnavailable(), answer));
        if (!self || m_disposed || !session)
            throw HttpException(attached(ApiFailure::principalChangedAnswer(), answer));
        bool sameOwner = false;
        bool sameRole = false;
        try {
            sameOwner = session->principalNamespace() == *call->principalBinding
                && session->credentialGeneration() == call->credentialGeneration;
            sameRole = boundCompanyRole(*session) == call->boundCompanyRole;
        } catch (...) {
            throw HttpException(attached(ApiFailure::secureStorageUnavailable(), answer));
        }
        if (!sameOwner)
            throw HttpException(attached(ApiFailure::principalChangedAnswer(), answer));
        if (!sameRole)
            throw HttpException(attached(ApiFailure::accessScopeChanged(), answer));
    }
    co_return response;
}

QCoro::Task<ApiResponse> ApiClient::errorStep(std::shared_ptr<Call> call, std::shared_ptr<Prepared> sent, HttpError error)
{
    QPointer<ApiClient> self(this);
    // 1, 2: the client's own failures, and requests that never refresh, pass unchanged.
    const RequestOptions &options = call->request.options;
    if (error.failure || options.skipAuth || options.passiveSession || sent->appVersionPath)
        throw HttpException(std::move(error));

    AuthSessionPtr retryWith;
    try {
        // 3, 4: the request must still belong to the stored session.
        const AuthSessionPtr session = co_await readSession();
        if (!self || m_disposed)
            throw HttpException(error);
        if (call->principalBinding
            && (!session || session->principalNamespace() != *call->principalBinding
                || session->credentialGeneration() != call->credentialGeneration))
            throw HttpException(error);

        // 5: the role it was made under.
        if (call->boundCompanyRole && (!session || boundCompanyRole(*session) != call->boundCompanyRole))
            throw HttpException(replaced(error, ApiFailure::accessScopeChanged()));

        // 6: a workspace that moved to another backend.
        const boost::json::object *body = error.body ? error.body->if_object() : nullptr;
        const boost::json::value *code = body ? member(*body, "code") : nullptr;
        if (m_config.profile() == BackendProfile::zoviri && error.status == 409 && code
            && jsonTextForm(*code) == u"WORKSPACE_MOVED" && m_config.acceptsApiUri(sent->url, QStringLiteral("GET"))
            && session && session->backendProfile() == BackendProfile::zoviri && session->user().workspaceId == u"1"
            && sent->authorization == "Bearer " + utf8(session->accessToken())) {
            const bool moved = co_await rt::withTimeout(m_store.markWorkspaceMoved(session), m_options.storageTimeout);
            if (self && moved && !m_disposed)
                m_workspaceMoved.add();
            throw HttpException(error);
        }

        // 7: refresh once and repeat.
        if (error.status != 401 || call->retried || sent->url.path().contains(QStringLiteral("/auth/token")))
            throw HttpException(error);
        if (!session || !call->principalBinding || !call->credentialGeneration)
            throw HttpException(error);

        RefreshResult result{false, session};
        if (sent->authorization == "Bearer " + utf8(session->accessToken())) {
            const rt::Shared<RefreshResult> pending = refreshSession(session);
            result = co_await pending;
            if (!self)
                throw HttpException(error);
            if (!result.lateClearing.isNull()) {
                // The rejected session is still being cleared: the caller hears of the storage,
                // and the expiry follows when the clearing lands.
                announceLateExpiry(self, pending, result.lateClearing);
                throw HttpException(replaced(error, ApiFailure::secureStorageUnavailable()));
            }
            if (result.expired && !result.session) {
                announceExpiry(pending);
                throw HttpException(error);
            }
        }
        if (!result.session)
            throw HttpException(replaced(error, ApiFailure::authRefreshUnavailable()));
        if (call->boundCompanyRole && boundCompanyRole(*result.session) != call->boundCompanyRole)
            throw HttpException(replaced(error, ApiFailure::accessScopeChanged()));
        retryWith = result.session;
    } catch (const HttpException &) {
        throw;
    } catch (...) {
        throw HttpException(replaced(error, ApiFailure::secureStorageUnavailable()));
    }

    // The repeat runs all three steps again, with the bindings of the first attempt as its
    // expectations; its answer or error is the request's.
    call->retried = true;
    call->request.options.expectedPrincipal = call->principalBinding;
    call->request.options.expectedCredentialGeneration = call->credentialGeneration;
    call->request.options.headers.set("Authorization", "Bearer " + utf8(retryWith->accessToken()));
    co_return co_await attempt(std::move(call));
}

QCoro::Task<AuthSessionPtr> ApiClient::readSession()
{
    if (m_disposed)
        throw rt::StateError(disposedMessage());
    // A store that answers at once leaves nothing to race against disposal or the storage limit.
    QCoro::Task<AuthSessionPtr> read = m_store.readSession();
    if (read.isReady())
        co_return co_await std::move(read);
    QPointer<ApiClient> self(this);
    const quint64 id = ++m_nextReadId;
    rt::Shared<AuthSessionPtr> pending;
    {
        rt::Completer<AuthSessionPtr> outcome;
        pending = outcome.shared();
        m_pendingReads.insert(id, outcome);
        settle(rt::withTimeout(std::move(read), m_options.storageTimeout), outcome);
    }
    AuthSessionPtr session;
    std::exception_ptr failure;
    try {
        session = co_await pending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        m_pendingReads.remove(id);
    if (failure)
        std::rethrow_exception(failure);
    if (!self || m_disposed)
        throw rt::StateError(disposedMessage());
    co_return session;
}

void ApiClient::failPendingReads()
{
    const auto pending = std::exchange(m_pendingReads, {});
    if (pending.isEmpty())
        return;
    // Posted, so the waiters do not resume inside dispose().
    QMetaObject::invokeMethod(
        this,
        [pending] {
            for (const auto &outcome : pending)
                outcome.completeError(rt::StateError(disposedMessage()));
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ApiClient::dispose()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    failPendingReads();
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->abort();
    m_sessionExpired.close();
    m_workspaceMoved.close();
    m_committedAccessChanges.close();
}

QCoro::Task<SessionScope> ApiClient::verifiedSessionScope()
{
    QPointer<ApiClient> self(this);
    const AuthSessionPtr session = co_await readSession();
    if (!self || m_disposed || !session || session->backendProfile() != m_config.profile())
        throw ApiFailure::principalChanged();
    const QString principal = session->principalNamespace();
    if (m_options.requirePrincipal && principal != m_options.expectedPrincipal)
        throw ApiFailure::principalChanged();
    co_return SessionScope{session->credentialGeneration(), principal};
}

QCoro::Task<QString> ApiClient::verifiedPrincipal()
{
    const SessionScope scope = co_await verifiedSessionScope();
    co_return scope.principal;
}

bool ApiClient::supportsBranchManagementAt(const QUrl &address, const QString &method) const
{
    return m_config.profile() == BackendProfile::company && BackendProfile::company.acceptsOrigin(address)
        && m_config.acceptsApiUri(address, method);
}

std::optional<QByteArray> ApiClient::applyBranchManagementFeature(const AppConfig &config,
                                                                  const std::optional<QByteArray> &present,
                                                                  const QUrl &address, const QString &method)
{
    QList<QByteArray> tokens;
    bool offboardReceipt = false;
    const QList<QByteArray> parts = present && !present->isEmpty() ? present->split(',') : QList<QByteArray>();
    for (const QByteArray &part : parts) {
        const QByteArray token = part.trimmed();
        if (token.isEmpty() || token == branchManagementFeature || tokens.contains(token))
            continue;
        if (token == offboardReceiptFeature) {
            offboardReceipt = true;
            continue;
        }
        tokens.append(token);
    }
    const bool supported = config.profile() == BackendProfile::company
        && BackendProfile::company.acceptsOrigin(address) && config.acceptsApiUri(address, method);
    if (supported)
        tokens.append(branchManagementFeature);
    if (offboardReceipt) {
        const QString path = address.path();
        if ((method == u"GET" && officerRecord().match(path).hasMatch())
            || (method == u"PATCH" && officerStatus().match(path).hasMatch()))
            tokens.append(offboardReceiptFeature);
    }
    if (tokens.isEmpty())
        return std::nullopt;
    return tokens.join(',');
}

std::optional<CompanyRole> ApiClient::boundCompanyRole(const AuthSession &session)
{
    if (session.backendProfile() != BackendProfile::company)
        return std::nullopt;
    const AppUser &user = session.user();
    return CompanyRole{user.companyRoleCode.value_or(user.role.name()), user.role};
}

boost::json::object ApiClient::unwrap(const boost::json::value &body)
{
    const boost::json::object *map = body.if_object();
    if (!map)
        return {};
    if (const boost::json::value *data = map->if_contains("data"); data && data->is_object())
        return data->as_object();
    return *map;
}

std::vector<boost::json::object> ApiClient::items(const boost::json::value &body)
{
    const boost::json::array &list = itemList(body);
    std::vector<boost::json::object> records;
    records.reserve(list.size());
    for (const boost::json::value &element : list)
        records.push_back(element.as_object());
    return records;
}

const boost::json::array &ApiClient::itemList(const boost::json::value &body)
{
    const boost::json::value *current = &body;
    for (int look = 0; look < 3 && current; ++look) {
        if (const boost::json::array *list = current->if_array()) {
            for (const boost::json::value &element : *list) {
                if (!element.is_object())
                    throw ApiFailure::invalidList();
            }
            return *list;
        }
        const boost::json::object *map = current->if_object();
        if (!map)
            break;
        if (const boost::json::value *ok = map->if_contains("ok"); ok && ok->is_bool() && !ok->as_bool())
            break;
        current = member(*map, "data");
        if (!current)
            current = member(*map, "items");
        if (!current)
            current = member(*map, "results");
    }
    throw ApiFailure::invalidList();
}

// ---- session refresh ----

rt::Shared<ApiClient::RefreshResult> ApiClient::refreshSession(AuthSessionPtr session)
{
    // Consulted and filled with no wait in between, so every failure with the same token, from any
    // client of the process, shares the one refresh.
    const QString key = QStringList{m_config.apiBaseUri().toString(), session->principalNamespace(),
                                    session->credentialGeneration(), session->deviceId(), session->refreshToken()}
                            .join(u'|');
    auto &refreshes = sharedRefreshes();
    if (const auto found = refreshes.constFind(key); found != refreshes.constEnd())
        return *found;

    RefreshContext context{m_config,
                           m_store,
                           m_options.requirePrincipal,
                           m_options.expectedPrincipal,
                           m_options.refreshTimeout,
                           m_options.storageTimeout,
                           QPointer<ApiClient>(this)};
    rt::Shared<RefreshResult> pending(performRefresh(std::move(context), std::move(session)));
    refreshes.insert(key, pending);
    forgetRefreshWhenDone(key, pending);
    return pending;
}

QCoro::Task<void> ApiClient::forgetRefreshWhenDone(QString key, rt::Shared<RefreshResult> pending)
{
    co_await pending.settled();
    auto &refreshes = sharedRefreshes();
    if (const auto found = refreshes.constFind(key); found != refreshes.constEnd() && *found == pending)
        refreshes.remove(key);
}

QCoro::Task<ApiClient::RefreshResult> ApiClient::performRefresh(RefreshContext context, AuthSessionPtr old)
{
    const auto bounded = [&context](auto task) { return rt::withTimeout(std::move(task), context.storageTimeout); };

    bool rejected = false;
    try {
        // 1
        if (old->refreshToken().isEmpty() || old->backendProfile() != context.config.profile())
            co_return RefreshResult{};
        if (context.requirePrincipal && old->principalNamespace() != context.expectedPrincipal)
            co_return RefreshResult{};

        // 2: a client of its own, without the steps; closed whatever the outcome.
        const auto network = std::make_unique<QNetworkAccessManager>();
        network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        network->setAutoDeleteReplies(false);

        // 3: the attempt id, kept across repeats of this refresh.
        const std::optional<QString> attemptId = co_await bounded(context.store.refreshAttempt(old));
        if (!attemptId) {
            const AuthSessionPtr stored = co_await bounded(context.store.readSession());
            if (stored && sameLogin(*stored, *old) && !stored->accessToken().isEmpty()
                && stored->accessToken() != old->accessToken())
                co_return RefreshResult{false, stored};
            co_return RefreshResult{};
        }

        // 4
        QUrl address = context.config.apiBaseUri();
        QString path = address.path();
        while (path.endsWith(u'/'))
            path.chop(1);
        address.setPath(path + QStringLiteral("/auth/token"));
        QNetworkRequest request(address);
        applyBaseRequestSettings(request);
        HttpHeaders headers{{"Accept", "application/json"},
                            {"Content-Type", "application/json"},
                            {"X-VUR-Device", utf8(old->deviceId())}};
        if (auto features = applyBranchManagementFeature(context.config, std::nullopt, address, QStringLiteral("POST")))
            headers.set("X-VUR-ERP-Features", *features);
        requireHeaderSafe(headers);
        for (const auto &[name, value] : headers.entries())
            request.setRawHeader(name, value);
        const boost::json::object body{{"grant_type", "refresh_token"},
                                       {"refresh_token", utf8(old->refreshToken()).toStdString()},
                                       {"device_id", utf8(old->deviceId()).toStdString()},
                                       {"refresh_attempt_id", utf8(*attemptId).toStdString()}};
        OutgoingRequest outgoing;
        outgoing.request = request;
        outgoing.method = "POST";
        outgoing.body = QByteArray::fromStdString(boost::json::serialize(body));
        outgoing.limits = {context.refreshTimeout, context.refreshTimeout, context.refreshTimeout};
        const Transmission answer = co_await transmit(network.get(), std::move(outgoing));

        if (!answer.accepted()) {
            const HttpError error = answer.toError();
            const boost::json::object *map = error.body ? error.body->if_object() : nullptr;
            const boost::json::value *code = map ? member(*map, "code") : nullptr;
            const QString codeText = code ? jsonTextForm(*code) : QString();
            rejected = (error.status == 400 || error.status == 401)
                && (codeText == u"refresh_token_invalid" || codeText == u"refresh_token_revoked"
                    || codeText == u"invalid_grant");
            if (!rejected)
                co_return RefreshResult{};
        } else {
            // 5: a sign-out or another replacement meanwhile wins over this refresh.
            const AuthSessionPtr stored = co_await bounded(context.store.readSession());
            if (!stored || !sameLogin(*stored, *old) || stored->accessToken() != old->accessToken()
                || stored->refreshToken() != old->refreshToken())
                co_return RefreshResult{};

            const std::optional<boost::json::value> decoded = decodeJson(answer.body);
            if (!decoded)
                co_return RefreshResult{};
            boost::json::object map = unwrap(*decoded);

            // 6
            if (const boost::json::value *device = member(map, "device_id"); device && jsonTextForm(*device) != old->deviceId())
                co_return RefreshResult{};

            // 7: the login's identity is carried over, never taken from the answer. Without a
            // user in the answer the old one stays exactly as it is, not as its stored form would
            // read back.
            map["device_id"] = utf8(old->deviceId()).toStdString();
            if (!member(map, "refresh_token"))
                map["refresh_token"] = utf8(old->refreshToken()).toStdString();
            map["backend_profile"] = utf8(old->backendProfile().key()).toStdString();
            map["legacy_local_storage"] = old->legacyLocalStorage();
            map["session_generation"] = utf8(old->credentialGeneration()).toStdString();
            const AuthSessionPtr fresh =
                member(map, "user") ? AuthSession::fromJson(map) : AuthSession::fromJson(map, old->user());

            // 8
            if (fresh->user().id != old->user().id || fresh->user().workspaceId != old->user().workspaceId
                || fresh->deviceId() != old->deviceId() || fresh->backendProfile() != context.config.profile()
                || fresh->accessToken().isEmpty() || fresh->refreshToken().isEmpty())
                co_return RefreshResult{};

            // 9: a write that outlives the limit still lands. The callers are told the refresh
            // failed (the stored sign-in stays valid, old or new), and when it does land, the
            // refresh was committed after all: its access change is announced then.
            const rt::Shared<bool> committing(context.store.replaceSessionIfCurrent(old, fresh));
            bool committed = false;
            bool late = false;
            try {
                committed = co_await bounded(committing.get());
            } catch (const rt::TimeoutException &) {
                late = true;
            }
            if (late) {
                announceLateCommit(context.client, old, fresh, committing);
                co_return RefreshResult{};
            }
            if (!committed)
                co_return RefreshResult{};

            // 10
            if (context.client)
                context.client->announceAccessChange(*old, *fresh);
            co_return RefreshResult{false, fresh};
        }
    } catch (...) {
        // Network loss, a server error, a malformed answer or slow storage never signs anyone out.
        co_return RefreshResult{};
    }

    // The server rejected the token: clear the session unless another refresh already replaced
    // it. A failure to clear ends the refresh with that failure; a clearing that outlives the
    // limit goes on, and its callers announce the expiry when it lands.
    Q_ASSERT(rejected);
    const rt::Shared<bool> clearing(context.store.replaceSessionIfCurrent(old, nullptr));
    bool cleared = false;
    bool late = false;
    try {
        cleared = co_await bounded(clearing.get());
    } catch (const rt::TimeoutException &) {
        late = true;
    }
    if (late)
        co_return RefreshResult{false, nullptr, clearing};
    co_return RefreshResult{cleared, nullptr};
}

QCoro::Task<void> ApiClient::announceLateCommit(QPointer<ApiClient> client, AuthSessionPtr old, AuthSessionPtr fresh,
                                                rt::Shared<bool> committing)
{
    bool committed = false;
    try {
        committed = co_await committing;
    } catch (...) {
        // Not written: the old session stays, as the callers were told.
    }
    if (committed && client)
        client->announceAccessChange(*old, *fresh);
}

QCoro::Task<void> ApiClient::announceLateExpiry(QPointer<ApiClient> client, rt::Shared<RefreshResult> refresh,
                                                rt::Shared<bool> clearing)
{
    bool cleared = false;
    try {
        cleared = co_await clearing;
    } catch (...) {
        // Not cleared: the stored session stays, as the callers were told.
    }
    if (cleared && client)
        client->announceExpiry(refresh);
}

void ApiClient::announceExpiry(const rt::Shared<RefreshResult> &refresh)
{
    if (m_disposed || m_announcedExpiry == refresh)
        return;
    m_announcedExpiry = refresh;
    m_sessionExpired.add();
}

void ApiClient::announceAccessChange(const AuthSession &old, const AuthSession &fresh)
{
    if (!m_disposed && boundCompanyRole(old) != boundCompanyRole(fresh))
        m_committedAccessChanges.add({fresh.credentialGeneration(), fresh.principalNamespace()});
}

} // namespace vudar
