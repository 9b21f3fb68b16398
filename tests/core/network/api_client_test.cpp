/*
 * Drives the REST client mainly against the fake backend on loopback and checks what reaches the
 * server, what the caller gets back and what must not be sent. A typical test saves a session,
 * registers or holds an answer, starts a request and compares the failure's text and code with the
 * backend's request count. Held answers and stalled storage let a test change the account or
 * dispose the client at a chosen point of a request. CpuLoad serves the dispose race by crowding
 * one processor. The remaining tests call the client's static helpers and the path functions
 * directly, without a server.
 */
#include "core/network/api_client.h"
#include "core/network/path_segments.h"

#include "api_client_fixture.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using vudar::testing::ClientFixture;
using vudar::testing::failureOf;
using vudar::testing::SessionSpec;
using vudar::testing::waitForTask;
using vudar::testing::DeferredResponse;
using vudar::testing::Response;

namespace json = boost::json;

namespace {

// Expected failure texts, compared in full together with the failure's code, so a reworded message
// in the client has to be changed here too.
const QString outsideProfile = QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn.");
const QString changedBeforeSend = QStringLiteral("Tài khoản đã thay đổi; thao tác cũ được giữ lại.");
const QString changedBeforeAnswer = QStringLiteral("Tài khoản đã thay đổi; không nhận dữ liệu của phiên cũ.");
const QString storageUnavailable = QStringLiteral("Chưa thể mở phiên bảo mật. Hãy mở khóa thiết bị và thử lại.");
const QString invalidAnswer = QStringLiteral("Máy chủ trả về dữ liệu không hợp lệ. Hãy thử lại.");
const QString invalidList = QStringLiteral("Chưa tải được danh sách. Dữ liệu máy chủ không hợp lệ; hãy thử lại.");

json::value parsed(const char *text)
{
    return json::parse(text);
}

// Compares JSON as compact text. Boost.JSON writes object members in the order they were inserted,
// so expected strings need the same member order and no spaces.
QString serialized(const json::value &value)
{
    return QString::fromStdString(json::serialize(value));
}


// Crowds one processor: the test's threads (and the network threads they start) are kept on the
// processor they run on now, and while a Busy lives, spinning threads share it with them.
class CpuLoad {
public:
    // Remembers the calling thread's processors and narrows it to one. On Linux a new thread
    // inherits the mask of the thread that starts it, so the object has to exist before the client
    // and its network threads do.
    CpuLoad()
    {
#ifdef Q_OS_LINUX
        m_pinned = sched_getaffinity(0, sizeof(m_previous), &m_previous) == 0;
        if (m_pinned) {
            CPU_ZERO(&m_one);
            // sched_getcpu gives -1 when it fails. The lower bound turns that into processor 0,
            // since a negative index is no valid bit of the set.
            CPU_SET(std::max(0, sched_getcpu()), &m_one);
            // Pinned now means that both calls worked: the old mask is known and the new one is in
            // force. If either fails, the test still runs, only without pinning.
            m_pinned = sched_setaffinity(0, sizeof(m_one), &m_one) == 0;
        }
#endif
    }
    ~CpuLoad()
    {
#ifdef Q_OS_LINUX
        // Restores the mask for the thread that runs the destructor, so the object must end on the
        // thread that made it. m_previous is read only if it was filled.
        if (m_pinned)
            sched_setaffinity(0, sizeof(m_previous), &m_previous);
#endif
    }
    // A copy would restore the mask a second time, perhaps while the first object still relies on
    // the pinning.
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

    // Keeps four threads spinning for as long as it lives. The load is read only while the threads
    // start, and the constructor waits for that, so no thread touches it afterwards.
    class Busy {
    public:
        explicit Busy(const CpuLoad &load)
        {
            for (int i = 0; i < 4; ++i) {
                m_threads.emplace_back([this, &load] {
#ifdef Q_OS_LINUX
                    // Each thread pins itself, so the load lands on the chosen processor whichever
                    // thread built this object.
                    if (load.m_pinned)
                        sched_setaffinity(0, sizeof(load.m_one), &load.m_one);
#else
                    Q_UNUSED(load);
#endif
                    // Counted after the pinning, so a full count means that every thread is
                    // already competing on the right processor.
                    ++m_running;
                    // Relaxed order is enough, because the flag passes no other data between
                    // threads. The join in the destructor does the synchronizing.
                    while (!m_stop.load(std::memory_order_relaxed)) {
                    }
                });
            }
            // Without this wait the block under test could finish before the load had begun.
            // Yielding gives up the shared processor to the threads being waited for.
            while (m_running.load() < int(m_threads.size()))
                std::this_thread::yield();
        }
        ~Busy()
        {
            // The flag has to be set before the joins, as the loops have no other way out and join
            // would wait for ever.
            m_stop = true;
            for (std::thread &t : m_threads)
                t.join();
        }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        std::atomic<bool> m_stop{false};
        std::atomic<int> m_running{0};
        std::vector<std::thread> m_threads;
    };

private:
#ifdef Q_OS_LINUX
    // Holds a meaningful mask only once sched_getaffinity has succeeded.
    cpu_set_t m_previous;
    cpu_set_t m_one;
#endif
    // Stays false on other systems, where Busy still spins its threads but leaves their placement
    // to the scheduler.
    bool m_pinned = false;
};
} // namespace

// Qt Test finds the tests as private slots. It runs a slot ending in _data first and then its
// partner once for each row. A failed QCOMPARE or QVERIFY returns from the function, so any
// release that must happen has to come before it.
class ApiClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedRequestIsNeverSent_data();
    void refusedRequestIsNeverSent();
    void allowedPathsAreSent_data();
    void allowedPathsAreSent();
    void authenticatedRequestCarriesSessionHeaders();
    void appVersionGetSkipsTheSession();
    void requestWithoutSessionIsAnonymous();
    void principalChecksBeforeSending_data();
    void principalChecksBeforeSending();
    void sessionOfAnotherProfileIsRefused();
    void sessionWithoutValidIdentityIsStorageFailure();
    void answerAfterAccountChangeIsDropped_data();
    void answerAfterAccountChangeIsDropped();
    void roleChangeBeforeAnswerIsAccessScopeChange();
    void answerShape_data();
    void answerShape();
    void redirectIsNotFollowed();
    void receiveLimitEndsAStalledAnswer();
    void multipartUploadReportsProgress();
    void disposeCancelsRequestsInFlightAndClosesStreams();
    void disposeUnderLoadSendsNoQueuedRequest_data();
    void disposeUnderLoadSendsNoQueuedRequest();
    void slowOrCutOffSessionReadIsNeverSent_data();
    void slowOrCutOffSessionReadIsNeverSent();
    void attendanceCaptureCheck_data();
    void attendanceCaptureCheck();
    void erpFeatureHeaderOnTheWire();
    void erpFeatureMerge_data();
    void erpFeatureMerge();
    void branchBell_data();
    void branchBell();
    void verifiedSessionScope_data();
    void verifiedSessionScope();
    void unwrap_data();
    void unwrap();
    void items_data();
    void items();
    void identifiersInPaths_data();
    void identifiersInPaths();
    void encodedSegmentReachesOneResource();
};

