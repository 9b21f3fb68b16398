#pragma once

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client_transport.h"
#include "core/network/api_failure.h"
#include "core/network/session_refresh.h"
#include "core/storage/secure_token_store.h"
#include "runtime/broadcast.h"
#include "runtime/shared.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vudar {

// Request headers; names compare case-insensitively, the last set value wins.
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<std::pair<QByteArray, QByteArray>> entries);

    void set(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);
    std::optional<QByteArray> value(const QByteArray &name) const;
    bool contains(const QByteArray &name) const { return value(name).has_value(); }
    const QList<std::pair<QByteArray, QByteArray>> &entries() const { return m_entries; }

private:
    QList<std::pair<QByteArray, QByteArray>> m_entries;
};

using QueryItems = QList<std::pair<QString, QString>>;
// Nothing, a JSON map or list, or a multipart form (rebuilt for every attempt).
using RequestBody = std::variant<std::monostate, boost::json::value, MultipartForm>;

enum class ResponseType {
    json,  // the body must be a JSON map or list (204 excepted); ApiResponse::data holds it
    text,  // ApiResponse::bytes holds the body, text() decodes it
    bytes, // ApiResponse::bytes holds the body
};

// What a caller may set on one request. The first five are the request's properties; they travel
// with it through the request, response and error steps and into a retry after a refresh.
struct RequestOptions {
    // Not an aggregate: GCC 12 destroys twice an aggregate built for a default argument of a
    // call inside co_await.
    RequestOptions() = default;

    HttpHeaders headers;

    // Sent without session, principal checks, authentication headers or refresh (token exchange).
    bool skipAuth = false;
    // A failure never starts a refresh or retry; errors pass unchanged.
    bool passiveSession = false;
    // Refused unless the current session has this principal namespace.
    std::optional<QString> expectedPrincipal;
    // Refused unless the current session has this credential generation.
    std::optional<QString> expectedCredentialGeneration;
    // Run just before an attendance capture is sent; an ApiFailure it throws fails the request.
    std::function<void()> beforeAttendanceCaptureDispatch;
    // Awaited once the request is made ready, before it leaves: what must hold before it is sent
    // (a local write) runs while the request is prepared. Its failure fails the request with that
    // same exception, and nothing is sent.
    rt::Shared<> sendAfter;

    // Override the client's send and receive limits for this request.
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    ResponseType responseType = ResponseType::json;
    // Bytes of the body sent so far, and its size.
    ProgressCallback onSendProgress;
    // Cancelling aborts the request (and a pending retry); it then fails as a transport error.
    std::optional<rt::CancelToken> cancel;
    // A longer body fails the request as a transport error with HttpError::tooLarge, the moment
    // it passes this (a declared Content-Length over it, before the body).
    std::optional<qint64> maxBodyBytes;
    // Bytes requests: the accepted answer's body goes here as it arrives, never held whole
    // (ApiResponse::bytes stays empty). False from it fails the request as a transport error.
    BodySink bodySink;
    // Judges the answer while it arrives; a refusal cuts it off as a transport error.
    AnswerGate admitAnswer;
    // For a JSON body that is read once and dropped whole (a list page): decoded into one arena,
    // which every part of it shares. A part that must outlive the answer is copied out with a
    // storage of its own; a plain copy would keep the whole arena alive.
    bool decodeIntoArena = false;
};

struct ApiRequest {
    QByteArray method = "GET";
    // Relative to the API base address ("/auth/login"), or an absolute address. A value from
    // outside goes into a path only through pathSegment() (core/network/path_segments.h).
    QString path;
    QueryItems query;
    RequestBody body;
    RequestOptions options;
};

struct ApiResponse {
    int statusCode = 0;
    // The decoded body of a JSON request (null for 204).
    boost::json::value data;
    // The body of a text or bytes request; for a JSON request, the text that `data` was decoded from.
    QByteArray bytes;
    QList<QNetworkReply::RawHeaderPair> headers;
    QUrl url;

    std::optional<QByteArray> header(const QByteArray &name) const;
    QString text() const { return QString::fromUtf8(bytes); }
};

// The error of the HTTP client: every failure of a request is thrown as one. It is the ApiFailure
// that ApiFailure::fromTransport gives for it (so `catch (const ApiFailure &)` shows the right
// message, status and code), and it keeps the HTTP client's error for callers that need the answer.
class HttpException : public ApiFailure {
public:
    explicit HttpException(HttpError error);
    const HttpError &error() const { return m_error; }

private:
    HttpError m_error;
};

