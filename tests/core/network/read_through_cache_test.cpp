// The read-through cache against the fake backend and a real in-memory local database: shared
// reads, snapshots, the offline answer and who it may be given to.

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "core/network/read_through_cache.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "runtime/errors.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"

#include <QCryptographicHash>
#include <QSemaphore>
#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <memory>
#include <stdexcept>

using namespace vudar;
using vudar::testing::waitForTask;
namespace json = boost::json;
namespace fake = vudar::testing;

// Lets a response be a column of a test table. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(fake::Response)

namespace {

// The path as a caller gives it and as it enters the cache key. The backend sees wirePath, which
// has the base URL's /api/v1 in front, so answers are prepared under that one.
const QString listPath = QStringLiteral("/conversations");
const QString wirePath = QStringLiteral("/api/v1/conversations");

// The defaults describe one login, and a test changes a single argument to get a neighbour of it.
// User id, generation and role are part of the cache key; the access token is not.
AuthSessionPtr makeSession(BackendProfile profile, int userId, const char *generation = "gen-1",
                           const char *role = "employee", const char *accessToken = "a1")
{
    json::object user{{"id", userId}, {"workspace_id", 1}, {"role", role}};
    return AuthSession::fromJson(json::object{{"access_token", accessToken},
                                              {"refresh_token", "r1"},
                                              {"expires_in", 3600},
                                              {"device_id", "d1"},
                                              {"backend_profile", profile.key().toStdString()},
                                              {"session_generation", generation},
                                              {"user", std::move(user)}});
}

// Keeps the order and the repeated keys of the text, since the key tests depend on both. Nothing
// is percent-decoded, and each pair needs its "=".
QueryItems queryOf(const QString &text)
{
    QueryItems items;
    for (const QString &pair : text.split(u'&', Qt::SkipEmptyParts)) {
        // The first "=" splits the pair, so a value may itself contain one.
        const qsizetype at = pair.indexOf(u'=');
        items.append({pair.left(at), pair.mid(at + 1)});
    }
    return items;
}

// Lets seed() store a body that requireData would turn down.
void acceptAll(const json::value &) {}

// What a list read needs: a map with a "data" list.
void requireData(const json::value &body)
{
    // if_object() gives null for anything but a map, so the checks have to run in this order: map,
    // then key, then list.
    const json::object *map = body.if_object();
    if (!map || !map->contains("data") || !map->at("data").is_array())
        throw ApiFailure::invalidList();
}

// The two bodies differ in id and name, so the payload alone tells whether a read was answered
// from the snapshot or by the server.
const json::value storedBody = json::parse(R"({"data":[{"id":"1","name":"Cũ"}]})");
const json::value freshBody = json::parse(R"({"data":[{"id":"2","name":"Mới"}]})");

// An outage that allows the offline answer. Its own text shows whether the original failure was
// passed on when no snapshot is served.
fake::Response maintenance()
{
    return fake::Response::json(json::object{{"message", "Máy chủ đang bảo trì."}}, 503);
}

// settle() sets exactly one of the two.
struct Outcome {
    std::optional<CachedRead> read;
    std::optional<ApiFailure> failure;
};

// Turns an ApiFailure into a value so that a test can look at either result. Other exceptions,
// such as rt::TimeoutException, pass through to the caller.
Outcome settle(QCoro::Task<CachedRead> task)
{
    try {
        return {waitForTask(std::move(task)), std::nullopt};
    } catch (const ApiFailure &failure) {
        return {std::nullopt, failure};
    }
}

// A signed-in principal with its client, its local database, the cache over both and one clock
// that the database and the cache share.
struct Fixture {
    // Members are initialised in the order they are declared, and later ones use earlier ones:
    // config needs the backend's addresses and the profile, store needs storage and profile,
    // session needs the profile. Keep that order when adding members.
    fake::FakeBackend backend;
    BackendProfile profile;
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store;
    AuthSessionPtr session;
    // Shared so that the clock functions and the test see the same value: writing to *clock moves
    // the time for the database and the cache together. The fixed start makes ages exact to the
    // second.
    std::shared_ptr<QDateTime> clock = std::make_shared<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
    AppConfig config;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocalDatabase> db;
    ReadThroughCache::Options cacheOptions;
    std::optional<ReadThroughCache> cache;