void ApiClientTest::refusedRequestIsNeverSent_data()
{
    // The addresses hold {port} and {other} in place of numbers, because the backend's port is
    // known only when the fixture of that row exists.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("authOnly");
    QTest::addColumn<bool>("disposed");

    QTest::newRow("other host") << "http://localhost:{port}/api/v1/conversations" << false << false;
    QTest::newRow("other port") << "http://127.0.0.1:{other}/api/v1/conversations" << false << false;
    QTest::newRow("other scheme") << "https://127.0.0.1:{port}/api/v1/conversations" << false << false;
    QTest::newRow("outside the base path") << "http://127.0.0.1:{port}/api/v2/conversations" << false << false;
    QTest::newRow("user information") << "http://u:p@127.0.0.1:{port}/api/v1/conversations" << false << false;
    // Joined to the base this is /api/v1/conversations/../../admin, which resolves to /api/admin,
    // outside /api/v1.
    QTest::newRow("dot segments") << "/conversations/../../admin" << false << false;
    // Once decoded this resolves to /api/v1/admin, still under the base path. It is refused all
    // the same, so an encoded dot segment is rejected for itself and not for where it leads.
    QTest::newRow("encoded dot segment") << "/conversations/%2E%2E/admin" << false << false;
    QTest::newRow("auth client, other path") << "/conversations" << true << false;
    // The presence path itself is allowed for this client, so the rule cannot be a mere prefix
    // match.
    QTest::newRow("auth client, past the presence path") << "/users/me/presence/history" << true << false;
    QTest::newRow("after dispose") << "/conversations" << false << true;
}

void ApiClientTest::refusedRequestIsNeverSent()
{
    QFETCH(QString, address);
    QFETCH(bool, authOnly);
    QFETCH(bool, disposed);
    ClientFixture f;
    // With a valid session in place, the refusal cannot come from a missing sign-in.
    f.save({});
    // Any method and path would be answered with success, so a request that slipped through would
    // show up as a missing failure and as a count of one.
    f.backend.on("*", QRegularExpression(".*"), Response::json(json::object()));
    auto client = f.client(authOnly ? ApiClientOptions::authentication() : ApiClientOptions{});
    if (disposed)
        waitForTask(client->dispose());

    // With the backend on port 5000, {port} becomes 5000 and {other} becomes 5001. Addresses
    // without a placeholder pass unchanged.
    const QString resolved = QString(address)
                                 .replace(QStringLiteral("{port}"), QString::number(f.backend.port()))
                                 .replace(QStringLiteral("{other}"), QString::number(f.backend.port() + 1));
    const auto failure = failureOf(client->get(resolved));
    QVERIFY(failure);
    QCOMPARE(failure->message(), outsideProfile);
    QCOMPARE(failure->code(), QStringLiteral("backend_profile_mismatch"));
    // The failure alone would not show when it arose. The count shows that it came before anything
    // was sent.
    QCOMPARE(f.backend.requestCount(), 0);
}

void ApiClientTest::allowedPathsAreSent_data()
{
    // The counterpart of the refused rows: the same kinds of address in the form that must pass,
    // so that a client refusing everything cannot satisfy both tests.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("authOnly");

    QTest::newRow("relative") << QByteArray("GET") << "/conversations" << false;
    // A full address is fine as long as its scheme, host, port and path prefix are those of the
    // configured base.
    QTest::newRow("absolute on the base") << QByteArray("GET") << "http://127.0.0.1:{port}/api/v1/conversations" << false;
    QTest::newRow("auth client, login") << QByteArray("POST") << "/auth/login" << true;
    QTest::newRow("auth client, presence") << QByteArray("PUT") << "/users/me/presence" << true;
}

void ApiClientTest::allowedPathsAreSent()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(bool, authOnly);
    ClientFixture f;
    // No session is saved, so these requests go out anonymously and only the address rules decide.
    f.backend.on("*", QRegularExpression(".*"), Response::json(json::object()));
    auto client = f.client(authOnly ? ApiClientOptions::authentication() : ApiClientOptions{});

    const QString address = QString(path).replace(QStringLiteral("{port}"), QString::number(f.backend.port()));
    const ApiResponse response = waitForTask(client->send({method, address, {}, {}, {}}));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(f.backend.requestCount(), 1);
    QCOMPARE(f.backend.requests().first().method, method);
}

void ApiClientTest::authenticatedRequestCarriesSessionHeaders()
{
    ClientFixture f;
    // Workspace 7 differs from the fixture's default of 1, so the header checked below must come
    // from the stored session.
    f.save({.workspace = "7"});
    f.backend.on("GET", f.api("/conversations"), Response::json(json::array()));
    auto client = f.client();

    RequestOptions options;
    options.headers.set("X-Custom", "kept");
    // The client has its own Accept value. The first request shows that a caller's value replaces
    // it, the second, without options, shows the default.
    options.headers.set("Accept", "text/csv");
    // The value contains a query separator. Sent unescaped, q would arrive as "a", followed by a
    // second parameter.
    waitForTask(client->get("/conversations", {{"q", "a&b c"}}, options));
    waitForTask(client->get("/conversations"));

    const auto requests = f.backend.requests();
    QCOMPARE(requests.size(), 2);
    const auto &first = requests[0];
    QCOMPARE(first.header("Authorization"), QByteArray("Bearer acc-1"));
    QCOMPARE(first.header("X-Workspace-Id"), QByteArray("7"));
    QCOMPARE(first.header("X-Device-Id"), QByteArray("dev-1"));
    QCOMPARE(first.header("X-Custom"), QByteArray("kept"));
    QCOMPARE(first.header("Accept"), QByteArray("text/csv"));
    QCOMPARE(requests[1].header("Accept"), QByteArray("application/json"));
    QCOMPARE(first.queryValue("q"), QStringLiteral("a&b c"));

    // The fixed 4 is the UUID's version digit, and the group after it must start with 8, 9, a or
    // b, the variant of random UUIDs.
    static const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString firstId = QString::fromLatin1(first.header("X-Request-Id"));
    const QString secondId = QString::fromLatin1(requests[1].header("X-Request-Id"));
    QVERIFY2(uuidV4.match(firstId).hasMatch(), qPrintable(firstId));
    QVERIFY2(uuidV4.match(secondId).hasMatch(), qPrintable(secondId));
    // The identifier belongs to one request, not to the client or the session.
    QVERIFY(firstId != secondId);
}