// A refresh committed a session whose company role differs from the old one.
struct CommittedAccessChange {
    QString generation;
    QString principal;
    bool operator==(const CommittedAccessChange &) const = default;
};

// The identities of the current session, as verified against the client.
struct SessionScope {
    QString generation;
    QString principal;
    bool operator==(const SessionScope &) const = default;
};

// The role a company-profile request was made under: the user's role code and role, compared as
// a whole. A user without a role code counts with its role's name as the code, which is what its
// stored form reads back as, so a session and its stored copy are bound to the same role.
struct CompanyRole {
    QString roleCode;
    UserRole role;
    bool operator==(const CompanyRole &) const = default;
};

struct ApiClientOptions {
    // Only the authentication paths and the presence path may be called.
    bool authOnly = false;
    // The principal namespace this client is bound to.
    std::optional<QString> expectedPrincipal;
    // Every authenticated request and every refresh must belong to expectedPrincipal.
    bool requirePrincipal = false;
    // Connect, send and receive limit of a session refresh.
    std::chrono::milliseconds refreshTimeout{20000};
    // Bound on every secure-storage operation the client awaits.
    std::chrono::milliseconds storageTimeout{6000};
    // Limits of ordinary requests.
    TransferLimits transfer;

    // The signed-in client of the active principal (none when signed out).
    static ApiClientOptions signedIn(std::optional<QString> activePrincipal);
    // The authentication client: not bound to a principal, authentication paths only.
    static ApiClientOptions authentication();
    // A notification action run without the window, bound to the push's principal, with short limits.
    static ApiClientOptions notificationAction(QString pushPrincipal);
    // The push background handler.
    static ApiClientOptions background();
};

// The one way the system talks to the backend's REST API, for one backend profile and, as a rule,
// one principal. Each request runs a request step (allow-list, principal checks, authentication and
// application headers), is sent, then runs a response step (envelope sanity, the principal again)
// or, on failure, an error step (session refresh and one retry, moved workspace). The session is
// never cached: it is read from the token store before every authenticated request and again for
// its answer, so a sign-out, an account switch or a refresh elsewhere is seen at once.
//
// Every failure is thrown as HttpException. UI thread only. dispose() is final: nothing is sent
// after it and requests in flight are cancelled; destroying the client does the same.
class ApiClient : public QObject {
    Q_OBJECT
public:
    ApiClient(AppConfig config, SecureTokenStore store, ApiClientOptions options = {}, QObject *parent = nullptr);
    ~ApiClient() override;

    const AppConfig &config() const { return m_config; }
    const SecureTokenStore &tokenStore() const { return m_store; }
    const ApiClientOptions &options() const { return m_options; }
    bool isDisposed() const { return m_disposed; }