    explicit Fixture(BackendProfile profileIn = BackendProfile::company, LocalDatabase::Options dbOptions = {})
        : profile(profileIn),
          store(storage, profile),
          session(makeSession(profile, 7)),
          config(AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")), backend.wsUrl(QStringLiteral("/api/v1/realtime")),
                                       profile))
    {
        // Saved first, so the store already holds the signed-in account when the client, the
        // database and the cache begin to use it.
        waitForTask(store.saveSession(session));
        ApiClientOptions clientOptions = ApiClientOptions::signedIn(session->principalNamespace());
        // Keeps the row with a stalled answer short: the client gives up after half a second
        // without data.
        clientOptions.transfer.receive = std::chrono::milliseconds(500);
        client = std::make_shared<ApiClient>(config, store, clientOptions);
        // Copies the pointer and not the time, so each call reads the current value. A clock in
        // the caller's options is replaced, while other options such as onConnected are kept.
        dbOptions.clock = [clock = clock] { return *clock; };
        db = std::make_shared<LocalDatabase>(store, session->principalNamespace(), dbOptions);
        cacheOptions.clock = [clock = clock] { return *clock; };
        // Built last and held in an optional, because it needs the client and the database, which
        // are made in this body.
        cache.emplace(client, db, store, cacheOptions);
    }

    // The read shared by the tests. key() repeats its path, query and empty scope, so change both
    // together or snapshot() will look under another key.
    QCoro::Task<CachedRead> get(ReadThroughCache::Validator validate = requireData, bool allowOffline = true)
    {
        return cache->get(listPath, queryOf(QStringLiteral("page=1")), std::move(validate), QString(), allowOffline);
    }

    // Takes the owner as an argument and ignores who is signed in, so a test can look for a
    // snapshot under another role.
    QString key(const AuthSessionPtr &owner) const
    {
        return ReadThroughCache::cacheKey(config, owner.get(), listPath, queryOf(QStringLiteral("page=1")));
    }

    // Asks the database directly, past the cache's own checks, so it shows what was stored and not
    // what would be served.
    std::optional<json::object> snapshot(const AuthSessionPtr &owner)
    {
        return waitForTask(db->readHttpSnapshot(key(owner)));
    }

    // A live answer of the signed-in principal, kept as its snapshot at the current time.
    void seed(const json::value &body = storedBody, ReadThroughCache::Validator validate = requireData)
    {
        backend.queue("GET", wirePath, fake::Response::json(body));
        const CachedRead live = waitForTask(get(std::move(validate)));
        QVERIFY(!live.fromSnapshot());
        // Read back at once, so a write that did not land is reported here and not as a puzzling
        // miss in a later offline read.
        QVERIFY(snapshot(session).has_value());
    }

    // Changes only the token store. The client, the database and the cache stay bound to the first
    // account, and the session member still names it, which is the state a running read meets when
    // the account changes under it.
    void switchTo(AuthSessionPtr other) { waitForTask(store.saveSession(std::move(other))); }
};

} // namespace

class ReadThroughCacheTest : public QObject {
    Q_OBJECT

private slots:
    void identicalReadsShareOneRequest_data()
    {
        QTest::addColumn<fake::Response>("answer");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("answered") << fake::Response::json(freshBody) << true;
        // A failure is shared like an answer: both callers get the same 404 and no second request
        // is made.
        QTest::newRow("failed") << fake::Response::json(json::object{{"message", "Không tìm thấy."}}, 404) << false;
    }