void ApiClientTest::appVersionGetSkipsTheSession()
{
    ClientFixture f;
    f.save({});
    f.backend.on("*", f.api("/app-version"), Response::json(json::object()));
    // The client is bound to a principal, which normally makes it check the session before
    // sending. The exemption has to hold even then.
    auto client = f.client(ApiClientOptions::signedIn(f.stored()->principalNamespace()));
    // stored() in the line above read the same storage, so the journal is emptied to show just
    // what the next request does.
    f.storage->clearJournal();

    waitForTask(client->get("/app-version"));
    // Checked before the POST, which does need the session and would leave entries of its own.
    QVERIFY(f.storage->journal().isEmpty());
    // The same path with another method carries the session, so the exemption covers the GET and
    // not the address as a whole.
    waitForTask(client->post("/app-version", json::value(json::object())));

    const auto requests = f.backend.requests();
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests[0].headers.contains("Authorization"));
    QVERIFY(!requests[0].headers.contains("X-Workspace-Id"));
    QVERIFY(requests[0].headers.contains("X-Request-Id"));
    QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer acc-1"));
}

void ApiClientTest::requestWithoutSessionIsAnonymous()
{
    ClientFixture f;
    f.backend.on("GET", f.api("/public"), Response::json(json::object()));
    auto client = f.client();

    // waitForTask lets a failure out, so going on to the next line means the request was sent and
    // answered.
    waitForTask(client->get("/public"));
    const auto request = f.backend.requests().value(0);
    QVERIFY(!request.headers.contains("Authorization"));
    QVERIFY(!request.headers.contains("X-Workspace-Id"));
    QVERIFY(!request.headers.contains("X-Device-Id"));
}

void ApiClientTest::principalChecksBeforeSending_data()
{
    // Empty text in the three text columns means that the row does not make that demand.
    QTest::addColumn<bool>("sessionStored");
    QTest::addColumn<QString>("clientPrincipal");
    QTest::addColumn<QString>("expectedPrincipal");
    QTest::addColumn<QString>("expectedGeneration");
    QTest::addColumn<bool>("sent");

    // A principal joins the profile key, workspace and user with bars. This one matches the
    // defaults of SessionSpec.
    const QString own = QStringLiteral("zoviri|1|42");
    QTest::newRow("bound client, own session") << true << own << "" << "" << true;
    QTest::newRow("bound client, another principal") << true << "zoviri|1|43" << "" << "" << false;
    // Having no session counts as a change of account here. Compare
    // requestWithoutSessionIsAnonymous, where nothing binds the client and the request goes out.
    QTest::newRow("bound client, no session") << false << own << "" << "" << false;
    QTest::newRow("expected principal matches") << true << "" << own << "gen-1" << true;
    QTest::newRow("expected principal differs") << true << "" << "zoviri|1|43" << "" << false;
    // The stored session is gen-1. The principal is not checked in this row, so the generation
    // alone stops the request.
    QTest::newRow("expected generation differs") << true << "" << "" << "gen-0" << false;
    QTest::newRow("expected principal, no session") << false << "" << own << "" << false;
}

void ApiClientTest::principalChecksBeforeSending()
{
    QFETCH(bool, sessionStored);
    QFETCH(QString, clientPrincipal);
    QFETCH(QString, expectedPrincipal);
    QFETCH(QString, expectedGeneration);
    QFETCH(bool, sent);
    ClientFixture f;
    if (sessionStored)
        f.save({.generation = "gen-1"});
    f.backend.on("GET", f.api("/conversations"), Response::json(json::object()));
    auto client = f.client(clientPrincipal.isEmpty() ? ApiClientOptions{} : ApiClientOptions::signedIn(clientPrincipal));

    RequestOptions options;
    // The option is left unset for an empty column, since setting it would itself be a demand on
    // the session.
    if (!expectedPrincipal.isEmpty())
        options.expectedPrincipal = expectedPrincipal;
    if (!expectedGeneration.isEmpty())
        options.expectedCredentialGeneration = expectedGeneration;
    const auto failure = failureOf(client->get("/conversations", {}, options));
    QCOMPARE(f.backend.requestCount(), sent ? 1 : 0);
    if (sent) {
        // The message argument looks at the failure only if there is one, as an empty optional
        // must not be dereferenced.
        QVERIFY2(!failure, failure ? qPrintable(failure->message()) : "");
    } else {
        QVERIFY(failure);
        QCOMPARE(failure->message(), changedBeforeSend);
        QCOMPARE(failure->code(), QStringLiteral("principal_changed"));
    }
}

void ApiClientTest::sessionOfAnotherProfileIsRefused()
{
    // The client is the company profile's, the store the other profile's.
    ClientFixture f(BackendProfile::company, BackendProfile::zoviri);
    // The default session has the store's profile, so it is saved normally and the mismatch is met
    // only by the client, whose config is for the other profile.
    f.save({});
    auto client = f.client();

    const auto failure = failureOf(client->get("/conversations"));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Phiên không thuộc tài khoản đang chọn."));
    QCOMPARE(failure->code(), QStringLiteral("backend_profile_mismatch"));
    QCOMPARE(f.backend.requestCount(), 0);
}

void ApiClientTest::sessionWithoutValidIdentityIsStorageFailure()
{
    ClientFixture f;
    // The record is written as raw JSON under the store's own key, past makeSession and
    // saveSession, so the client is the first to meet the workspace "abc" when it reads. It must
    // then report a storage failure instead of going on anonymously.
    f.storage->setValue(f.store.profileKey(SecureTokenStore::sessionKey),
                        serialized(vudar::testing::sessionMap({.workspace = "abc"})));
    auto client = f.client();

    const auto failure = failureOf(client->get("/conversations"));
    QVERIFY(failure);
    QCOMPARE(failure->message(), storageUnavailable);
    QCOMPARE(failure->code(), QStringLiteral("secure_storage_unavailable"));
    QCOMPARE(f.backend.requestCount(), 0);
}

void ApiClientTest::answerAfterAccountChangeIsDropped_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another user signed in") << "other user";
    QTest::newRow("signed out") << "signed out";
    QTest::newRow("new credential generation") << "new generation";
}

