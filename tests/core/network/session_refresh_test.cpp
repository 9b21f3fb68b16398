/*
 * Checks how ApiClient recovers from a 401: it refreshes the session once at the token endpoint,
 * stores the result and repeats the request with the new token. Each test builds its own
 * ClientFixture, saves a session, scripts the backend's answers and then compares the recorded
 * requests, the stored session and the signals. Where timing matters, a held answer keeps a
 * request open while the test signs out, changes the stored role, cancels or locks the storage.
 * Other cases cover refusals that must not start a refresh and the answer announcing a moved
 * workspace.
 */
#include "core/network/api_client.h"

#include "api_client_fixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using vudar::testing::ClientFixture;
using vudar::testing::failureOf;
using vudar::testing::SessionSpec;
using vudar::testing::waitForTask;
using vudar::testing::Fault;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;

namespace json = boost::json;

namespace {

// The exact text a caller sees when a refresh fails without ending the session. It tells the user
// that the sign-in data is kept, and refreshOutcomes checks that the store agrees.
const QString refreshUnavailable =
    QStringLiteral("Chưa thể xác thực lại phiên. Dữ liệu đăng nhập vẫn được giữ; hãy thử lại khi kết nối ổn định.");
const QString tokenPath = QStringLiteral("/api/v1/auth/token");

json::value parsed(const char *text)
{
    return json::parse(text);
}

// Answers 200 to this access token and 401 to any other.
vudar::testing::FakeBackend::Handler acceptsOnly(QByteArray access)
{
    // The token is captured by value because the handler runs long after this function has
    // returned.
    return [access](const RecordedRequest &request) {
        if (request.header("Authorization") == "Bearer " + access)
            return Response::json(parsed(R"({"data":[]})"));
        // Message and code come back in the assertions: when the original 401 reaches the caller,
        // these are the values it has to carry.
        return Response::json(parsed(R"({"message":"Phiên đã hết hạn.","code":"token_expired"})"), 401);
    };
}

// Carries no user, device or generation, so whatever the stored session has for those must survive
// the merge. A null refresh leaves its member out altogether instead of writing a JSON null.
json::value refreshAnswer(const char *access = "acc-2", const char *refresh = "ref-2")
{
    json::object map;
    map["access_token"] = access;
    if (refresh)
        map["refresh_token"] = refresh;
    map["expires_at"] = "2031-01-01T00:00:00Z";
    return map;
}

// Counts only POST requests to the token endpoint itself, so traffic to other paths does not
// disturb the number.
int refreshCount(const ClientFixture &f)
{
    return int(f.backend.requestsTo(tokenPath, "POST").size());
}

} // namespace

// Client calls return tasks that are waited for separately, which lets a test act in between. The
// tests with a held answer keep one order: register the hold, start the call, wait until the
// backend has the request, change something, then respond. Acting before the wait could hit the
// client before it had sent anything.
class SessionRefreshTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void concurrentUnauthorizedShareOneRefresh();
    void alreadyRefreshedSessionIsUsedAtOnce();
    void retryIsNotRefreshedAgain();
    void unauthorizedPassesUnchanged_data();
    void unauthorizedPassesUnchanged();
    void refreshAnswerIsMerged_data();
    void refreshAnswerIsMerged();
    void refreshOutcomes_data();
    void refreshOutcomes();
    void signOutDuringRefreshWins();
    void storageLockedDuringRefresh_data();
    void storageLockedDuringRefresh();
    void storageOutlivingItsLimit_data();
    void storageOutlivingItsLimit();
    void cancelDuringRefreshStopsTheRetry();
    void roleChangeOnRefresh();
    void userWithoutRoleCodeIsCarriedOver();
    void roleChangedBeforeTheFailureIsNotRefreshed();
    void movedWorkspace_data();
    void movedWorkspace();
    void multipartIsResentWhole();
};