    void identicalReadsShareOneRequest()
    {
        QFETCH(fake::Response, answer);
        QFETCH(bool, succeeds);
        Fixture f;
        // Holding the answer keeps the first read running while the second starts. Otherwise the
        // first could finish early and there would be nothing to join.
        const auto held = f.backend.hold("GET", wirePath);
        // The same query in another order is the same read.
        auto first = f.cache->get(listPath, queryOf(QStringLiteral("page=1&filter=all")), requireData);
        auto second = f.cache->get(listPath, queryOf(QStringLiteral("filter=all&page=1")), requireData);
        QVERIFY(held->waitForRequest());
        held->respond(answer);

        const Outcome a = settle(std::move(first));
        const Outcome b = settle(std::move(second));
        QCOMPARE(f.backend.requestsTo(wirePath).size(), 1);
        if (succeeds) {
            QVERIFY(a.read && b.read);
            // Stricter than equal payloads: both results must come from one and the same answer.
            QVERIFY(a.read->isSameAnswer(*b.read));
            QCOMPARE(a.read->payload(), freshBody);
        } else {
            QVERIFY(a.failure && b.failure);
            QCOMPARE(a.failure->message(), QStringLiteral("Không tìm thấy."));
            QCOMPARE(b.failure->message(), a.failure->message());
            QCOMPARE(b.failure->statusCode(), std::optional<int>(404));
        }

        // Settled reads leave the table: the next one asks again.
        f.backend.queue("GET", wirePath, fake::Response::json(freshBody));
        waitForTask(f.cache->get(listPath, queryOf(QStringLiteral("page=1&filter=all")), requireData));
        QCOMPARE(f.backend.requestsTo(wirePath).size(), 2);
    }

    void readsOfAnotherClientAreNotJoined()
    {
        Fixture f;
        const auto firstHeld = f.backend.hold("GET", wirePath);
        const auto secondHeld = f.backend.hold("GET", wirePath);
        auto first = f.get();
        // Waiting here settles which request takes which hold before the second read starts.
        QVERIFY(firstHeld->waitForRequest());

        // A new session's client starts with its own table.
        auto otherClient = std::make_shared<ApiClient>(f.config, f.store, ApiClientOptions::signedIn(f.session->principalNamespace()));
        const ReadThroughCache other(otherClient, f.db, f.store, f.cacheOptions);
        auto second = other.get(listPath, queryOf(QStringLiteral("page=1")), requireData);
        QVERIFY(secondHeld->waitForRequest());
        // The bodies differ, so a second read that had joined the first would show storedBody in
        // place of freshBody.
        firstHeld->respond(fake::Response::json(storedBody));
        secondHeld->respond(fake::Response::json(freshBody));
        QCOMPARE(waitForTask(std::move(first)).payload(), storedBody);
        QCOMPARE(waitForTask(std::move(second)).payload(), freshBody);
        QCOMPARE(f.backend.requestsTo(wirePath).size(), 2);
    }