void ApiClientTest::answerAfterAccountChangeIsDropped()
{
    QFETCH(QString, change);
    ClientFixture f;
    // Kept because the client is bound to its principal and the sign-out row has to name the
    // session it replaces.
    const auto before = f.save({.generation = "gen-1"});
    const auto held = f.backend.hold("GET", f.api("/conversations"));
    auto client = f.client(ApiClientOptions::signedIn(before->principalNamespace()));

    auto task = client->get("/conversations");
    // The change must come after the request has left. Any earlier and the check before sending
    // would stop it, with a different message.
    QVERIFY(held->waitForRequest());
    if (change == u"other user")
        f.save({.user = "43", .generation = "gen-1"});
    else if (change == u"new generation")
        f.save({.access = "acc-2", .generation = "gen-2"});
    else
        waitForTask(f.store.replaceSessionIfCurrent(before, nullptr));
    // The answer is well formed and successful, so the only reason to drop it is the session that
    // changed meanwhile.
    held->respond(Response::json(parsed(R"({"data":[{"id":"1"}]})")));

    const auto failure = failureOf(std::move(task));
    QVERIFY(failure);
    QCOMPARE(failure->message(), changedBeforeAnswer);
    QCOMPARE(failure->code(), QStringLiteral("principal_changed"));
}

void ApiClientTest::roleChangeBeforeAnswerIsAccessScopeChange()
{
    ClientFixture f(BackendProfile::company);
    // The two sessions differ in role alone. User, workspace and generation stay the same, so the
    // principal checks pass and the change of role has to be noticed separately.
    f.save({.profile = BackendProfile::company, .role = "manager", .generation = "gen-1"});
    const auto held = f.backend.hold("GET", f.api("/conversations"));
    auto client = f.client();

    auto task = client->get("/conversations");
    QVERIFY(held->waitForRequest());
    f.save({.profile = BackendProfile::company, .role = "admin", .generation = "gen-1"});
    held->respond(Response::json(json::object()));

    const auto failure = failureOf(std::move(task));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Quyền tài khoản đã thay đổi. Hãy mở lại chức năng."));
    QCOMPARE(failure->code(), QStringLiteral("access_scope_changed"));
    // The backend answers this request with success. The 403 is put there by the client, so
    // callers see the lost access as they would a server's refusal.
    QCOMPARE(failure->statusCode(), 403);
}

void ApiClientTest::answerShape_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("asJson");
    QTest::addColumn<bool>("accepted");

    // Only a map or a list counts as a JSON answer, and a map saying "ok":false is refused
    // whatever the success status. An empty body passes with 204 but not with 200.
    QTest::newRow("text body") << 200 << QByteArray("hello") << false << false;
    QTest::newRow("text body labelled JSON") << 200 << QByteArray("hello") << true << false;
    // This is valid JSON, so parsing alone does not make an answer acceptable.
    QTest::newRow("number") << 200 << QByteArray("5") << true << false;
    QTest::newRow("empty 200") << 200 << QByteArray() << true << false;
    QTest::newRow("ok false") << 200 << QByteArray(R"({"ok":false,"data":{}})") << true << false;
    QTest::newRow("ok false on 201") << 201 << QByteArray(R"({"ok":false})") << true << false;
    QTest::newRow("map") << 200 << QByteArray(R"({"ok":true})") << true << true;
    QTest::newRow("list") << 200 << QByteArray("[]") << true << true;
    QTest::newRow("no content") << 204 << QByteArray() << true << true;
}

void ApiClientTest::answerShape()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, asJson);
    QFETCH(bool, accepted);
    ClientFixture f;
    f.save({});
    f.backend.on("GET", f.api("/conversations"),
                 status == 204 ? Response::empty() : asJson ? Response::rawJson(body, status) : Response::text(body, status));
    auto client = f.client();

    const auto failure = failureOf(client->get("/conversations"));
    if (accepted) {
        QVERIFY2(!failure, failure ? qPrintable(failure->message()) : "");
    } else {
        QVERIFY(failure);
        QCOMPARE(failure->message(), invalidAnswer);
        QCOMPARE(failure->code(), QStringLiteral("invalid_response"));
    }

    // A text request takes the body as it is.
    RequestOptions text;
    text.responseType = ResponseType::text;
    // This holds for the refused rows too: the body 5 fails above as JSON and arrives here as that
    // one byte. The 204 row has no body to compare.
    if (status != 204)
        QCOMPARE(waitForTask(client->get("/conversations", {}, text)).bytes, body);
}

void ApiClientTest::redirectIsNotFollowed()
{
    ClientFixture f;
    f.backend.on("GET", f.api("/old"), Response::redirect(f.backend.url(f.api("/new")).toEncoded()));
    // The target exists and would answer with success, so a followed redirect would show as no
    // failure and two requests.
    f.backend.on("GET", f.api("/new"), Response::json(json::object()));
    auto client = f.client();

    const auto failure = failureOf(client->get("/old"));
    QVERIFY(failure);
    // The redirect reaches the caller as a failure that keeps the server's status.
    QCOMPARE(failure->statusCode(), 302);
    QCOMPARE(f.backend.requestCount(), 1);
}

void ApiClientTest::receiveLimitEndsAStalledAnswer()
{
    ClientFixture f;
    f.backend.on("GET", f.api("/slow"), Response::stall());
    auto client = f.client();

    RequestOptions options;
    // Overrides, for this one request, the client's receive limit, whose default of 20 seconds
    // would make the test slow.
    options.receiveTimeout = std::chrono::milliseconds(200);
    const auto failure = failureOf(client->get("/slow", {}, options));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại."));
    // No answer was completed, so there is no status to report. Callers can tell this from a
    // refusal by the server.
    QCOMPARE(failure->statusCode(), std::nullopt);
}