// Ten requests fail with the same expired token, five from each client, and one refresh has to
// serve them all, even across client objects.
void SessionRefreshTest::concurrentUnauthorizedShareOneRefresh()
{
    ClientFixture f;
    const auto session = f.save({.generation = "gen-1"});
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    const auto held = f.backend.hold("POST", tokenPath);
    // Two clients of the process holding the same refresh token.
    auto first = f.client(ApiClientOptions::signedIn(session->principalNamespace()));
    auto second = f.client(ApiClientOptions::signedIn(session->principalNamespace()));

    std::vector<QCoro::Task<ApiResponse>> tasks;
    for (int i = 0; i < 10; ++i)
        tasks.push_back((i % 2 ? first : second)->get("/conversations"));
    QVERIFY(held->waitForRequest());
    // Eleven is the ten first attempts plus the single refresh. Waiting for all of them before
    // answering ensures that each request really went out with the old token; a late one could
    // otherwise start with the new token and need no retry.
    QVERIFY(f.backend.waitForRequests(11));
    held->respond(Response::json(refreshAnswer()));
    for (auto &task : tasks)
        QCOMPARE(waitForTask(std::move(task)).statusCode, 200);

    QCOMPARE(refreshCount(f), 1);
    const auto requests = f.backend.requestsTo(f.api("/conversations"), "GET");
    // Ten first attempts and ten retries.
    QCOMPARE(requests.size(), 20);
    QSet<QByteArray> ids;
    int retried = 0;
    for (const auto &request : requests) {
        ids.insert(request.header("X-Request-Id"));
        retried += request.header("Authorization") == "Bearer acc-2";
    }
    QCOMPARE(retried, 10);
    // A retry gets a request id of its own, so twenty requests give twenty different ids.
    QCOMPARE(ids.size(), 20);
    QCOMPARE(f.stored()->accessToken(), QStringLiteral("acc-2"));
}

// Covers a session renewed by someone else while a request is on its way. The 401 belongs to the
// old token, and the store already holds another one, so the client repeats the request with that
// and leaves the token endpoint alone.
void SessionRefreshTest::alreadyRefreshedSessionIsUsedAtOnce()
{
    ClientFixture f;
    f.save({.generation = "gen-1"});
    // The hold serves the first attempt, and the handler registered next answers the repeated one.
    const auto held = f.backend.hold("GET", f.api("/conversations"));
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    auto client = f.client();

    auto task = client->get("/conversations");
    QVERIFY(held->waitForRequest());
    // The generation stays the same, so this is the same sign-in with newer tokens.
    f.save({.access = "acc-2", .refresh = "ref-2", .generation = "gen-1"});
    held->respond(Response::json(json::object(), 401));

    QCOMPARE(waitForTask(std::move(task)).statusCode, 200);
    QCOMPARE(refreshCount(f), 0);
    QCOMPARE(f.backend.requests().last().header("Authorization"), QByteArray("Bearer acc-2"));
}

// The backend refuses every token the client can have, including the refreshed one. The second 401
// goes to the caller with its own message and code; refreshing again for a retry would never end.
void SessionRefreshTest::retryIsNotRefreshedAgain()
{
    ClientFixture f;
    f.save({});
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("never"));
    f.backend.on("POST", tokenPath, Response::json(refreshAnswer()));
    auto client = f.client();

    const auto failure = failureOf(client->get("/conversations"));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Phiên đã hết hạn."));
    QCOMPARE(failure->statusCode(), 401);
    QCOMPARE(failure->code(), QStringLiteral("token_expired"));
    QCOMPARE(refreshCount(f), 1);
    QCOMPARE(f.backend.requestsTo(f.api("/conversations")).size(), 2);
}

// These requests take no part in the refresh: paths below the token endpoint, requests sent
// without authentication, requests marked as passive, and the version check under either method.
void SessionRefreshTest::unauthorizedPassesUnchanged_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("skipAuth");
    QTest::addColumn<bool>("passive");

    QTest::newRow("token path") << QByteArray("POST") << "/auth/token/exchange" << false << false;
    QTest::newRow("skip_auth") << QByteArray("POST") << "/auth/login" << true << false;
    QTest::newRow("passive_session") << QByteArray("GET") << "/conversations" << false << true;
    QTest::newRow("app-version GET") << QByteArray("GET") << "/app-version" << false << false;
    QTest::newRow("app-version POST") << QByteArray("POST") << "/app-version" << false << false;
}