    QCoro::Task<ApiResponse> send(ApiRequest request);
    QCoro::Task<ApiResponse> get(QString path, QueryItems query = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> post(QString path, RequestBody body = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> put(QString path, RequestBody body = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> patch(QString path, RequestBody body = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> deleteResource(QString path, RequestBody body = {}, RequestOptions options = {});

    // The full address of a request: `pathOrAddress` under the API base (or as it is when
    // absolute), with the query items percent-encoded.
    QUrl resolve(const QString &pathOrAddress, const QueryItems &query = {}) const;

    // Completes at once. Pending session reads fail with "Client disposed".
    QCoro::Task<> dispose();

    // The server definitively rejected the refresh token and the stored session was cleared.
    rt::Broadcast<> &sessionExpired() { return m_sessionExpired; }
    // The server reported that the user's workspace moved; the stored session was deleted.
    rt::Broadcast<> &workspaceMoved() { return m_workspaceMoved; }
    // A refresh committed a session whose company role changed.
    rt::Broadcast<CommittedAccessChange> &committedAccessChanges() { return m_committedAccessChanges; }

    // The current session's identities. Throws ApiFailure "principal_changed" when the client is
    // disposed, there is no session, it belongs to another profile or (with requirePrincipal) to
    // another principal; rt::StateError "Client disposed" when the read itself was cut off.
    QCoro::Task<SessionScope> verifiedSessionScope();
    QCoro::Task<QString> verifiedPrincipal();

    // Whether the company ERP accepts `address` for `method` with the branch-management feature.
    bool supportsBranchManagementAt(const QUrl &address, const QString &method = QStringLiteral("GET")) const;

    // The body map, or its "data" member when that is a map; an empty map for anything else.
    static boost::json::object unwrap(const boost::json::value &body);
    // The records of a list answer: a list of maps, directly or under at most two envelopes
    // ("data", else "items", else "results" of a map whose "ok" is not false). Throws ApiFailure
    // "invalid_response" otherwise.
    static std::vector<boost::json::object> items(const boost::json::value &body);
    // The same list read in place, for callers that only check it or read it once.
    static const boost::json::array &itemList(const boost::json::value &body);

    // The "X-VUR-ERP-Features" value to send for `address` and `method`, given the caller's value:
    // tokens trimmed and deduplicated; "branch-management-v1" exactly when the company ERP accepts
    // the address; "officer-offboard-receipt-v1" only on the two officer operations. None removes
    // the header.
    static std::optional<QByteArray> applyBranchManagementFeature(const AppConfig &config,
                                                                  const std::optional<QByteArray> &present,
                                                                  const QUrl &address, const QString &method);

    // The bound company role of a session: its user's role code and role on the company profile.
    static std::optional<CompanyRole> boundCompanyRole(const AuthSession &session);

private:
    struct Call;
    struct Prepared;

    QCoro::Task<ApiResponse> attempt(std::shared_ptr<Call> call);
    QCoro::Task<std::shared_ptr<Prepared>> requestStep(std::shared_ptr<Call> call);
    QCoro::Task<ApiResponse> responseStep(std::shared_ptr<Call> call, Transmission answer);
    QCoro::Task<ApiResponse> errorStep(std::shared_ptr<Call> call, std::shared_ptr<Prepared> sent, HttpError error);

    // The request step's parts: the address checks, the session's checks and headers, and the
    // request as it leaves.
    std::shared_ptr<Prepared> admit(const QUrl &url, const QString &path, const QString &method) const;
    void authenticate(Call &call, const AuthSessionPtr &session, const QString &method, const QString &path,
                      HttpHeaders &headers) const;
    void buildOutgoing(Prepared &prepared, const ApiRequest &request, HttpHeaders &headers) const;
    // The response step's envelope check: the answer as the caller gets it.
    static ApiResponse delivered(const Call &call, Transmission &answer);
    // The error step's parts: a workspace that moved to another backend, and the session that a
    // 401 is repeated with (after a refresh when the request was sent with the stored token).
    bool isWorkspaceMove(const HttpError &error, const Prepared &sent, const AuthSessionPtr &session) const;
    QCoro::Task<AuthSessionPtr> sessionForRetry(std::shared_ptr<Call> call, std::shared_ptr<Prepared> sent,
                                                HttpError error, AuthSessionPtr session);

    // The stored session, bounded by the storage limit and cut off by dispose().
    QCoro::Task<AuthSessionPtr> readSession();

    // Joins the refresh of this session's token that any client of the process is running, or starts it.
    rt::Shared<SessionRefreshResult> refreshSession(AuthSessionPtr session);
    // A rejected session's clearing that outlived the storage limit: the expiry is announced
    // when it lands.
    static QCoro::Task<void> announceLateExpiry(QPointer<ApiClient> client, rt::Shared<SessionRefreshResult> refresh,
                                                rt::Shared<bool> clearing);
    // Once per refresh and client, while the client is not disposed.
    void announceExpiry(const rt::Shared<SessionRefreshResult> &refresh);
    void announceAccessChange(const AuthSession &old, const AuthSession &fresh);

    const QString &basePath() const { return m_basePath; }
    TransferLimits limitsFor(const RequestOptions &options) const;
    void failPendingReads();
    void abortReplies();

    AppConfig m_config;
    QString m_basePath;
    SecureTokenStore m_store;
    ApiClientOptions m_options;
    QNetworkAccessManager *m_network;
    bool m_disposed = false;
    quint64 m_nextReadId = 0;
    QHash<quint64, rt::Completer<AuthSessionPtr>> m_pendingReads;
    // The refresh whose rejection this client last announced: one expiry signal per refresh.
    rt::Shared<SessionRefreshResult> m_announcedExpiry;

    rt::Broadcast<> m_sessionExpired;
    rt::Broadcast<> m_workspaceMoved;
    rt::Broadcast<CommittedAccessChange> m_committedAccessChanges;
};

} // namespace vudar