void ApiClientTest::multipartUploadReportsProgress()
{
    ClientFixture f;
    f.save({});
    f.backend.on("POST", f.api("/uploads"), Response::json(json::object()));
    auto client = f.client();

    // 512 KiB, or 524288 bytes, is a known lower bound for the body's size in the progress check.
    const QByteArray file(512 * 1024, 'x');
    MultipartForm form;
    // Quotes and letters outside ASCII show whether a field's text survives the encoding
    // unchanged.
    form.addField("caption", QStringLiteral("Ảnh \"CCCD\""));
    form.addFile("file", file, QStringLiteral("a.jpg"), "image/jpeg");
    QList<std::pair<qint64, qint64>> progress;
    RequestOptions options;
    // The list is captured by reference and must outlive the upload, which it does because the
    // next line waits for the end.
    options.onSendProgress = [&progress](qint64 sent, qint64 total) { progress.append({sent, total}); };
    waitForTask(client->post("/uploads", form, options));

    QVERIFY(!progress.isEmpty());
    // The total counts the whole body, with boundaries, part headers and the caption, so it has to
    // exceed the file's 524288 bytes.
    QVERIFY(progress.last().second > file.size());
    // The last report must be the finished one, so that a progress bar fed from it reaches its
    // end.
    QCOMPARE(progress.last().first, progress.last().second);
    const auto parts = f.backend.requests().value(0).multipartParts();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0].name, QStringLiteral("caption"));
    QCOMPARE(QString::fromUtf8(parts[0].body), QStringLiteral("Ảnh \"CCCD\""));
    QCOMPARE(parts[1].fileName, QStringLiteral("a.jpg"));
    QCOMPARE(parts[1].body, file);
}

void ApiClientTest::disposeCancelsRequestsInFlightAndClosesStreams()
{
    ClientFixture f;
    f.save({});
    // The answer is held back and not released, so the request is certain to be in flight when the
    // client is disposed.
    const auto held = f.backend.hold("GET", f.api("/conversations"));
    auto client = f.client();
    QStringList closed;
    // The second callback runs when a stream closes. Each adds its own word, so the list records
    // the order of closing as well as the fact.
    auto expired = client->sessionExpired().listen([](const auto &) {}, [&closed] { closed << "expired"; });
    auto moved = client->workspaceMoved().listen([](const auto &) {}, [&closed] { closed << "moved"; });
    auto access = client->committedAccessChanges().listen([](const CommittedAccessChange &) {},
                                                          [&closed] { closed << "access"; });

    auto task = client->get("/conversations");
    QVERIFY(held->waitForRequest());
    waitForTask(client->dispose());
    // Checked as soon as dispose has finished: the streams are closed by then, and in this order.
    QCOMPARE(closed, (QStringList{"expired", "moved", "access"}));
    // A waiting caller gets an ApiFailure rather than a task that stays pending.
    QVERIFY(failureOf(std::move(task)));
    // The server side sees the connection dropped, so the request was really cut off and not just
    // ignored by the client.
    QVERIFY(held->waitForAbandon());

    const auto later = failureOf(client->get("/conversations"));
    QVERIFY(later);
    QCOMPARE(later->message(), outsideProfile);
    // Still the one held request: the later call was refused before sending, with the failure used
    // for a foreign address.
    QCOMPARE(f.backend.requestCount(), 1);
}

void ApiClientTest::disposeUnderLoadSendsNoQueuedRequest_data()
{
    // Both ways of ending a client have to give the same guarantee, so each runs the whole test.
    QTest::addColumn<bool>("destroy");
    QTest::newRow("dispose") << false;
    QTest::newRow("destructor") << true;
}

// More requests to one host than it gets connections: the queued ones must never reach the
// server once the client is gone, even when the processor is too busy to abort them all at once.
void ApiClientTest::disposeUnderLoadSendsNoQueuedRequest()
{
    QFETCH(bool, destroy);
    // With six connections open, 18 of the 24 requests are left waiting in the queue.
    constexpr int pending = 24;
    // Whether a freed connection picks up a queued request depends on timing, so one clean round
    // would prove little.
    constexpr int rounds = 12;
    // Made before the first fixture, so that threads started later inherit the single processor.
    CpuLoad load;
    for (int round = 0; round < rounds; ++round) {
        // A fresh fixture each round starts the count at zero. The client and tasks are declared
        // after it and so are destroyed before it.
        ClientFixture f;
        f.save({});
        // Stalled answers keep the open connections occupied. Otherwise they would free themselves
        // and take up queued requests before the client is disposed.
        f.backend.on("GET", f.api("/conversations"), Response::stall());
        f.backend.on("POST", f.api("/conversations/1/messages"), Response::stall());
        auto client = f.client();
        std::vector<QCoro::Task<ApiResponse>> tasks;
        // Every third request is a POST, so 8 of the 24 are POSTs and 16 are GETs. Requests that
        // change data matter most here, since one sent after the end would still take effect.
        for (int i = 0; i < pending; ++i)
            tasks.push_back(i % 3 == 2 ? client->post("/conversations/1/messages", json::object{{"text", "x"}})
                                       : client->get("/conversations"));
        // Qt opens six connections to a host; the rest wait in its queue.
        QVERIFY(f.backend.waitForRequests(6));
        const qsizetype sent = f.backend.requestCount();
        // If everything had been sent already, nothing would be queued and the final comparison
        // would hold without testing anything.
        QVERIFY(sent < pending);
        {
            // The load covers only the end of the client. It is gone before the tasks are awaited,
            // so the rest of the round runs at normal speed.
            const CpuLoad::Busy busy(load);
            // reset runs the destructor without a dispose before it, so the destructor has to stop
            // the queue by itself.
            if (destroy)
                client.reset();
            else
                waitForTask(client->dispose());
        }
        // Sent or queued, each task must end with an ApiFailure. One left pending would leave its
        // caller waiting.
        for (auto &task : tasks)
            QVERIFY(failureOf(std::move(task)));
        // Whatever a freed connection could have started has reached the server by the time a
        // later request on another client has.
        auto probe = f.client();
        f.backend.on("GET", f.api("/probe"), Response::json(json::object{}));
        waitForTask(probe->get("/probe"));
        // If six requests had arrived before the end, the two paths must still add up to six. The
        // probe has a path of its own and is not counted.
        QCOMPARE(f.backend.requestsTo(f.api("/conversations")).size() +
                     f.backend.requestsTo(f.api("/conversations/1/messages")).size(),
                 sent);
    }
}

void ApiClientTest::slowOrCutOffSessionReadIsNeverSent_data()
{
    QTest::addColumn<bool>("disposeWhileReading");
    QTest::newRow("storage limit passes") << false;
    QTest::newRow("disposed while reading") << true;
}