void SessionRefreshTest::unauthorizedPassesUnchanged()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(bool, skipAuth);
    QFETCH(bool, passive);
    ClientFixture f;
    f.save({});
    f.backend.on("*", QRegularExpression(".*"),
                 Response::json(parsed(R"({"message":"Không được phép.","code":"unauthorized"})"), 401));
    // The token endpoint is ready to answer successfully, so a refresh started by mistake would
    // appear in the count and in the stored token.
    f.backend.on("POST", tokenPath, Response::json(refreshAnswer()));
    auto client = f.client();

    RequestOptions options;
    options.skipAuth = skipAuth;
    options.passiveSession = passive;
    const auto failure = failureOf(client->send({method, path, {}, {}, options}));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Không được phép."));
    QCOMPARE(failure->code(), QStringLiteral("unauthorized"));
    QCOMPARE(failure->statusCode(), 401);
    QCOMPARE(refreshCount(f), 0);
    // One request in total means neither a refresh nor a repeat, and the unchanged token below
    // shows that the session was left alone.
    QCOMPARE(f.backend.requestCount(), 1);
    QCOMPARE(f.stored()->accessToken(), QStringLiteral("acc-1"));
}

void SessionRefreshTest::refreshAnswerIsMerged_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("refreshToken");
    QTest::addColumn<QString>("userName");

    // The answer names another generation on purpose; the stored one has to remain gen-1.
    QTest::newRow("full answer") << R"({"access_token":"acc-2","refresh_token":"ref-2","session_generation":"other",
        "device_id":"dev-1","user":{"id":"42","workspace_id":"1","name":"Lan"}})"
                                 << "ref-2" << "Lan";
    // What the answer leaves out is kept: the old refresh token stays in use, and the user keeps
    // the name Chi from the saved session.
    QTest::newRow("no refresh token") << R"({"access_token":"acc-2"})" << "ref-1" << "Chi";
    // The same members may arrive wrapped in ok and data.
    QTest::newRow("no user, in an envelope") << R"({"ok":true,"data":{"access_token":"acc-2","refresh_token":"ref-2"}})"
                                             << "ref-2" << "Chi";
}

// Checks both halves of a refresh: what is stored afterwards and what was sent to obtain it.
void SessionRefreshTest::refreshAnswerIsMerged()
{
    QFETCH(QString, answer);
    QFETCH(QString, refreshToken);
    QFETCH(QString, userName);
    ClientFixture f;
    f.save({.generation = "gen-1"});
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    f.backend.on("POST", tokenPath, Response::json(json::parse(answer.toStdString())));
    auto client = f.client();

    QCOMPARE(waitForTask(client->get("/conversations")).statusCode, 200);

    const AuthSessionPtr stored = f.stored();
    QCOMPARE(stored->accessToken(), QStringLiteral("acc-2"));
    QCOMPARE(stored->refreshToken(), refreshToken);
    QCOMPARE(stored->user().name, userName);
    QCOMPARE(stored->credentialGeneration(), QStringLiteral("gen-1"));
    QCOMPARE(stored->deviceId(), QStringLiteral("dev-1"));

    const RecordedRequest refresh = f.backend.requestsTo(tokenPath, "POST").value(0);
    const auto body = refresh.json();
    QVERIFY(body && body->is_object());
    const json::object &map = body->as_object();
    QCOMPARE(map.at("grant_type"), json::value("refresh_token"));
    QCOMPARE(map.at("refresh_token"), json::value("ref-1"));
    QCOMPARE(map.at("device_id"), json::value("dev-1"));
    // The attempt id has to be 64 lowercase hexadecimal digits. Its value is not predictable here,
    // so only the form is checked.
    static const QRegularExpression attemptId(QStringLiteral("^[0-9a-f]{64}$"));
    QVERIFY(attemptId.match(QString::fromStdString(std::string(map.at("refresh_attempt_id").as_string()))).hasMatch());
    // The device is named in the header as well as in the body, whereas the expired access token,
    // a request id and the workspace are not sent at all.
    QCOMPARE(refresh.header("X-VUR-Device"), QByteArray("dev-1"));
    QCOMPARE(refresh.header("Accept"), QByteArray("application/json"));
    QVERIFY(!refresh.headers.contains("Authorization"));
    QVERIFY(!refresh.headers.contains("X-Request-Id"));
    QVERIFY(!refresh.headers.contains("X-Workspace-Id"));
}