    void cacheKey_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("scope");
        // The exact JSON text that is hashed: profile key, principal, generation, role, path,
        // query and, if given, scope. The principal is made of the profile key, workspace 1 and
        // user 7. Changing a single character of this form changes the keys, so snapshots stored
        // before would no longer be found.
        QTest::addColumn<QString>("identity");
        QTest::newRow("keys sorted, scope last")
            << true << QStringLiteral("page=2&filter=mine") << QStringLiteral("branch:3")
            << QStringLiteral(R"(["erp-vxrp","erp-vxrp|1|7","gen-1","employee","/conversations",{"filter":"mine","page":"2"},"branch:3"])");
        // An empty scope adds no element, so the list has six entries and not seven with "" at the
        // end.
        QTest::newRow("empty scope left out")
            << true << QStringLiteral("page=2") << QString()
            << QStringLiteral(R"(["erp-vxrp","erp-vxrp|1|7","gen-1","employee","/conversations",{"page":"2"}])");
        // The nulls hold the places of principal, generation and role, so the path stays fifth.
        QTest::newRow("no session")
            << false << QString() << QString() << QStringLiteral(R"(["erp-vxrp",null,null,null,"/conversations",{}])");
        // Keys are sorted but values are not: tag=b before tag=a gives ["b","a"]. A key that
        // occurs once keeps a plain string.
        QTest::newRow("repeated key keeps its values in order")
            << true << QStringLiteral("tag=b&page=1&tag=a") << QString()
            << QStringLiteral(R"(["erp-vxrp","erp-vxrp|1|7","gen-1","employee","/conversations",{"page":"1","tag":["b","a"]}])");
    }

    void cacheKey()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, query);
        QFETCH(QString, scope);
        QFETCH(QString, identity);
        const AppConfig config = AppConfig::forTesting(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1")),
                                                       QUrl(QStringLiteral("ws://127.0.0.1:1/api/v1/realtime")));
        const AuthSessionPtr session = signedIn ? makeSession(BackendProfile::company, 7) : nullptr;
        // Worked out here without the cache's help: the prefix and then the SHA-256 of the UTF-8
        // text in lower-case hex.
        const QString expected = QStringLiteral("http-v1:")
            + QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(ReadThroughCache::cacheKey(config, session.get(), listPath, queryOf(query), scope), expected);
    }

    void keyChangesWithOwner()
    {
        const AppConfig config = AppConfig::forTesting(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1")),
                                                       QUrl(QStringLiteral("ws://127.0.0.1:1/api/v1/realtime")));
        const auto keyOf = [&](const AuthSessionPtr &session) {
            return ReadThroughCache::cacheKey(config, session.get(), listPath, {});
        };
        // Each comparison below changes one part of the owner, so a part dropped from the key is
        // caught by its own line.
        const QString base = keyOf(makeSession(BackendProfile::company, 7));
        QVERIFY(base != keyOf(makeSession(BackendProfile::company, 8)));
        QVERIFY(base != keyOf(makeSession(BackendProfile::company, 7, "gen-2")));
        QVERIFY(base != keyOf(makeSession(BackendProfile::company, 7, "gen-1", "manager")));
        // A refreshed token of the same login reads the same snapshots.
        QCOMPARE(keyOf(makeSession(BackendProfile::company, 7, "gen-1", "employee", "a2")), base);
    }

    void offlineAnswerByAge_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("served");
        // 86400 seconds. The limit itself is included: 30 days are 2592000 seconds and are served,
        // 2592001 are not. The type has to be qint64 to match the column.
        const qint64 day = 24 * 3600;
        QTest::newRow("29 days") << 29 * day << true;
        QTest::newRow("exactly 30 days") << 30 * day << true;
        QTest::newRow("30 days and a second") << 30 * day + 1 << false;
        QTest::newRow("31 days") << 31 * day << false;
        // The age is negative when the clock has gone back since the write; such a snapshot counts
        // as fresh.
        QTest::newRow("stored ahead of the clock") << -day << true;
    }

    void offlineAnswerByAge()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, served);
        Fixture f;
        // Copied before the clock moves, because cachedAt() must give the time of the write and
        // not that of the offline read.
        const QDateTime storedAt = *f.clock;
        f.seed();
        *f.clock = storedAt.addSecs(ageSeconds);
        f.backend.queue("GET", wirePath, maintenance());

        const Outcome outcome = settle(f.get());
        if (served) {
            QVERIFY(outcome.read);
            QCOMPARE(outcome.read->payload(), storedBody);
            QCOMPARE(outcome.read->cachedAt(), std::optional<QDateTime>(storedAt));
        } else {
            QVERIFY(outcome.failure);
            // A snapshot that is too old changes nothing for the caller, who gets the outage
            // itself.
            QCOMPARE(outcome.failure->message(), QStringLiteral("Máy chủ đang bảo trì."));
            QCOMPARE(outcome.failure->statusCode(), std::optional<int>(503));
        }
    }

    void offlineEligibility_data()
    {
        QTest::addColumn<fake::Response>("answer");
        QTest::addColumn<bool>("served");
        QTest::addColumn<QString>("message");
        const auto refusal = [](int status) {
            return fake::Response::json(json::object{{"message", "Bị từ chối."}, {"code", "refused"}}, status);
        };
        const QString refused = QStringLiteral("Bị từ chối.");
        // The rows draw the line between an outage and a decision. Server errors, 408, 429, a lost
        // connection and an unusable body say nothing final about the request, so the snapshot may
        // answer. 400, 403, 404, 409, 422 and a redirect are passed on as they are.
        QTest::newRow("500") << refusal(500) << true << QString();
        QTest::newRow("502") << refusal(502) << true << QString();
        QTest::newRow("408") << refusal(408) << true << QString();
        QTest::newRow("429") << refusal(429) << true << QString();
        QTest::newRow("connection dropped") << fake::Response::drop() << true << QString();
        QTest::newRow("no answer in time") << fake::Response::stall() << true << QString();
        // Valid JSON, but a bare string, so it is treated like an outage even though the status is
        // not an error.
        QTest::newRow("answer not a map or list") << fake::Response::rawJson("\"ok\"") << true << QString();
        // A 401 leads to a token refresh. That is answered with 503 here, so nothing has shown
        // that the login is invalid and the snapshot may be used.
        QTest::newRow("401 and the refresh unreachable") << refusal(401) << true << QString();
        QTest::newRow("404") << refusal(404) << false << refused;
        QTest::newRow("400") << refusal(400) << false << refused;
        QTest::newRow("403") << refusal(403) << false << refused;
        QTest::newRow("409") << refusal(409) << false << refused;
        QTest::newRow("422") << refusal(422) << false << refused;
        QTest::newRow("redirect") << fake::Response::redirect("https://example.invalid/") << false
                                  << QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại.");
    }

    void offlineEligibility()
    {
        QFETCH(fake::Response, answer);
        QFETCH(bool, served);
        QFETCH(QString, message);
        Fixture f;
        f.seed();
        // Answers the refresh that follows a 401.
        f.backend.on("POST", QStringLiteral("/api/v1/auth/token"), maintenance());
        // Standing, so that the network layer's own resend after a drop meets the same fault.
        f.backend.on("GET", wirePath, answer);

        const Outcome outcome = settle(f.get());
        if (served) {
            QVERIFY2(outcome.read, outcome.failure ? qPrintable(outcome.failure->message()) : "");
            QVERIFY(outcome.read->fromSnapshot());
            QCOMPARE(outcome.read->payload(), storedBody);
        } else {
            QVERIFY(outcome.failure);
            QCOMPARE(outcome.failure->message(), message);
        }
    }

    // No stream connection can reach the broadcast address: the connect fails at once with
    // "network unreachable", as it does when the machine has lost its route to the backend.
    void unreachableHostIsAnsweredFromTheSnapshot()
    {
        Fixture f;
        f.seed();
        // Same profile, other address. The key holds the profile but not the address, so the
        // snapshot that seed() stored through the reachable backend is found again.
        const AppConfig unreachable = AppConfig::forTesting(QUrl(QStringLiteral("http://255.255.255.255:9/api/v1")),
                                                            QUrl(QStringLiteral("ws://255.255.255.255:9/api/v1/realtime")),
                                                            f.profile);
        const ReadThroughCache cache(
            std::make_shared<ApiClient>(unreachable, f.store, ApiClientOptions::signedIn(f.session->principalNamespace())),
            f.db, f.store, f.cacheOptions);

        const Outcome outcome = settle(cache.get(listPath, queryOf(QStringLiteral("page=1")), requireData));
        QVERIFY2(outcome.read, outcome.failure ? qPrintable(outcome.failure->message()) : "");
        QVERIFY(outcome.read->fromSnapshot());
        QCOMPARE(outcome.read->payload(), storedBody);
    }

    // The client's own refusal was never sent, so no snapshot stands in for it.
    void requestRefusedByTheClientIsNotAnsweredFromTheSnapshot()
    {
        Fixture f;
        f.seed();
        // After this the client turns the read down itself, before anything goes out.
        waitForTask(f.client->dispose());

        const Outcome outcome = settle(f.get());
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->message(), QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
        // The one request is the live read of seed(); the refused read added none.
        QCOMPARE(f.backend.requestsTo(wirePath).size(), 1);
    }

    void validatorDecides_data()
    {
        QTest::addColumn<bool>("apiFailure");
        QTest::newRow("snapshot refused with an ApiFailure") << true;
        QTest::newRow("snapshot refused with another error") << false;
    }

    void validatorDecides()
    {
        QFETCH(bool, apiFailure);
        Fixture f;
        // Stored through acceptAll, since requireData would already refuse this body when it
        // arrives live. The stricter validator below then meets it as a snapshot.
        f.seed(json::parse(R"({"items":[]})"), acceptAll);
        f.backend.queue("GET", wirePath, maintenance());
        const Outcome outcome = settle(f.get([apiFailure](const json::value &body) {
            if (apiFailure) {
                requireData(body);
                return;
            }
            // The same fault as in the other row, reported with an exception that is not an
            // ApiFailure.
            if (!body.as_object().contains("data"))
                throw rt::FormatException(QStringLiteral("no data"));
        }));
        QVERIFY(outcome.failure);
        // The validator's own failure explains more than the outage; anything else does not.
        QCOMPARE(outcome.failure->message(), apiFailure ? ApiFailure::invalidList().message() : QStringLiteral("Máy chủ đang bảo trì."));
    }

    void refusedLiveBodyIsNotKept()
    {
        Fixture f;
        // The request succeeds but "data" is missing. Validation has to come before the write, or
        // this body would be kept and offered in a later outage.
        f.backend.queue("GET", wirePath, fake::Response::json(json::parse(R"({"items":"x"})")));
        const Outcome outcome = settle(f.get());
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->code(), std::optional<QString>(ApiFailureCode::invalidResponse));
        QVERIFY(!f.snapshot(f.session));
    }

    void withoutOfflineNothingIsKeptOrServed()
    {
        Fixture f;
        f.backend.queue("GET", wirePath, fake::Response::json(freshBody));
        // With allowOffline false the answer is returned but not stored.
        QCOMPARE(waitForTask(f.get(requireData, false)).payload(), freshBody);
        QVERIFY(!f.snapshot(f.session));

        // seed() reads with the default allowOffline, so a usable snapshot exists when the next
        // read has to ignore it.
        f.seed();
        f.backend.queue("GET", wirePath, maintenance());
        const Outcome outcome = settle(f.get(requireData, false));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->statusCode(), std::optional<int>(503));
    }

    void accountSwitchDuringRead_data()
    {
        QTest::addColumn<fake::Response>("answer");
        QTest::addColumn<QString>("message");
        // The two texts tell where the change was noticed: with an answer in hand, or while a
        // failed request was being handled. The code is the same for both.
        QTest::newRow("answer arrives") << fake::Response::json(freshBody)
                                        << QStringLiteral("Tài khoản đã thay đổi; không nhận dữ liệu của phiên cũ.");
        QTest::newRow("connection drops") << fake::Response::drop() << QStringLiteral("Tài khoản đã thay đổi.");
    }

    void accountSwitchDuringRead()
    {
        QFETCH(fake::Response, answer);
        QFETCH(QString, message);
        Fixture f;
        f.seed();
        // Stays in place after the held request, so that a resend following the drop meets the
        // same answer.
        f.backend.on("GET", wirePath, answer);
        const auto held = f.backend.hold("GET", wirePath);
        auto read = f.get();
        QVERIFY(held->waitForRequest());
        f.switchTo(makeSession(BackendProfile::company, 8));
        held->respond(answer);

        const Outcome outcome = settle(std::move(read));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->message(), message);
        QCOMPARE(outcome.failure->code(), std::optional<QString>(ApiFailureCode::principalChanged));

        // Back as the first account: its snapshot is the one it had.
        f.switchTo(f.session);
        // Still storedBody: the freshBody that arrived after the switch was not written over it.
        QCOMPARE(f.snapshot(f.session)->at("payload"), storedBody);
    }

    void snapshotOfAnotherOwnerIsNotServed_data()
    {
        QTest::addColumn<QString>("generation");
        QTest::addColumn<QString>("role");
        QTest::newRow("another credential generation") << QStringLiteral("gen-2") << QStringLiteral("employee");
        QTest::newRow("another role") << QStringLiteral("gen-1") << QStringLiteral("manager");
    }

    void snapshotOfAnotherOwnerIsNotServed()
    {
        QFETCH(QString, generation);
        QFETCH(QString, role);
        Fixture f;
        f.seed();
        // User and workspace stay the same, so the principal does too. Only the generation or the
        // role in the key keeps the old snapshot out of reach.
        f.switchTo(makeSession(BackendProfile::company, 7, qPrintable(generation), qPrintable(role)));
        f.backend.queue("GET", wirePath, maintenance());

        const Outcome outcome = settle(f.get());
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->statusCode(), std::optional<int>(503));
    }

    void fallbackAfterOwnerChangedMidRead()
    {
        // Same principal, new role while the request ran: the old role's snapshot is not handed out.
        Fixture f;
        f.seed();
        const auto held = f.backend.hold("GET", wirePath);
        auto read = f.get();
        QVERIFY(held->waitForRequest());
        f.switchTo(makeSession(BackendProfile::company, 7, "gen-1", "manager"));
        held->respond(maintenance());

        const Outcome outcome = settle(std::move(read));
        QVERIFY(outcome.failure);
        // Not the text of the 503: a change of owner is reported in place of the outage.
        QCOMPARE(outcome.failure->message(), QStringLiteral("Tài khoản đã thay đổi."));
    }

    void answerAfterRoleChangeIsNotKeptUnderTheOldRole()
    {
        // On this profile the client delivers an answer across a role change; it must not become
        // the snapshot of the role the read began with.
        Fixture f(BackendProfile::zoviri);
        const auto held = f.backend.hold("GET", wirePath);
        auto read = f.get();
        QVERIFY(held->waitForRequest());
        const AuthSessionPtr promoted = makeSession(BackendProfile::zoviri, 7, "gen-1", "manager");
        f.switchTo(promoted);
        held->respond(fake::Response::json(freshBody));

        QCOMPARE(waitForTask(std::move(read)).payload(), freshBody);
        // The answer was asked for in one role and arrived in another, so it may be kept under
        // neither key.
        QVERIFY(!f.snapshot(f.session));
        QVERIFY(!f.snapshot(promoted));
    }

    void slowLocalStoreDoesNotHoldTheAnswer_data()
    {
        QTest::addColumn<fake::Response>("answer");
        QTest::newRow("snapshot write") << fake::Response::json(freshBody);
        QTest::newRow("snapshot read") << maintenance();
    }

    void slowLocalStoreDoesNotHoldTheAnswer()
    {
        QFETCH(fake::Response, answer);
        // The connection's first open waits until the test lets it go.
        auto gate = std::make_shared<QSemaphore>();
        LocalDatabase::Options dbOptions;
        // Blocks the opening of the database, as the semaphore starts with no permits. The
        // function shares ownership of the gate, so the gate lives as long as the database may use
        // it.
        dbOptions.onConnected = [gate](SqliteConnection &) { gate->acquire(); };
        Fixture f(BackendProfile::company, dbOptions);
        f.backend.queue("GET", wirePath, answer);

        // Settles while the gate is still shut. A cache that waited for the database could not
        // finish here, because the release comes after.
        const Outcome outcome = settle(f.get());
        // More permits than one opening takes, so a further connection would not block.
        gate->release(100);
        if (answer.status == 200) {
            QVERIFY(outcome.read);
            QCOMPARE(outcome.read->payload(), freshBody);
            // Not given up: the write lands once the store opens, before the read queued after it.
            const std::optional<json::object> kept = f.snapshot(f.session);
            QVERIFY(kept);
            QCOMPARE(kept->at("payload"), freshBody);
        } else {
            QVERIFY(outcome.failure);
            // The snapshot lookup cannot run while the gate is shut, and the 503 still has to
            // reach the caller.
            QCOMPARE(outcome.failure->statusCode(), std::optional<int>(503));
        }
    }

    // The snapshot keeps the text as it was received: its spacing, escapes and number forms
    // read back as the value the live answer had.
    void snapshotKeepsTheReceivedText()
    {
        Fixture f;
        // The doubled backslashes leave JSON escapes in the text, while the single ones are real
        // line breaks. 1.50e1 is the number 15. Writing the parsed value out again could change
        // all these forms, but reading either text must give the same value.
        const QByteArray text = "{ \"data\" : [ {\"id\": \"3\", \"name\": \"L\\u00e2n\\n\", \"n\": 1.50e1} ],\n \"x\": null }\n";
        // The queued answer serves the first read; the standing one then makes the second read go
        // offline.
        f.backend.queue("GET", wirePath, fake::Response::rawJson(text));
        f.backend.on("GET", wirePath, maintenance());
        const CachedRead live = waitForTask(f.get());
        QCOMPARE(live.payload(), json::parse(text.toStdString()));
        const Outcome offline = settle(f.get());
        QVERIFY(offline.read && offline.read->fromSnapshot());
        QCOMPARE(offline.read->payload(), live.payload());
    }

    void sessionReadTimeOutIsPassedOn()
    {
        Fixture f;
        f.cacheOptions.sessionTimeout = std::chrono::milliseconds(50);
        // A new cache, because the fixture's own was built before the timeout was shortened.
        const ReadThroughCache cache(f.client, f.db, f.store, f.cacheOptions);
        // Done after the fixture is ready, as its constructor has to save the session through this
        // storage.
        f.storage->setStalled(true);
        // The timeout is not turned into an ApiFailure, so a caller has to handle this type as
        // well.
        QVERIFY_THROWS_EXCEPTION(rt::TimeoutException,
                                 waitForTask(cache.get(listPath, {}, requireData)));
        // Lets the session read that is still waiting finish before the fixture goes away.
        f.storage->setStalled(false);
        f.storage->releaseAll();
        // The session is read before the request is sent, so a stalled store means that nothing
        // goes out.
        QCOMPARE(f.backend.requestCount(), 0);
    }

    void withoutStoreOrDatabase_data()
    {
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<bool>("withStore");
        QTest::newRow("no database") << false << true;
        QTest::newRow("no token store") << true << false;
    }

    void withoutStoreOrDatabase()
    {
        QFETCH(bool, withDatabase);
        QFETCH(bool, withStore);
        Fixture f;
        f.seed();
        // The offline side needs both the database and the token store. Without either one live
        // answers still pass through, but nothing is written and nothing is served from a
        // snapshot.
        const ReadThroughCache cache(f.client, withDatabase ? f.db : nullptr,
                                     withStore ? std::optional<SecureTokenStore>(f.store) : std::nullopt, f.cacheOptions);
        f.backend.queue("GET", wirePath, fake::Response::json(freshBody));
        QCOMPARE(waitForTask(cache.get(listPath, queryOf(QStringLiteral("page=1")), requireData)).payload(), freshBody);
        // Looked up through the fixture's own database: the live answer did not replace the older
        // snapshot.
        QCOMPARE(f.snapshot(f.session)->at("payload"), storedBody);

        // The snapshot is still there and fresh enough, so the 503 shows that this cache did not
        // use it.
        f.backend.queue("GET", wirePath, maintenance());
        const Outcome outcome = settle(cache.get(listPath, queryOf(QStringLiteral("page=1")), requireData));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->statusCode(), std::optional<int>(503));
    }
};

QTEST_GUILESS_MAIN(ReadThroughCacheTest)
#include "read_through_cache_test.moc"