void ApiClientTest::slowOrCutOffSessionReadIsNeverSent()
{
    QFETCH(bool, disposeWhileReading);
    ClientFixture f;
    f.save({});
    f.backend.on("GET", f.api("/conversations"), Response::json(json::object()));
    ApiClientOptions options;
    // In the dispose row the limit is a minute away, so only dispose can end the read. In the
    // other row it passes after 200 ms with the client still alive.
    options.storageTimeout = std::chrono::milliseconds(disposeWhileReading ? 60000 : 200);
    auto client = f.client(options);
    // Stalled only after the session was saved, since saving uses the same storage.
    f.storage->setStalled(true);

    auto task = client->get("/conversations");
    if (disposeWhileReading)
        waitForTask(client->dispose());
    const auto failure = failureOf(std::move(task));
    // Placed before the checks, because a failed check returns at once and would leave the stalled
    // read held.
    f.storage->releaseAll();
    QVERIFY(failure);
    QCOMPARE(failure->message(), storageUnavailable);
    QCOMPARE(failure->code(), QStringLiteral("secure_storage_unavailable"));
    // Failing to read the session in time does not mean being signed out, so the failure has to
    // say that trying again can help.
    QVERIFY(failure->isRecoverable());
    // Counted after the release: a read that completes late must not bring the abandoned request
    // back.
    QCOMPARE(f.backend.requestCount(), 0);
}

// The capture's last check runs just before it would leave, and only for the capture itself. The
// company ERP's addresses lie on its production host: a header that cannot be sent stops every
// request here right after the check, so nothing is ever sent.
void ApiClientTest::attendanceCaptureCheck_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("check"); // "refuses", "fails" or "passes"
    QTest::addColumn<QString>("code");
    // The number of times the check ran tells apart the rows that end with the same code: a
    // failing check counts 1, a request that skips the check counts 0.
    QTest::addColumn<int>("checks");

    const QString capture = QStringLiteral("/api/erp-mobile/v1/attendance/capture");
    // A refusal thrown as ApiFailure reaches the caller with its own code and text.
    QTest::newRow("refused by the check") << QByteArray("POST") << capture << "refuses" << "attendance_closed" << 1;
    // Any other exception from the check is reported as a storage failure, so the capture is
    // stopped then as well.
    QTest::newRow("check failing otherwise") << QByteArray("POST") << capture << "fails" << "secure_storage_unavailable" << 1;
    QTest::newRow("passed by the check") << QByteArray("POST") << capture << "passes" << "secure_storage_unavailable" << 1;
    QTest::newRow("capture read") << QByteArray("GET") << capture << "refuses" << "secure_storage_unavailable" << 0;
    // This path only begins like the capture's. The check goes by the whole path, and by the
    // method, as the GET row shows.
    QTest::newRow("capture session") << QByteArray("POST") << capture + "/session" << "refuses" << "secure_storage_unavailable" << 0;
    QTest::newRow("attendance requests") << QByteArray("POST") << "/api/erp-mobile/v1/attendance/requests" << "refuses"
                                         << "secure_storage_unavailable" << 0;
}

void ApiClientTest::attendanceCaptureCheck()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, check);
    QFETCH(QString, code);
    QFETCH(int, checks);
    ClientFixture f(BackendProfile::company);
    f.save({.profile = BackendProfile::company});
    const AppConfig production = AppConfig::fromEnvironment(BackendProfile::company);
    // Built directly and not through the fixture, whose config points at loopback. The store is
    // still the fixture's, so a company session is found.
    ApiClient client(production, f.store);
    QUrl address = production.apiBaseUri();
    address.setPath(path);

    int ran = 0;
    RequestOptions options;
    options.headers.set("X-Unsendable", "a\r\nb");
    // The counter is captured by reference so that the test can read it afterwards. The row's
    // choice is captured by value.
    options.beforeAttendanceCaptureDispatch = [&ran, check] {
        ++ran;
        if (check == u"refuses")
            throw ApiFailure(QStringLiteral("Đã hết giờ chấm công."), std::nullopt, QStringLiteral("attendance_closed"));
        if (check == u"fails")
            throw std::runtime_error("camera gone");
    };
    const auto failure = failureOf(client.send({method, address.toString(), {}, {}, options}));
    QVERIFY(failure);
    QCOMPARE(failure->code(), code);
    if (code == u"attendance_closed")
        QCOMPARE(failure->message(), QStringLiteral("Đã hết giờ chấm công."));
    // One run for the capture and none for the rest. Running twice would be as wrong as not
    // running at all.
    QCOMPARE(ran, checks);
}

void ApiClientTest::erpFeatureHeaderOnTheWire()
{
    ClientFixture f;
    f.backend.on("GET", f.api("/conversations"), Response::json(json::object()));
    auto client = f.client();

    RequestOptions options;
    // A repeated entry, an empty one and a feature that this profile does not send leave just
    // "inbox-v2".
    options.headers.set("X-VUR-ERP-Features", "inbox-v2, inbox-v2,, branch-management-v1");
    waitForTask(client->get("/conversations", {}, options));
    RequestOptions only;
    // Nothing is left of this list, so the header must be absent rather than sent empty.
    only.headers.set("X-VUR-ERP-Features", " branch-management-v1 ,");
    waitForTask(client->get("/conversations", {}, only));

    const auto requests = f.backend.requests();
    QCOMPARE(requests.value(0).header("X-VUR-ERP-Features"), QByteArray("inbox-v2"));
    QVERIFY(!requests.value(1).headers.contains("X-VUR-ERP-Features"));
}

void ApiClientTest::erpFeatureMerge_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("expected"); // "-" for no header

    // One list with a duplicate, a blank entry and a feature that depends on the address, reused
    // so that the rows differ only in profile and path.
    const QString mixed = QStringLiteral("inbox-v2, inbox-v2,, branch-management-v1");
    QTest::newRow("zoviri profile") << "zoviri" << "GET" << "/api/v1/conversations" << mixed << "inbox-v2";
    // The branch feature is granted again at this address, so the mixed list becomes the cleaned
    // entries followed by that feature.
    QTest::newRow("company, accepted address") << "erp-vxrp" << "GET" << "/api/v1/conversations" << mixed
                                               << "inbox-v2,branch-management-v1";
    QTest::newRow("company, nothing present") << "erp-vxrp" << "POST" << "/api/v1/auth/token" << ""
                                              << "branch-management-v1";
    // At an address that is not accepted the branch feature is not only left unadded, it is also
    // removed from what the caller supplied.
    QTest::newRow("company, refused address") << "erp-vxrp" << "GET" << "/elsewhere" << mixed << "inbox-v2";
    QTest::newRow("zoviri, nothing left") << "zoviri" << "GET" << "/api/v1/x" << " , branch-management-v1" << "-";
    // The caller's other entries come first and the two managed features follow in a fixed order,
    // which is why "a" moves ahead of the receipt.
    QTest::newRow("receipt kept on officer record")
        << "erp-vxrp" << "GET" << "/api/erp-mobile/v1/management/officers/12" << "officer-offboard-receipt-v1, a"
        << "a,branch-management-v1,officer-offboard-receipt-v1";
    QTest::newRow("receipt kept on officer status")
        << "erp-vxrp" << "PATCH" << "/api/erp-mobile/v1/management/officers/12/status" << "officer-offboard-receipt-v1"
        << "branch-management-v1,officer-offboard-receipt-v1";
    QTest::newRow("receipt dropped on officer list")
        << "erp-vxrp" << "GET" << "/api/erp-mobile/v1/management/officers" << "officer-offboard-receipt-v1"
        << "branch-management-v1";
    // The expected result lacks the branch feature as well, so 012 makes the whole address
    // unacceptable and not just the receipt.
    QTest::newRow("receipt dropped on leading zero")
        << "erp-vxrp" << "GET" << "/api/erp-mobile/v1/management/officers/012" << "officer-offboard-receipt-v1" << "-";
    // The address is still accepted for the branch feature, but on the status path the receipt
    // goes with PATCH and not with GET.
    QTest::newRow("receipt dropped on status GET")
        << "erp-vxrp" << "GET" << "/api/erp-mobile/v1/management/officers/12/status" << "officer-offboard-receipt-v1"
        << "branch-management-v1";
}