// Only a 400 or 401 with one of the three codes about the refresh token ends the session. The same
// code under 403, another code under 400, a server error, a time-out or an unusable 200 all count
// as temporary and keep the user signed in.
void SessionRefreshTest::refreshOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("stalled");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("400 invalid_grant") << 400 << R"({"code":"invalid_grant"})" << false << true;
    QTest::newRow("401 refresh_token_revoked") << 401 << R"({"code":"refresh_token_revoked"})" << false << true;
    QTest::newRow("400 refresh_token_invalid") << 400 << R"({"code":"refresh_token_invalid"})" << false << true;
    QTest::newRow("400 other code") << 400 << R"({"code":"rate_limited"})" << false << false;
    QTest::newRow("403 invalid_grant") << 403 << R"({"code":"invalid_grant"})" << false << false;
    QTest::newRow("500") << 500 << R"({"error":"boom"})" << false << false;
    QTest::newRow("refresh time-out") << 200 << "{}" << true << false;
    // The empty body makes the slot send plain text instead of JSON.
    QTest::newRow("200 text body") << 200 << "" << false << false;
    // The saved session belongs to user 42 and device dev-1. An answer for user 43, or for dev-9
    // in the next row, must not replace it, although it brings usable tokens.
    QTest::newRow("another user") << 200 << R"({"access_token":"acc-2","refresh_token":"ref-2","user":{"id":"43","workspace_id":"1"}})"
                                  << false << false;
    QTest::newRow("another device") << 200 << R"({"access_token":"acc-2","refresh_token":"ref-2","device_id":"dev-9"})"
                                    << false << false;
    QTest::newRow("empty access token") << 200 << R"({"access_token":"","refresh_token":"ref-2"})" << false << false;
}

void SessionRefreshTest::refreshOutcomes()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, stalled);
    QFETCH(bool, cleared);
    ClientFixture f;
    f.save({});
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    Response answer = body.isEmpty() ? Response::text("ok", status) : Response::rawJson(body.toUtf8(), status);
    // In the stalled row no answer is sent at all, so its status and body columns play no part.
    f.backend.on("POST", tokenPath, stalled ? Response::stall() : answer);
    ApiClientOptions options;
    // A short limit, so that the stalled row ends after 300 milliseconds.
    options.refreshTimeout = std::chrono::milliseconds(300);
    auto client = f.client(options);
    int expired = 0;
    auto subscription = client->sessionExpired().listen([&expired](const auto &) { ++expired; });

    std::optional<ApiFailure> failure;
    try {
        waitForTask(client->get("/conversations"));
    } catch (const HttpException &error) {
        // The answer of the failed request stays with the error either way.
        QCOMPARE(error.error().status, 401);
        failure = error;
    }
    QVERIFY(failure);
    QCOMPARE(refreshCount(f), 1);
    // None of these outcomes yields a usable token, so the request is not repeated.
    QCOMPARE(f.backend.requestsTo(f.api("/conversations")).size(), 1);
    if (cleared) {
        // The caller gets the message of its own failed request, not that of the token endpoint.
        // The expiry signal comes once and the stored session is gone.
        QCOMPARE(failure->statusCode(), 401);
        QCOMPARE(failure->message(), QStringLiteral("Phiên đã hết hạn."));
        QCOMPARE(expired, 1);
        QVERIFY(!f.stored());
    } else {
        // The session stays as it was, no expiry is announced, and the failure is marked
        // recoverable so that the caller may try again.
        QCOMPARE(failure->message(), refreshUnavailable);
        QCOMPARE(failure->code(), QStringLiteral("auth_refresh_unavailable"));
        QVERIFY(failure->isRecoverable());
        QCOMPARE(expired, 0);
        QCOMPARE(f.stored()->accessToken(), QStringLiteral("acc-1"));
    }
}

// A sign-out that happens while the refresh is under way has to last. The refresh answer brings
// valid tokens, but the session it was meant for is no longer stored, so it must not be written
// back.
void SessionRefreshTest::signOutDuringRefreshWins()
{
    ClientFixture f;
    const auto session = f.save({});
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    const auto held = f.backend.hold("POST", tokenPath);
    auto client = f.client();

    auto task = client->get("/conversations");
    QVERIFY(held->waitForRequest());
    // Replacing the current session with null is the sign-out, and the wait ensures that it is
    // complete before the answer goes out.
    QVERIFY(waitForTask(f.store.replaceSessionIfCurrent(session, nullptr)));
    held->respond(Response::json(refreshAnswer()));

    const auto failure = failureOf(std::move(task));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QStringLiteral("auth_refresh_unavailable"));
    QVERIFY(!f.stored());
}

