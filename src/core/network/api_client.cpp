/*
 * Sends HTTP requests under the stored session and hands an answer back only while that session
 * still owns it. Each verb method goes through send() into attempt(), which prepares the request,
 * transmits it and passes the result to responseStep() or errorStep(); the error step can refresh
 * the session and run attempt() once more. A shared Call carries the request and the session it
 * was bound to across both attempts, while a Prepared belongs to a single attempt. The client can
 * be deleted or disposed during a co_await, so the steps check a QPointer and then m_disposed
 * before they go on using members.
 */
#include "core/network/api_client.h"

#include "core/network/api_client_core.h"
#include "core/network/request_policy.h"
#include "core/network/transport_fault.h"
#include "core/utils/json_text.h"
#include "runtime/errors.h"
#include "runtime/timeout.h"

#include <QMetaObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstring>
#include <exception>

namespace vudar {

namespace apiclient {

// Gives nothing for empty or malformed text, so callers need no exception handling. With
// `intoArena` the tree is built in one growing block that is released as a whole: 40,000 bytes of
// text reserve a first block of 80,000.
std::optional<boost::json::value> decodeJson(const QByteArray &bytes, bool intoArena)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // Left as it is, this stands for the default heap resource, so the parse call below serves
    // both cases.
    boost::json::storage_ptr storage;
    // A decoded tree takes about twice the text: one first block holds most pages whole.
    if (intoArena)
        storage = boost::json::make_shared_resource<boost::json::monotonic_resource>(2 * std::size_t(bytes.size()));
    boost::json::error_code failed;
    boost::json::value decoded =
        boost::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), failed, std::move(storage));
    if (failed)
        return std::nullopt;
    // The tree holds a counted reference to its arena, which keeps the block alive after this
    // function's own pointer is gone.
    return decoded;
}

// A CR or LF inside a name or value would end the header line early and start another, so the
// request is stopped before it is built. Names are checked as well as values, since callers supply
// both.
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

} // namespace apiclient