void ApiClientTest::erpFeatureMerge()
{
    QFETCH(QString, profile);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, present);
    QFETCH(QString, expected);
    const BackendProfile backend = BackendProfile::parse(profile);
    const AppConfig config = AppConfig::fromEnvironment(backend);
    QUrl address = config.apiBaseUri();
    address.setPath(path);

    // An empty column stands for a request without the header, which is a null value and not an
    // empty one. Calling the static function keeps this test off the network.
    const auto merged = ApiClient::applyBranchManagementFeature(
        config, present.isEmpty() ? std::nullopt : std::optional<QByteArray>(present.toUtf8()), address, method);
    if (expected == u"-")
        QCOMPARE(merged, std::nullopt);
    else
        QCOMPARE(merged.value_or("-"), expected.toUtf8());
}

void ApiClientTest::branchBell_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    // Says only whether the marking header is present. The request itself is sent in every row.
    QTest::addColumn<bool>("bell");

    QTest::newRow("capabilities") << "branch_director" << QByteArray("GET") << "/users/me/capabilities" << true;
    QTest::newRow("notifications") << "branch_director" << QByteArray("GET") << "/notifications" << true;
    QTest::newRow("read all") << "branch_director" << QByteArray("POST") << "/notifications/read-all" << true;
    // The path under /crm is treated like the plain one.
    QTest::newRow("read one") << "branch_director" << QByteArray("POST") << "/crm/notifications/12/read" << true;
    QTest::newRow("read, leading zero") << "branch_director" << QByteArray("POST") << "/notifications/012/read" << false;
    // Nineteen digits are too many here, although isPositiveDecimalId accepts as many when given a
    // bound of 19.
    QTest::newRow("read, 19 digits") << "branch_director" << QByteArray("POST") << "/notifications/1234567890123456789/read" << false;
    QTest::newRow("read by GET") << "branch_director" << QByteArray("GET") << "/notifications/12/read" << false;
    QTest::newRow("one notification") << "branch_director" << QByteArray("GET") << "/notifications/12" << false;
    // The path and method are those of the second row, so the role alone makes the difference.
    QTest::newRow("other role") << "manager" << QByteArray("GET") << "/notifications" << false;
}

void ApiClientTest::branchBell()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(bool, bell);
    ClientFixture f(BackendProfile::company);
    f.save({.profile = BackendProfile::company, .role = role});
    f.backend.on("*", QRegularExpression(".*"), Response::json(json::object()));
    auto client = f.client();

    waitForTask(client->send({method, path, {}, {}, {}}));
    const auto request = f.backend.requests().value(0);
    QCOMPARE(request.headers.contains("X-VUR-Desktop-Branch-Bell"), bell);
    if (bell)
        QCOMPARE(request.header("X-VUR-Desktop-Branch-Bell"), QByteArray("1"));
}

void ApiClientTest::verifiedSessionScope_data()
{
    QTest::addColumn<bool>("sessionStored");
    QTest::addColumn<QString>("clientPrincipal");
    QTest::addColumn<bool>("disposed");
    // Either the generation and principal with a space between them, or the code of the
    // ApiFailure, or the text of the StateError.
    QTest::addColumn<QString>("outcome");

    QTest::newRow("own session") << true << "zoviri|1|42" << false << "gen-1 zoviri|1|42";
    QTest::newRow("unbound client") << true << "" << false << "gen-1 zoviri|1|42";
    QTest::newRow("another principal") << true << "zoviri|1|43" << false << "principal_changed";
    // An unbound client without a session may still send anonymous requests, but it has no scope
    // to give, so asking for one fails.
    QTest::newRow("no session") << false << "" << false << "principal_changed";
    // A disposed client answers with a StateError here, whereas its requests fail with an
    // ApiFailure.
    QTest::newRow("disposed") << true << "" << true << "Client disposed";
}

void ApiClientTest::verifiedSessionScope()
{
    QFETCH(bool, sessionStored);
    QFETCH(QString, clientPrincipal);
    QFETCH(bool, disposed);
    QFETCH(QString, outcome);
    ClientFixture f;
    if (sessionStored)
        f.save({.generation = "gen-1"});
    auto client = f.client(clientPrincipal.isEmpty() ? ApiClientOptions{} : ApiClientOptions::signedIn(clientPrincipal));
    if (disposed)
        waitForTask(client->dispose());

    QString got;
    try {
        const SessionScope scope = waitForTask(client->verifiedSessionScope());
        got = scope.generation + u' ' + scope.principal;
        // The shorter call has to agree with the scope read just before it.
        QCOMPARE(waitForTask(client->verifiedPrincipal()), scope.principal);
    } catch (const ApiFailure &failure) {
        QCOMPARE(failure.message(), QStringLiteral("Tài khoản đã thay đổi."));
        // No row expects empty text, so a failure that carries no code cannot match by accident.
        got = failure.code().value_or(QString());
    } catch (const rt::StateError &error) {
        got = error.message();
    }
    QCOMPARE(got, outcome);
}

void ApiClientTest::unwrap_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("data is a map") << R"({"ok":true,"data":{"id":1}})" << R"({"id":1})";
    // Only a map under "data" is taken out of its envelope. With a list there, the whole answer is
    // returned.
    QTest::newRow("data is a list") << R"({"data":[1]})" << R"({"data":[1]})";
    QTest::newRow("no data") << R"({"id":2})" << R"({"id":2})";
    // Anything that is not a map gives an empty map, so callers can look up members without
    // testing the type first.
    QTest::newRow("list") << "[{\"id\":1}]" << "{}";
    QTest::newRow("text") << "\"x\"" << "{}";
    QTest::newRow("null") << "null" << "{}";
}