void SessionRefreshTest::storageLockedDuringRefresh_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("code");

    // The new session cannot be committed: transient, the user stays signed in.
    QTest::newRow("refresh answered") << 200 << R"({"access_token":"acc-2","refresh_token":"ref-2"})"
                                      << "auth_refresh_unavailable";
    // The rejected session cannot be cleared: the storage failure is what the caller sees.
    QTest::newRow("refresh rejected") << 400 << R"({"code":"invalid_grant"})" << "secure_storage_unavailable";
}

void SessionRefreshTest::storageLockedDuringRefresh()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, code);
    ClientFixture f;
    f.save({});
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    const auto held = f.backend.hold("POST", tokenPath);
    auto client = f.client();
    int expired = 0;
    auto subscription = client->sessionExpired().listen([&expired](const auto &) { ++expired; });

    auto task = client->get("/conversations");
    QVERIFY(held->waitForRequest());
    // Locked only once the token request has arrived, so the earlier reads succeed and the failure
    // falls on the step that follows the answer.
    f.storage->setLocked(true);
    held->respond(Response::rawJson(body.toUtf8(), status));
    const auto failure = failureOf(std::move(task));
    // Unlocked before the assertions because f.stored() below has to read the same storage.
    f.storage->setLocked(false);

    QVERIFY(failure);
    QCOMPARE(failure->code(), code);
    QVERIFY(failure->isRecoverable());
    // In both rows the old session is still stored, so announcing an expiry would contradict the
    // store.
    QCOMPARE(expired, 0);
    QCOMPARE(f.stored()->accessToken(), QStringLiteral("acc-1"));
    QCOMPARE(f.backend.requestsTo(f.api("/conversations")).size(), 1);
}

// The storage answers, but only after the client's limit: the caller is told the refresh did not
// happen, and what the late operation commits ends in one of the refresh's own outcomes (a new
// stored session with its access change, or a cleared one with the expiry signal).
void SessionRefreshTest::storageOutlivingItsLimit_data()
{
    QTest::addColumn<int>("stalledOperation"); // the n-th operation on the session entry, from the request on
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("storedAccess"); // "" when cleared
    QTest::addColumn<int>("expired");
    QTest::addColumn<int>("accessChanges");

    // 1 and 2 are the request's and the error step's reads; 3 the attempt id's.
    QTest::newRow("attempt id") << 3 << false << 0 << "auth_refresh_unavailable" << "acc-1" << 0 << 0;
    // Here the refresh was answered, but the storage stalled before anything was committed, so the
    // old token remains. In the row above the stall comes even earlier, and no token request is
    // sent.
    QTest::newRow("answer check") << 4 << false << 1 << "auth_refresh_unavailable" << "acc-1" << 0 << 0;
    // Once the commit has begun it runs to its end. The caller is told of a failure after the
    // limit, yet the new token is stored later and the change of access announced, whether the
    // read or the write was slow.
    QTest::newRow("commit, reading") << 5 << false << 1 << "auth_refresh_unavailable" << "acc-2" << 0 << 1;
    QTest::newRow("commit, writing") << 6 << false << 1 << "auth_refresh_unavailable" << "acc-2" << 0 << 1;
    // Clearing behaves in the same way: the caller sees the storage failure first, and the late
    // removal then brings the expiry signal.
    QTest::newRow("clearing, reading") << 4 << true << 1 << "secure_storage_unavailable" << "" << 1 << 0;
    QTest::newRow("clearing, removing") << 5 << true << 1 << "secure_storage_unavailable" << "" << 1 << 0;
}