namespace {

using apiclient::decodeJson;
using apiclient::member;
using apiclient::utf8;

// One text for reads begun after disposal and for those cut off by it, so both fail alike.
const QString &disposedMessage()
{
    static const QString text = QStringLiteral("Client disposed");
    return text;
}

// Ends a request with one of the client's own failures.
[[noreturn]] void refuse(const ApiFailure &failure)
{
    // Throws HttpException, the one type that requestStep() lets through its catch-all unchanged.
    throw HttpException(HttpError::carrying(failure));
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
    // The error is taken by value, so the caller's own copy keeps its first failure and can still
    // be thrown as it was.
    error.failure = failure.clone();
    return error;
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
    // The high half of byte 6 becomes the version: 0xAB turns into 0x4B.
    bytes[6] = uchar((bytes[6] & 0x0f) | 0x40);
    // The top two bits of byte 8 become binary 10, the variant: 0xFF turns into 0xBF, so this
    // group starts with 8, 9, a or b.
    bytes[8] = uchar((bytes[8] & 0x3f) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    // Nothing is filled in beforehand: 16 bytes give 32 digits and the loop adds 4 dashes, which
    // covers exactly these 36 characters.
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

// Keys and values are escaped separately, so a separator inside one cannot split the pair: key "a
// b" with value "c&d" gives a%20b=c%26d. Order and repeated keys are kept.
QString encodedQuery(const QueryItems &items)
{
    QString query;
    for (const auto &[key, value] : items) {
        // Even a pair with an empty key and value adds its '=', so an empty string here means the
        // first pair.
        if (!query.isEmpty())
            query += u'&';
        query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'='
            + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return query;
}

// Carries a task's result or its exception over to a completer. Both arguments are held by value
// in the coroutine, so it can run on after its caller has dropped the returned task.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, rt::Completer<T> target)
{
    try {
        target.complete(co_await task);
    } catch (...) {
        target.completeError(std::current_exception());
    }
}

} // namespace

// ---- the client ----

struct ApiClient::Call {
    // Changed on the way: send() upper-cases the method, and errorStep() sets the expected
    // principal, generation and Authorization header before the repeat.
    ApiRequest request;
    // Set by the request step from the session the request was made with.
    std::optional<QString> principalBinding;
    // Filled together with the principal in authenticate(); a request sent without a session
    // leaves it empty.
    std::optional<QString> credentialGeneration;
    // Also empty for a session outside the company profile, so the role checks before sending and
    // after an error are skipped when nothing is bound.
    std::optional<CompanyRole> boundCompanyRole;
    // Set by the error step: the request was already repeated after a refresh.
    bool retried = false;
};

struct ApiClient::Prepared {
    QUrl url;
    // GET of the app-version path: sent without a session.
    bool appVersion = false;
    // The app-version path by any method: its failures never start a refresh.
    bool appVersionPath = false;
    // The Authorization value that really went out, empty when there was none. The error path
    // compares it with the stored token to tell whether the refused token is still the current
    // one.
    QByteArray authorization;
    // attempt() moves this out when it transmits; afterwards only the other fields may be read.
    OutgoingRequest outgoing;
};

ApiClient::ApiClient(AppConfig config, SecureTokenStore store, ApiClientOptions options, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_store(std::move(store)), m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this))
{
    // Redirects come back as answers instead of being followed, because admit() checks only the
    // address it is given and would not see the new target.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Replies stay children of the manager until they are deleted explicitly, which is how
    // abortReplies() finds them.
    m_network->setAutoDeleteReplies(false);
    // The configuration never changes after construction: its base path is worked out once.
    m_basePath = m_config.apiBaseUri().path();
    // "/api/" becomes "/api" and "/" becomes empty; resolve() puts its own slash after the base.
    while (m_basePath.endsWith(u'/'))
        m_basePath.chop(1);
}

ApiClient::~ApiClient()
{
    // Set before the aborts: a QPointer to this object is cleared only in ~QObject, so until then
    // the flag alone shows that the client is going away.
    m_disposed = true;
    // Waiters resume on a later turn and find the client gone.
    abortReplies();
}

void ApiClient::abortReplies()
{
    // Newest first: aborting a request in flight frees its connection, and the network thread
    // would start the next queued request on it before that request's own abort arrived.
    const QList<QNetworkReply *> replies = m_network->findChildren<QNetworkReply *>();
    // Children are listed in the order they were added, so walking backwards starts with the
    // newest request.
    for (auto it = replies.crbegin(); it != replies.crend(); ++it)
        (*it)->abort();
}


// Starts from the client's limits and lets the request override each one separately, so setting
// only the send timeout keeps the client's receive timeout.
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
        // Read encoded and set again in tolerant mode, so an escaped slash (%2F) inside a segment
        // stays escaped instead of becoming a separator.
        QString relative = given.path(QUrl::FullyEncoded);
        while (relative.startsWith(u'/'))
            relative.remove(0, 1);
        url.setPath(basePath() + u'/' + relative, QUrl::TolerantMode);
        // Each setter re-parses the address: only what differs from the base is set.
        if (given.hasQuery() || url.hasQuery())
            url.setQuery(given.query(QUrl::FullyEncoded), QUrl::TolerantMode);
        // The base address's own query and fragment are not carried over: what the path does not
        // bring is cleared.
        if (given.hasFragment())
            url.setFragment(given.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
        else if (url.hasFragment())
            url.setFragment(QString());
    }
    // Items go after a query already written in the path, and are added to absolute addresses too.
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
    // Later comparisons with "GET" are case-sensitive, so the method is brought to upper case
    // once, before the first step.
    call->request.method = call->request.method.toUpper();
    return attempt(std::move(call));
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QueryItems query, RequestOptions options)
{
    return send(ApiRequest{"GET", std::move(path), std::move(query), {}, std::move(options)});
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, RequestBody body, RequestOptions options)
{
    // Takes no query items, like the other methods with a body: a query can be written into the
    // path, where resolve() keeps it.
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

namespace {

// One hook for the whole process, shared by all clients. It is created on first use, and attempt()
// tests it before calling it.
TransportFault &transportFault()
{
    static TransportFault fault;
    return fault;
}

} // namespace

void setTransportFaultForTesting(TransportFault fault)
{
    transportFault() = std::move(fault);
}

// One full pass: prepare, wait if asked, transmit, then judge the answer. errorStep() calls it
// again for the repeat, so everything that must last from one pass to the next lives in `call`.
QCoro::Task<ApiResponse> ApiClient::attempt(std::shared_ptr<Call> call)
{
    QPointer<ApiClient> self(this);
    const std::shared_ptr<Prepared> prepared = co_await requestStep(call);
    // The order of the test matters: m_disposed may be read only once `self` shows that the client
    // still exists.
    if (!self || m_disposed)
        refuse(ApiFailure::backendProfileMismatchPath());
    if (!call->request.options.sendAfter.isNull()) {
        // The wait comes after the session was read and the headers were built, so the request
        // leaves with the token from before the wait.
        const rt::Shared<> ready = call->request.options.sendAfter;
        co_await ready;
        if (!self || m_disposed)
            refuse(ApiFailure::backendProfileMismatchPath());
    }

    // The outgoing request is not needed again: a retry prepares its own.
    Transmission answer = co_await transmit(m_network, std::move(prepared->outgoing));
    // Without the client the session cannot be read again, so even an accepted answer ends as an
    // exception.
    if (!self)
        throw HttpException(answer.toError());
    // Called after the server has accepted the request; whatever it throws ends the call without
    // responseStep() or errorStep().
    if (answer.accepted() && transportFault())
        transportFault()(call->request.method, call->request.path);
    if (answer.accepted())
        co_return co_await responseStep(std::move(call), std::move(answer));
    co_return co_await errorStep(std::move(call), prepared, answer.toError());
}

// Turns the call into a request ready to send. The address is admitted before the session is read,
// so a refused one does not touch the store.
QCoro::Task<std::shared_ptr<ApiClient::Prepared>> ApiClient::requestStep(std::shared_ptr<Call> call)
{
    QPointer<ApiClient> self(this);
    const ApiRequest &request = call->request;
    const RequestOptions &options = request.options;
    const QString method = QString::fromLatin1(request.method);
    // Kept off the coroutine frames: a frame that passes the allocator's small sizes costs a
    // consolidation of its free lists on every request.
    const QUrl url = resolve(request.path, request.query);
    const QString path = url.path();
    const std::shared_ptr<Prepared> made = admit(url, path, method);
    Prepared &prepared = *made;

    // Later sources win: the caller's headers can replace Accept, and the session's headers and
    // the request id are set over the caller's.
    HttpHeaders headers{{"Accept", "application/json"}};
    for (const auto &[name, value] : options.headers.entries())
        headers.set(name, value);

    try {
        // A request that skips this block gets no bindings, so responseStep() delivers its answer
        // without an ownership check.
        if (!prepared.appVersion && !options.skipAuth) {
            const AuthSessionPtr session = co_await readSession();
            if (!self)
                refuse(ApiFailure::backendProfileMismatchPath());
            authenticate(*call, session, method, path, headers);
        }
        RequestPolicy::mergeErpFeatures(headers, m_config, url, method);
        // Every attempt its own id.
        headers.set("X-Request-Id", newRequestId());
        // The caller's last word before the request leaves.
        try {
            // An ApiFailure from this check is wrapped at once; left bare, it would fall into the
            // catch-all below and reach the caller as a storage failure.
            RequestPolicy::beforeDispatch(options, method, path);
        } catch (const ApiFailure &failure) {
            refuse(failure);
        }
        // Runs after the caller, the session and the policy have added their headers, so all of
        // these are covered.
        apiclient::requireHeaderSafe(headers);
    } catch (const HttpException &) {
        throw;
    } catch (...) {
        // Anything that is not already an HttpException, such as a session read that failed or
        // timed out, reaches the caller as this one failure.
        refuse(ApiFailure::secureStorageUnavailable());
    }

    buildOutgoing(prepared, request, headers);
    co_return made;
}

// Refuses a disposed client or an address outside the allow-list before any per-attempt state
// exists, then marks the app-version path.
std::shared_ptr<ApiClient::Prepared> ApiClient::admit(const QUrl &url, const QString &path, const QString &method) const
{
    // The allow-list, and the authentication client's few paths.
    if (m_disposed || !m_config.acceptsApiUri(url, method))
        refuse(ApiFailure::backendProfileMismatchPath());
    const QString &base = basePath();
    // `path` is the base followed by `rest` (exactly, or at least when `prefix`).
    const auto under = [&path, &base](QStringView rest, bool prefix = false) {
        // With base "/api", "/api/auth/login" leaves "/auth/login". Each `rest` starts with a
        // slash, so "/apiary/auth/x" leaves "ary/auth/x" and does not match.
        if (!path.startsWith(base))
            return false;
        const QStringView tail = QStringView(path).sliced(base.size());
        return prefix ? tail.startsWith(rest) : tail == rest;
    };
    if (m_options.authOnly && !under(u"/auth/", true) && !under(u"/users/me/presence"))
        refuse(ApiFailure::backendProfileMismatchPath());

    const auto made = std::make_shared<Prepared>();
    made->url = url;
    made->appVersionPath = under(u"/app-version");
    made->appVersion = method == u"GET" && made->appVersionPath;
    return made;
}

// Checks that the stored session is the expected one, writes its headers and records it in the
// call. The checks come first, so a refused request gets neither a token nor new bindings.
void ApiClient::authenticate(Call &call, const AuthSessionPtr &session, const QString &method, const QString &path,
                             HttpHeaders &headers) const
{
    const RequestOptions &options = call.request.options;
    std::optional<QString> principal;
    if (session)
        principal = session->principalNamespace();
    // Three separate demands: the client's fixed principal, the request's expected principal and
    // its expected credential generation. A missing session fails whichever of them is set, and
    // passes when none is.
    const bool principalHolds = (!m_options.requirePrincipal || (principal && principal == m_options.expectedPrincipal))
        && (!options.expectedPrincipal || options.expectedPrincipal == principal)
        && (!options.expectedCredentialGeneration
            || (session && session->credentialGeneration() == *options.expectedCredentialGeneration));
    if (!principalHolds)
        refuse(ApiFailure::principalChangedBeforeSend());
    // Signed out with no expectation set: the request goes on without session headers and stays
    // unbound.
    if (!session)
        return;

    // Keeps a token issued for one backend profile from being sent to another.
    if (session->backendProfile() != m_config.profile())
        refuse(ApiFailure::backendProfileMismatchSession());
    const std::optional<CompanyRole> role = boundCompanyRole(*session);
    // Nothing is bound on the first attempt. On the repeat this stops a request whose user has
    // changed role since.
    if (call.boundCompanyRole && call.boundCompanyRole != role)
        refuse(ApiFailure::accessScopeChanged());

    headers.set("Authorization", "Bearer " + utf8(session->accessToken()));
    headers.set("X-Workspace-Id", utf8(session->user().workspaceId));
    headers.set("X-Device-Id", utf8(session->deviceId()));
    RequestPolicy::addBranchBell(headers, m_config, *session, method, path);

    // The values that responseStep() and errorStep() compare with the session stored by then.
    call.principalBinding = principal;
    call.credentialGeneration = session->credentialGeneration();
    call.boundCompanyRole = role;
}

// Settles the body and Content-Type first and copies the headers afterwards, since changes to
// `headers` after that copy would not be sent.
void ApiClient::buildOutgoing(Prepared &prepared, const ApiRequest &request, HttpHeaders &headers) const
{
    const RequestOptions &options = request.options;
    QNetworkRequest networkRequest(prepared.url);
    applyBaseRequestSettings(networkRequest);
    if (const auto *json = std::get_if<boost::json::value>(&request.body)) {
        // A Content-Type chosen by the caller is kept for a JSON body.
        if (!headers.contains("Content-Type"))
            headers.set("Content-Type", "application/json");
        // Written out from the call's own request on each attempt, so the repeat has its body
        // although the first one was moved away.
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
}

// Delivers an accepted answer only if the session it was asked for is still stored. The body is
// judged first, so an invalid answer fails without another read of the store.
QCoro::Task<ApiResponse> ApiClient::responseStep(std::shared_ptr<Call> call, Transmission answer)
{
    QPointer<ApiClient> self(this);
    ApiResponse response = delivered(*call, answer);
    if (!call->principalBinding)
        co_return response;

    // The answer must still belong to the session it was asked for.
    AuthSessionPtr session;
    bool unreadable = false;
    try {
        session = co_await readSession();
    } catch (...) {
        unreadable = true;
    }
    // The error carries the answer's status, from which the caller can tell that the server did
    // reply.
    if (unreadable)
        throw HttpException(attached(ApiFailure::secureStorageUnavailable(), answer));
    if (!self || m_disposed || !session)
        throw HttpException(attached(ApiFailure::principalChangedAnswer(), answer));
    bool sameOwner = false;
    bool sameRole = false;
    try {
        // Both must match: the same principal under another credential generation counts as a
        // different owner.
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
    co_return response;
}

// Builds the caller's response, and for JSON also decides whether the body counts as success.
// Non-JSON types get the raw bytes, moved out of the answer without looking inside.
ApiResponse ApiClient::delivered(const Call &call, Transmission &answer)
{
    ApiResponse response;
    // Needs an answer that has a status; attempt() comes this way only with accepted ones.
    response.statusCode = *answer.status;
    response.headers = answer.headers;
    response.url = answer.url;
    if (call.request.options.responseType != ResponseType::json) {
        response.bytes = std::move(answer.body);
        return response;
    }
    // A JSON answer is a map or a list, and a map whose "ok" is false is no success.
    if (response.statusCode != 204) {
        std::optional<boost::json::value> body = decodeJson(answer.body, call.request.options.decodeIntoArena);
        const bool envelope = body && (body->is_array() || body->is_object());
        const boost::json::value *ok = envelope && body->is_object() ? body->as_object().if_contains("ok") : nullptr;
        // A 200 with an empty body, a bare 5 or {"ok":false} fails here. {"ok":"no"} or a map
        // without "ok" passes, because only the boolean false counts.
        if (!envelope || (ok && ok->is_bool() && !ok->as_bool()))
            throw HttpException(attached(ApiFailure::invalidResponse(), answer));
        response.data = std::move(*body);
        // Shared, not copied: the text that was decoded, for whoever keeps the answer as text.
        response.bytes = answer.body;
    }
    return response;
}

// Decides whether a failed request is repeated. It ends in the original error, the same error with
// a more exact failure, or the outcome of a second attempt.
QCoro::Task<ApiResponse> ApiClient::errorStep(std::shared_ptr<Call> call, std::shared_ptr<Prepared> sent, HttpError error)
{
    QPointer<ApiClient> self(this);
    // The client's own failures, and requests that never refresh, pass unchanged.
    const RequestOptions &options = call->request.options;
    if (error.failure || options.skipAuth || options.passiveSession || sent->appVersionPath)
        throw HttpException(std::move(error));

    AuthSessionPtr retryWith;
    try {
        // The request must still belong to the stored session, and to the role it was made under.
        const AuthSessionPtr session = co_await readSession();
        if (!self || m_disposed)
            throw HttpException(error);
        // Another session is stored by now: the caller gets the original error, and no refresh is
        // started on the newcomer's behalf.
        if (call->principalBinding
            && (!session || session->principalNamespace() != *call->principalBinding
                || session->credentialGeneration() != call->credentialGeneration))
            throw HttpException(error);
        if (call->boundCompanyRole && (!session || boundCompanyRole(*session) != call->boundCompanyRole))
            throw HttpException(replaced(error, ApiFailure::accessScopeChanged()));

        if (isWorkspaceMove(error, *sent, session)) {
            const bool moved = co_await rt::withTimeout(m_store.markWorkspaceMoved(session), m_options.storageTimeout);
            // Listeners hear of the move only when the store reports that it marked it; the caller
            // gets the 409 either way.
            if (self && moved && !m_disposed)
                m_workspaceMoved.add();
            throw HttpException(error);
        }

        // Refresh once and repeat.
        if (error.status != 401 || call->retried || sent->url.path().contains(QStringLiteral("/auth/token")))
            throw HttpException(error);
        // A refresh needs a session that the request was bound to, so a request sent signed out
        // keeps its 401.
        if (!session || !call->principalBinding || !call->credentialGeneration)
            throw HttpException(error);
        retryWith = co_await sessionForRetry(call, sent, error, session);
        if (!self)
            throw HttpException(error);
    } catch (const HttpException &) {
        throw;
    } catch (...) {
        // Reached when reading or marking the session fails or runs out of time; the server's
        // answer stays in the error.
        throw HttpException(replaced(error, ApiFailure::secureStorageUnavailable()));
    }

    // The repeat runs all three steps again, with the bindings of the first attempt as its
    // expectations; its answer or error is the request's.
    call->retried = true;
    // authenticate() checks these on the repeat, so it is refused if another account or credential
    // generation is stored by then.
    call->request.options.expectedPrincipal = call->principalBinding;
    call->request.options.expectedCredentialGeneration = call->credentialGeneration;
    call->request.options.headers.set("Authorization", "Bearer " + utf8(retryWith->accessToken()));
    co_return co_await attempt(std::move(call));
}

// True only for a 409 whose body has the right code, and only while the stored session is still in
// the old workspace and holds the very token that was sent. A late answer to an older token
// therefore cannot mark a newer session.
bool ApiClient::isWorkspaceMove(const HttpError &error, const Prepared &sent, const AuthSessionPtr &session) const
{
    const boost::json::object *body = error.body ? error.body->if_object() : nullptr;
    const boost::json::value *code = body ? member(*body, "code") : nullptr;
    return m_config.profile() == BackendProfile::zoviri && error.status == 409 && code
        && jsonTextForm(*code) == u"WORKSPACE_MOVED" && m_config.acceptsApiUri(sent.url, QStringLiteral("GET")) && session
        && session->backendProfile() == BackendProfile::zoviri && session->user().workspaceId == u"1"
        && sent.authorization == "Bearer " + utf8(session->accessToken());
}

// Finds the session to repeat with, or throws the error the caller should see. A refresh is
// started only when the refused token is still the stored one.
QCoro::Task<AuthSessionPtr> ApiClient::sessionForRetry(std::shared_ptr<Call> call, std::shared_ptr<Prepared> sent,
                                                        HttpError error, AuthSessionPtr session)
{
    QPointer<ApiClient> self(this);
    // A request sent with an older token than the stored one is repeated with the stored session.
    SessionRefreshResult result{false, session, {}};
    // Example: two requests leave with token A and the first 401 refreshes it to B. The second 401
    // finds A sent but B stored, skips this block and repeats with B.
    if (sent->authorization == "Bearer " + utf8(session->accessToken())) {
        const rt::Shared<SessionRefreshResult> pending = refreshSession(session);
        result = co_await pending;
        if (!self)
            throw HttpException(error);
        if (!result.lateClearing.isNull()) {
            // The rejected session is still being cleared: the caller hears of the storage, and
            // the expiry follows when the clearing lands.
            announceLateExpiry(self, pending, result.lateClearing);
            throw HttpException(replaced(error, ApiFailure::secureStorageUnavailable()));
        }
        // The refresh ended the session: listeners are told, and the caller keeps the original
        // 401.
        if (result.expired && !result.session) {
            announceExpiry(pending);
            throw HttpException(error);
        }
    }
    // No session, yet not expired either: the refresh could not be done, which is reported
    // differently from a sign-out.
    if (!result.session)
        throw HttpException(replaced(error, ApiFailure::authRefreshUnavailable()));
    // The refreshed session may carry another role, and the request was made under the old one.
    if (call->boundCompanyRole && boundCompanyRole(*result.session) != call->boundCompanyRole)
        throw HttpException(replaced(error, ApiFailure::accessScopeChanged()));
    co_return result.session;
}

// Reads the stored session, but lets disposal or the storage limit end the wait. Throws StateError
// once the client is disposed.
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
        // Registered so that failPendingReads() can end this wait; otherwise settle() does, with
        // the session, an error or the timeout.
        m_pendingReads.insert(id, outcome);
        settle(rt::withTimeout(std::move(read), m_options.storageTimeout), outcome);
    }
    AuthSessionPtr session;
    // Held back so that the entry is removed after a failure as well as after a success.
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
    // The read may have succeeded while the client was being disposed; its session is then not
    // handed out.
    if (!self || m_disposed)
        throw rt::StateError(disposedMessage());
    co_return session;
}

void ApiClient::failPendingReads()
{
    // The map is emptied first and the posted call owns the entries, so waiters that remove their
    // own id do not disturb the loop.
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

// Calling it again does nothing. The flag goes up first, so code resumed by the failed reads or
// aborts sees it, and the announcing methods test it before using the streams closed here.
QCoro::Task<> ApiClient::dispose()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    failPendingReads();
    abortReplies();
    m_sessionExpired.close();
    m_workspaceMoved.close();
    m_committedAccessChanges.close();
}

// Tells who is signed in, for callers that bind later work to that session. Unlike send(), a
// mismatch throws a bare ApiFailure, not an HttpException.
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
    return RequestPolicy::branchManagementAt(m_config, address, method);
}

std::optional<QByteArray> ApiClient::applyBranchManagementFeature(const AppConfig &config,
                                                                  const std::optional<QByteArray> &present,
                                                                  const QUrl &address, const QString &method)
{
    return RequestPolicy::erpFeatures(config, present, address, method);
}

// The role that answers are tied to, or nothing outside the company profile, where two sessions
// then compare as equal.
std::optional<CompanyRole> ApiClient::boundCompanyRole(const AuthSession &session)
{
    if (session.backendProfile() != BackendProfile::company)
        return std::nullopt;
    const AppUser &user = session.user();
    // Without a company role code the role's name stands in, so the pair has a code in both cases.
    return CompanyRole{user.companyRoleCode.value_or(user.role.name()), user.role};
}

// ---- session refresh ----

rt::Shared<SessionRefreshResult> ApiClient::refreshSession(AuthSessionPtr session)
{
    // The settings hold their own copies and the callback only a QPointer, so a refresh that
    // outlasts this client does not call into a deleted object.
    SessionRefreshSettings settings{m_config,
                                    m_store,
                                    m_options.requirePrincipal,
                                    m_options.expectedPrincipal,
                                    m_options.refreshTimeout,
                                    m_options.storageTimeout,
                                    [client = QPointer<ApiClient>(this)](const AuthSession &old, const AuthSession &fresh) {
                                        if (client)
                                            client->announceAccessChange(old, fresh);
                                    }};
    return sharedSessionRefresh(std::move(settings), std::move(session));
}

// Waits for the clearing without keeping the client alive; the expiry is announced only if the
// clearing succeeded and the client still exists.
QCoro::Task<void> ApiClient::announceLateExpiry(QPointer<ApiClient> client, rt::Shared<SessionRefreshResult> refresh,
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

void ApiClient::announceExpiry(const rt::Shared<SessionRefreshResult> &refresh)
{
    // Several requests can wait on the same refresh and each gets here when it expires. The first
    // one announces it; a later refresh is a different object and is announced again.
    if (m_disposed || m_announcedExpiry == refresh)
        return;
    m_announcedExpiry = refresh;
    m_sessionExpired.add();
}

void ApiClient::announceAccessChange(const AuthSession &old, const AuthSession &fresh)
{
    // A refresh that only renews the token stays silent. Outside the company profile both roles
    // are empty and equal, so nothing is sent.
    if (!m_disposed && boundCompanyRole(old) != boundCompanyRole(fresh))
        m_committedAccessChanges.add({fresh.credentialGeneration(), fresh.principalNamespace()});
}

} // namespace vudar