void ApiClientTest::unwrap()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(serialized(ApiClient::unwrap(json::parse(body.toStdString()))), expected);
}

void ApiClientTest::items_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected"); // "!" for the invalid list failure

    QTest::newRow("bare list") << R"([{"id":1},{"id":2}])" << R"([{"id":1},{"id":2}])";
    QTest::newRow("empty list") << "[]" << "[]";
    QTest::newRow("under data") << R"({"data":[{"id":1}]})" << R"([{"id":1}])";
    QTest::newRow("under items") << R"({"items":[{"id":1}]})" << R"([{"id":1}])";
    QTest::newRow("under results") << R"({"results":[{"id":1}]})" << R"([{"id":1}])";
    // Both lists are usable, and "data" wins over "items".
    QTest::newRow("data before items") << R"({"data":[{"id":1}],"items":[{"id":2}]})" << R"([{"id":1}])";
    QTest::newRow("items inside data") << R"({"data":{"items":[{"id":1}]}})" << R"([{"id":1}])";
    // The search goes through one envelope, as in the row above, but not through a second. A list
    // buried deeper is a failure, not an empty result.
    QTest::newRow("three envelopes deep") << R"({"data":{"data":{"items":[{"id":1}]}}})" << "!";
    QTest::newRow("list of numbers") << "[1,2]" << "!";
    // One entry that is not a map spoils the whole list, so a shortened list is not mistaken for a
    // full one.
    QTest::newRow("mixed list") << R"([{"id":1},"x"])" << "!";
    // The list is well formed, but "ok":false overrides it.
    QTest::newRow("ok false") << R"({"ok":false,"data":[{"id":1}]})" << "!";
    QTest::newRow("ok true") << R"({"ok":true,"data":[{"id":1}]})" << R"([{"id":1}])";
    QTest::newRow("map without list") << R"({"data":{"id":1}})" << "!";
    QTest::newRow("text") << "\"x\"" << "!";
}

void ApiClientTest::items()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QString got;
    try {
        json::array list;
        // The records are put back into one array so that their number, order and content are
        // compared in a single step.
        for (auto &record : ApiClient::items(json::parse(body.toStdString())))
            list.push_back(std::move(record));
        got = serialized(list);
    } catch (const ApiFailure &failure) {
        QCOMPARE(failure.message(), invalidList);
        QCOMPARE(failure.code(), QStringLiteral("invalid_response"));
        // No JSON text reads "!", so a failure cannot be confused with a list that was returned.
        got = QStringLiteral("!");
    }
    QCOMPARE(got, expected);
}

void ApiClientTest::identifiersInPaths_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("maxDigits");
    QTest::addColumn<bool>("isId");
    QTest::addColumn<QString>("segment");

    QTest::newRow("plain id") << "42" << 19 << true << "42";
    // The longest value the bound of 19 admits. The next row is one digit longer and the last row
    // lowers the bound to 18 for this same value.
    QTest::newRow("19 digits") << "1234567890123456789" << 19 << true << "1234567890123456789";
    QTest::newRow("20 digits") << "12345678901234567890" << 19 << false << "12345678901234567890";
    QTest::newRow("leading zero") << "042" << 19 << false << "042";
    QTest::newRow("zero") << "0" << 19 << false << "0";
    QTest::newRow("sign") << "+42" << 19 << false << "%2B42";
    QTest::newRow("inner space") << "4 2" << 19 << false << "4%202";
    QTest::newRow("surrounding space") << " 42" << 19 << false << "%2042";
    QTest::newRow("empty") << "" << 19 << false << "";
    // These are digits in Unicode, but only ASCII digits make an id. The two characters are
    // escaped byte by byte from their UTF-8 form, D9 A4 and D9 A2.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("٤٢") << 19 << false << "%D9%A4%D9%A2";
    // Escaping keeps the value inside one segment. A bare slash would turn it into two.
    QTest::newRow("slash") << "1/2" << 19 << false << "1%2F2";
    QTest::newRow("query and fragment") << "1?a#b" << 19 << false << "1%3Fa%23b";
    // Ordinary percent-encoding leaves dots alone. They are escaped here because a segment made
    // only of dots would be taken as a step in the path.
    QTest::newRow("dot") << "." << 19 << false << "%2E";
    QTest::newRow("dot dot") << ".." << 19 << false << "%2E%2E";
    QTest::newRow("18 digit bound") << "1234567890123456789" << 18 << false << "1234567890123456789";
}

void ApiClientTest::identifiersInPaths()
{
    QFETCH(QString, value);
    QFETCH(int, maxDigits);
    QFETCH(bool, isId);
    QFETCH(QString, segment);
    QCOMPARE(isPositiveDecimalId(value, maxDigits), isId);
    // Escaping does not depend on the id check: values that are no id still give a segment, and an
    // empty one stays empty.
    QCOMPARE(pathSegment(value), segment);
}

void ApiClientTest::encodedSegmentReachesOneResource()
{
    ClientFixture f;
    f.backend.on("*", QRegularExpression(".*"), Response::json(json::object()));
    auto client = f.client();

    waitForTask(client->get(joinPathSegments({"vudar", "a b?x=1#c", "conversion"})));
    waitForTask(client->get(joinPathSegments({"vudar", "12/3", "conversion"})));
    const auto requests = f.backend.requests();
    QCOMPARE(requests.size(), 2);
    // The raw target is compared, not a decoded path, as decoding would hide whether the space,
    // question mark and hash were escaped on the wire.
    QCOMPARE(requests[0].target, QByteArray("/api/v1/vudar/a%20b%3Fx%3D1%23c/conversion"));
    // The slash arrives as %2F, so the server sees three segments after the base and not four.
    QCOMPARE(requests[1].target, QByteArray("/api/v1/vudar/12%2F3/conversion"));

    // A value that would climb out of its place once decoded is refused, never sent.
    for (const char *value : {"..", "../admin", "."}) {
        // Escaping does not help these values, since the client also looks at the address in its
        // decoded form, as with the encoded dot segment refused earlier.
        const auto failure = failureOf(client->get(joinPathSegments({"vudar", value, "conversion"})));
        QVERIFY(failure);
        QCOMPARE(failure->code(), QStringLiteral("backend_profile_mismatch"));
    }
    // Still the two requests from above, so none of the three values reached the server.
    QCOMPARE(f.backend.requestCount(), 2);
}

// Runs the tests with an event loop but no GUI. The moc file is included after it because the
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "api_client_test.moc"