void SessionRefreshTest::storageOutlivingItsLimit()
{
    QFETCH(int, stalledOperation);
    QFETCH(bool, rejected);
    QFETCH(int, refreshes);
    QFETCH(QString, code);
    QFETCH(QString, storedAccess);
    QFETCH(int, expired);
    QFETCH(int, accessChanges);
    ClientFixture f(BackendProfile::company);
    // The saved role is manager and the refresh answer says admin, so a commit of that answer also
    // produces a change of access.
    f.save({.profile = BackendProfile::company, .role = "manager", .generation = "gen-1"});
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    f.backend.on("POST", tokenPath,
                 rejected ? Response::json(parsed(R"({"code":"invalid_grant"})"), 400)
                          : Response::json(parsed(R"({"access_token":"acc-2","refresh_token":"ref-2",
                                "user":{"id":"42","workspace_id":"1","role":"admin","role_code":"admin"}})")));
    ApiClientOptions options;
    // The limit is short because every row has to run into it.
    options.storageTimeout = std::chrono::milliseconds(100);
    auto client = f.client(options);
    int expirations = 0;
    auto expiredSubscription = client->sessionExpired().listen([&expirations](const auto &) { ++expirations; });
    QList<CommittedAccessChange> changes;
    auto changeSubscription = client->committedAccessChanges().listen(
        [&changes](const CommittedAccessChange &change) { changes.append(change); });

    const QString sessionEntry = f.store.profileKey(SecureTokenStore::sessionKey);
    // The text given to the rule ends in a space and the entry's key. The key is tested before the
    // counter is raised, so operations on other entries are not counted. With 5 as the row's
    // number, the first four operations on the session pass and the fifth is held.
    f.storage->setStallRule([sessionEntry, stalledOperation, seen = 0](const QString &entry) mutable {
        return entry.endsWith(u' ' + sessionEntry) && ++seen == stalledOperation;
    });
    const auto failure = failureOf(client->get("/conversations"));
    QVERIFY(failure);
    QCOMPARE(failure->code(), code);
    QVERIFY(failure->isRecoverable());
    // The caller already has its failure while exactly one operation still waits in the storage,
    // so neither signal may have been sent yet.
    QCOMPARE(f.storage->waitingCount(), 1);
    QCOMPARE(expirations, 0);
    QVERIFY(changes.isEmpty());

    // The rule goes first so that nothing queued behind the waiting operation can be stalled in
    // its turn.
    f.storage->setStallRule({});
    f.storage->releaseAll();
    // Queued behind the late operation, so it reads what that left.
    const AuthSessionPtr stored = f.stored();
    QCOMPARE(stored ? stored->accessToken() : QString(), storedAccess);
    // The signals follow from the released operation through the event loop, so they are awaited
    // instead of being compared at once.
    QTRY_COMPARE(expirations, expired);
    QTRY_COMPARE(changes.size(), accessChanges);
    if (accessChanges)
        QCOMPARE(changes.first(), (CommittedAccessChange{"gen-1", "erp-vxrp|1|42"}));
    QCOMPARE(refreshCount(f), refreshes);
    // The late result does not revive the request: its caller has already been given a failure.
    QCOMPARE(f.backend.requestsTo(f.api("/conversations")).size(), 1);
    if (storedAccess == u"acc-2") {
        // The late commit is the refresh: the next request goes through without another one.
        QCOMPARE(waitForTask(client->get("/conversations")).statusCode, 200);
        QCOMPARE(refreshCount(f), 1);
    }
}

// Cancelling concerns one request and not the refresh it started, since other requests may depend
// on the new session. The request is a POST, so a repeat after cancelling would send the message
// when the caller had already given it up.
void SessionRefreshTest::cancelDuringRefreshStopsTheRetry()
{
    ClientFixture f;
    f.save({});
    f.backend.on("POST", f.api("/conversations/1/messages"), acceptsOnly("acc-2"));
    f.backend.on("GET", f.api("/conversations/1/messages"), acceptsOnly("acc-2"));
    const auto held = f.backend.hold("POST", tokenPath);
    auto client = f.client();
    rt::CancelToken cancel;
    RequestOptions options;
    options.cancel = cancel;

    auto task = client->post("/conversations/1/messages", json::value(json::object{{"text", "Chào"}}), options);
    QVERIFY(held->waitForRequest());
    // The refresh request is already with the backend and its answer is still held, so the cancel
    // falls between the 401 and the retry.
    cancel.cancel();
    held->respond(Response::json(refreshAnswer()));

    const auto failure = failureOf(std::move(task));
    QVERIFY(failure);
    // No status is set, so the failure is the cancellation and not the 401 that came before it.
    QCOMPARE(failure->statusCode(), std::nullopt);
    // The refresh still commits for everyone else; only this request is given up.
    QCOMPARE(f.stored()->accessToken(), QStringLiteral("acc-2"));
    // A later request on the same client: a retry, had it left, would be recorded before it.
    waitForTask(client->get("/conversations/1/messages"));
    QCOMPARE(f.backend.requestsTo(f.api("/conversations/1/messages"), "POST").size(), 1);
}

// The refresh succeeds and is stored, but it turns a manager into an admin. The request was made
// under the old role, so it fails instead of being repeated. The backend here answers only 200 or
// 401, which means the 403 is produced by the client.
void SessionRefreshTest::roleChangeOnRefresh()
{
    ClientFixture f(BackendProfile::company);
    f.save({.profile = BackendProfile::company, .role = "manager", .generation = "gen-1"});
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    f.backend.on("POST", tokenPath,
                 Response::json(parsed(R"({"access_token":"acc-2","refresh_token":"ref-2",
                     "user":{"id":"42","workspace_id":"1","role":"admin","role_code":"admin"}})")));
    auto client = f.client();
    QList<CommittedAccessChange> changes;
    auto subscription = client->committedAccessChanges().listen(
        [&changes](const CommittedAccessChange &change) { changes.append(change); });

    const auto failure = failureOf(client->get("/conversations"));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QStringLiteral("access_scope_changed"));
    QCOMPARE(failure->statusCode(), 403);
    // A single announcement, holding the generation and a key made of profile, workspace and user.
    QCOMPARE(changes, (QList<CommittedAccessChange>{{"gen-1", "erp-vxrp|1|42"}}));
    QCOMPARE(f.stored()->user().role, UserRole::admin);
    // The request is not repeated under the new role.
    QCOMPARE(f.backend.requestsTo(f.api("/conversations")).size(), 1);
}

// A stored user record without a role code (nor a role): an answer without a user keeps that user
// as it is, so the refresh sees no change of role and the request is repeated.
void SessionRefreshTest::userWithoutRoleCodeIsCarriedOver()
{
    ClientFixture f(BackendProfile::company);
    // The session is built in memory and edited as JSON, because the two role members have to be
    // absent from the stored record.
    json::object map = vudar::testing::makeSession({.profile = BackendProfile::company, .generation = "gen-1"})->toJson();
    json::object &user = map["user"].as_object();
    user.erase("role");
    user.erase("role_code");
    // The record is written straight into the storage entry, past the store's own saving, so the
    // origin is put in by hand.
    map["backend_origin"] = BackendProfile::company.origin().toString().toStdString();
    f.storage->setValue(f.store.profileKey(SecureTokenStore::sessionKey), QString::fromStdString(json::serialize(map)));
    // Makes sure the record really reads back without a role code; otherwise the test would prove
    // nothing about that case.
    QCOMPARE(f.stored()->user().companyRoleCode, std::nullopt);
    f.backend.on("GET", f.api("/conversations"), acceptsOnly("acc-2"));
    f.backend.on("POST", tokenPath, Response::json(refreshAnswer()));
    auto client = f.client();
    QList<CommittedAccessChange> changes;
    auto subscription = client->committedAccessChanges().listen(
        [&changes](const CommittedAccessChange &change) { changes.append(change); });

    QCOMPARE(waitForTask(client->get("/conversations")).statusCode, 200);
    QVERIFY(changes.isEmpty());
    QCOMPARE(refreshCount(f), 1);
    QCOMPARE(f.backend.requestsTo(f.api("/conversations")).size(), 2);
    const AuthSessionPtr stored = f.stored();
    QCOMPARE(stored->accessToken(), QStringLiteral("acc-2"));
    QCOMPARE(stored->user().name, QStringLiteral("Chi"));
    // A user stored without a role is read as an employee, and the refresh leaves it so.
    QCOMPARE(stored->user().role, UserRole::employee);
    // Later requests are made, and answered, under the same role.
    QCOMPARE(waitForTask(client->get("/conversations")).statusCode, 200);
}

// The role changes while the request is open, with the generation unchanged. The client notices
// that the stored role differs from the one the request was made under and stops there, with
// neither a refresh nor a repeat.
void SessionRefreshTest::roleChangedBeforeTheFailureIsNotRefreshed()
{
    ClientFixture f(BackendProfile::company);
    f.save({.profile = BackendProfile::company, .role = "manager", .generation = "gen-1"});
    const auto held = f.backend.hold("GET", f.api("/conversations"));
    f.backend.on("POST", tokenPath, Response::json(refreshAnswer()));
    auto client = f.client();

    auto task = client->get("/conversations");
    QVERIFY(held->waitForRequest());
    f.save({.profile = BackendProfile::company, .role = "admin", .generation = "gen-1"});
    held->respond(Response::json(json::object(), 401));

    const auto failure = failureOf(std::move(task));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QStringLiteral("access_scope_changed"));
    QCOMPARE(refreshCount(f), 0);
    QCOMPARE(f.backend.requestsTo(f.api("/conversations")).size(), 1);
}

// The move applies only to workspace 1 of the zoviri profile. Elsewhere the same 409 with the same
// code is an ordinary failure.
void SessionRefreshTest::movedWorkspace_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("workspace");
    QTest::addColumn<bool>("moved");

    QTest::newRow("zoviri, workspace 1") << "zoviri" << "1" << true;
    QTest::newRow("zoviri, other workspace") << "zoviri" << "5" << false;
    QTest::newRow("company profile") << "erp-vxrp" << "1" << false;
}

void SessionRefreshTest::movedWorkspace()
{
    QFETCH(QString, profile);
    QFETCH(QString, workspace);
    QFETCH(bool, moved);
    const BackendProfile backend = BackendProfile::parse(profile);
    ClientFixture f(backend);
    f.save({.profile = backend, .workspace = workspace});
    f.backend.on("GET", f.api("/conversations"),
                 Response::json(parsed(R"({"message":"Đã chuyển.","code":"WORKSPACE_MOVED"})"), 409));
    auto client = f.client();
    int announced = 0;
    auto subscription = client->workspaceMoved().listen([&announced](const auto &) { ++announced; });

    const auto failure = failureOf(client->get("/conversations"));
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), 409);
    QCOMPARE(failure->code(), QStringLiteral("WORKSPACE_MOVED"));
    // The signal and the removal of the session go together: either both happen or neither does.
    // The caller sees the 409 in each case.
    QCOMPARE(announced, moved ? 1 : 0);
    QCOMPARE(bool(f.stored()), !moved);
    QCOMPARE(refreshCount(f), 0);
}

// The first attempt has already sent the form when the 401 arrives, so the retry needs the
// complete body again. The file of 204800 bytes would show a body that was used up or cut short by
// the first sending.
void SessionRefreshTest::multipartIsResentWhole()
{
    ClientFixture f;
    f.save({});
    f.backend.on("POST", f.api("/uploads"), acceptsOnly("acc-2"));
    f.backend.on("POST", tokenPath, Response::json(refreshAnswer()));
    auto client = f.client();

    MultipartForm form;
    form.addField("kind", "cccd");
    form.addFile("file", QByteArray(200 * 1024, 'z'), "front.jpg", "image/jpeg");
    QCOMPARE(waitForTask(client->post("/uploads", form)).statusCode, 200);

    const auto uploads = f.backend.requestsTo(f.api("/uploads"), "POST");
    QCOMPARE(uploads.size(), 2);
    const auto firstParts = uploads[0].multipartParts();
    const auto retryParts = uploads[1].multipartParts();
    QCOMPARE(retryParts.size(), 2);
    // The parts keep the order in which they were added: the field first, then the file with its
    // name.
    QCOMPARE(retryParts[0].body, QByteArray("cccd"));
    QCOMPARE(retryParts[1].body, QByteArray(200 * 1024, 'z'));
    QCOMPARE(retryParts[1].fileName, QStringLiteral("front.jpg"));
    // Both attempts carried the same file, so the first upload was whole as well.
    QCOMPARE(firstParts[1].body, retryParts[1].body);
}

QTEST_GUILESS_MAIN(SessionRefreshTest)
#include "session_refresh_test.moc"
