/*
 * Runs the authentication repository through password sign-in, browser sign-in with PKCE, logout
 * and session management, against a fake HTTP backend and in-memory secure storage. Env wires
 * client and repository to one token store, so a test can plant a session or a PKCE pair, run an
 * operation, then check both the recorded request and what storage holds. The operations are
 * coroutines, which waitForTask turns into plain calls, and failureOf carries the expected error
 * out of a task. A successful sign-in saves the session and drops the pending pair; a refused one
 * leaves stored data alone.
 */
#include "core/repositories/auth_repository.h"

#include "core/storage/in_memory_secure_storage.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"

#include <QCryptographicHash>
#include <QTest>
#include <QUrlQuery>
#include <boost/json/parse.hpp>

namespace json = boost::json;
using vudar::ApiClient;
using vudar::ApiClientOptions;
using vudar::ApiFailure;
using vudar::AppConfig;
using vudar::AuthRepository;
using vudar::AuthSession;
using vudar::AuthSessionPtr;
using vudar::BackendProfile;
using vudar::InMemorySecureStorage;
using vudar::PkceState;
using vudar::SecureTokenStore;
using vudar::testing::waitForTask;
using vudar::testing::FakeBackend;
using vudar::testing::Fault;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;

// QTest::addColumn and QFETCH pass values through Qt's meta-type system, so the profile needs this
// declaration before authorizationAddressOfTheRealProfiles can use it as a column type. The macro
// has to stand outside namespaces.
Q_DECLARE_METATYPE(vudar::BackendProfile)

namespace {

// The backend matches and records full paths, so these carry the /api/v1 prefix that Env also puts
// into the client's base address.
const QString kLogin = QStringLiteral("/api/v1/auth/login");
const QString kToken = QStringLiteral("/api/v1/auth/token");
const QString kLogout = QStringLiteral("/api/v1/auth/logout");

// Builds a sign-in answer that the repository accepts: both tokens, a numeric user id and
// workspace 1. It holds neither a device id nor a profile, so code that saves it without the
// repository has to add them, as storeSession does.
json::object sessionAnswer(const QString &user = QStringLiteral("42"), const QString &access = QStringLiteral("acc-1"))
{
    return json::object{
        {"access_token", access.toStdString()},
        {"refresh_token", "ref-1"},
        {"expires_in", 3600},
        {"user", json::object{{"id", user.toStdString()}, {"workspace_id", "1"}, {"name", "Chi"}}},
    };
}

// Malformed JSON throws here, so a typing error in a data row shows up as an error of the test and
// not as an answer from the server.
json::value parsed(const QString &text)
{
    return json::parse(text.toStdString());
}

QString text(const json::value *value)
{
    return value && value->is_string() ? QString::fromStdString(std::string(value->get_string())) : QStringLiteral("<none>");
}

// One profile's authentication client and token store over in-memory secure storage.
struct Env {
    // The default profile suits the default answer of sessionAnswer: the company profile accepts
    // workspace 1 and refuses workspace 2, as the refusal rows show.
    explicit Env(BackendProfile profile = BackendProfile::company)
        : storage(std::make_shared<InMemorySecureStorage>()),
          store(storage, profile),
          client(std::make_shared<ApiClient>(
              AppConfig::forTesting(backend.url(QStringLiteral("/api/v1/")), backend.wsUrl(QStringLiteral("/api/v1/realtime")),
                                    profile),
              store, ApiClientOptions::authentication())),
          repository(client, store)
    {
    }

    // Reading leaves the pair in storage: browserSignInRoundTrip reads it here and still completes
    // the sign-in with it afterwards.
    std::optional<PkceState> pkce() { return waitForTask(store.readPkce()); }
    AuthSessionPtr stored() { return waitForTask(store.readSession()); }
    // The first call may create the id and store it, so a test that calls this changes storage.
    // logoutWithoutSession avoids it before logging out for that reason.
    QString deviceId() { return waitForTask(store.readOrCreateDeviceId()); }
    // Plants a session directly in the store, without a request, so that requestCount() still
    // covers just the operation under test.
    void storeSession(const QString &user, const QString &access = QStringLiteral("acc-1"))
    {
        json::object map = sessionAnswer(user, access);
        // The session is bound to the same local device id that the tests later expect in the
        // X-VUR-Device header.
        map["device_id"] = deviceId().toStdString();
        map["backend_profile"] = store.profile().key().toStdString();
        waitForTask(store.saveSession(AuthSession::fromJson(map)));
    }

    // The order of these members matters, since C++ initialises them in declaration order whatever
    // the initialiser list says. The client needs the backend's addresses and the store, the store
    // needs the storage, and the repository needs client and store. Destruction runs the other
    // way, so the backend outlives its users.
    FakeBackend backend;
    std::shared_ptr<InMemorySecureStorage> storage;
    SecureTokenStore store;
    std::shared_ptr<ApiClient> client;
    AuthRepository repository;
};

// Waits for the task and returns the ApiFailure it ends with. Other exceptions pass through
// unchanged, so a storage error cannot be mistaken for a refusal. The task is taken by value
// because waitForTask consumes it.
template <typename T>
ApiFailure failureOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure;
    }
    // Reached when the task succeeded. Throwing keeps an unexpected success from being compared as
    // if it were a failure.
    throw std::runtime_error("the operation did not fail with an ApiFailure");
}

} // namespace

// The class holds no state: the tests build their own store, client and repository, so they can
// run alone or in a different order. A slot ending in _data supplies the rows for the slot of the
// same name without that ending.
class AuthRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    void passwordSignInSavesTheSession_data()
    {
        QTest::addColumn<QString>("answerDevice");
        QTest::addColumn<QString>("password");
        // A password of three blanks counts as a password, although an identifier of three blanks
        // is refused in passwordSignInRefusals. The missing device id makes the session fall back
        // to the local one.
        QTest::newRow("local device id, password of blanks") << QString() << QStringLiteral("   ");
        QTest::newRow("server device id") << QStringLiteral("dev-from-server") << QStringLiteral("  pass word ");
    }
    void passwordSignInSavesTheSession()
    {
        QFETCH(QString, answerDevice);
        QFETCH(QString, password);
        Env env;
        // This leftover of an abandoned browser attempt gives the last check its meaning: without
        // it, the pair would be absent whether or not the sign-in removed it.
        waitForTask(env.store.savePkce(QStringLiteral("old-state"), QStringLiteral("old-verifier")));
        json::object answer = sessionAnswer();
        if (!answerDevice.isEmpty())
            answer["device_id"] = answerDevice.toStdString();
        // Here the answer is wrapped in "data"; secondFactorIsAskedForThenCompletes sends it bare.
        // The repository has to accept both shapes.
        env.backend.on("POST", kLogin, Response::json(json::object{{"data", answer}}));
        // Read before the sign-in, so the expected id does not come from the operation being
        // checked.
        const QString localDevice = env.deviceId();

        const auto result = waitForTask(env.repository.signInWithPassword(QStringLiteral("  chi@vudar.vn "),
                                                                          QStringLiteral(" 123456 "),
                                                                          password));
        QVERIFY(!result.mfaRequired);
        QVERIFY(result.session);
        // A device id from the server wins over the local one in the session. The request still
        // carries the local id, since the server's becomes known with the answer.
        const QString expectedDevice = answerDevice.isEmpty() ? localDevice : answerDevice;
        QCOMPARE(result.session->deviceId(), expectedDevice);
        QCOMPARE(result.session->backendProfile(), BackendProfile::company);
        QVERIFY(!result.session->legacyLocalStorage());

        const RecordedRequest request = env.backend.requestsTo(kLogin).value(0);
        const json::object body = request.json().value().as_object();
        // Identifier and code are trimmed, but the password goes out exactly as typed: "  pass
        // word " keeps its blanks at both ends, while " 123456 " becomes "123456".
        QCOMPARE(text(body.if_contains("identifier")), QStringLiteral("chi@vudar.vn"));
        QCOMPARE(text(body.if_contains("password")), password);
        QCOMPARE(text(body.if_contains("mfa_code")), QStringLiteral("123456"));
        QCOMPARE(text(body.if_contains("device_id")), localDevice);
        QCOMPARE(text(body.if_contains("device_name")), QStringLiteral("DEZUR UVODE Android"));
        QCOMPARE(request.header("X-VUR-Device"), localDevice.toUtf8());
        QVERIFY(!request.headers.contains("Authorization"));

        const AuthSessionPtr stored = env.stored();
        QVERIFY(stored);
        QCOMPARE(stored->accessToken(), QStringLiteral("acc-1"));
        QCOMPARE(stored->deviceId(), expectedDevice);
        QVERIFY(!env.pkce());
    }

    void secondFactorIsAskedForThenCompletes()
    {
        Env env;
        json::object first = sessionAnswer();
        // The first answer holds usable tokens beside the flag. The flag must take precedence,
        // otherwise a session would be saved before the second factor was given.
        first["mfa_required"] = true;
        // Queued answers are served in order, so the first attempt gets the request for a code and
        // the second gets the session.
        env.backend.queue("POST", kLogin, Response::json(first));
        env.backend.queue("POST", kLogin, Response::json(sessionAnswer()));

        const auto asked = waitForTask(
            env.repository.signInWithPassword(QStringLiteral("chi"), QString(), QStringLiteral("secret")));
        QVERIFY(asked.mfaRequired);
        QVERIFY(!asked.session);
        QVERIFY(!env.stored());
        QCOMPARE(text(env.backend.requestsTo(kLogin).value(0).json()->as_object().if_contains("mfa_code")), QString());

        const auto done = waitForTask(
            env.repository.signInWithPassword(QStringLiteral("chi"), QStringLiteral("654321"), QStringLiteral("secret")));
        QVERIFY(!done.mfaRequired);
        QVERIFY(done.session);
        QCOMPARE(text(env.backend.requestsTo(kLogin).value(1).json()->as_object().if_contains("mfa_code")),
                 QStringLiteral("654321"));
        QVERIFY(env.stored());
    }

    void passwordSignInRefusals_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("answer"); // empty: no request may be sent
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("failureStatus"); // 0: none
        // Two messages separate the cases: the first is for input refused before a request, the
        // second for a 200 answer that does not make a valid session.
        const QString missing = QStringLiteral("Nhập tài khoản và mật khẩu.");
        const QString invalid = QStringLiteral("Máy chủ chưa cấp phiên đăng nhập hợp lệ.");
        QTest::newRow("blank identifier") << "   " << "pw" << "" << 0 << missing << 0;
        QTest::newRow("empty password") << "chi" << "" << "" << 0 << missing << 0;
        QTest::newRow("no refresh token")
            << "chi" << "pw" << R"({"access_token":"a","user":{"id":"42","workspace_id":"1"}})" << 200 << invalid << 0;
        QTest::newRow("no workspace")
            << "chi" << "pw" << R"({"access_token":"a","refresh_token":"r","user":{"id":"42"}})" << 200 << invalid << 0;
        QTest::newRow("user not a map")
            << "chi" << "pw" << R"({"access_token":"a","refresh_token":"r","user":"42"})" << 200 << invalid << 0;
        // Only the boolean true asks for a second factor. The text "true" is treated as an
        // ordinary answer, which then fails because it has no tokens and no user.
        QTest::newRow("second factor as text is not asked")
            << "chi" << "pw" << R"({"mfa_required":"true"})" << 200 << invalid << 0;
        QTest::newRow("another workspace than the company's")
            << "chi" << "pw" << R"({"access_token":"a","refresh_token":"r","user":{"id":"42","workspace_id":"2"}})"
            << 200 << invalid << 0;
        QTest::newRow("user id that is not a principal")
            << "chi" << "pw" << R"({"access_token":"a","refresh_token":"r","user":{"id":"u-42","workspace_id":"1"}})"
            << 200 << invalid << 0;
        QTest::newRow("list answer") << "chi" << "pw" << R"([{"access_token":"a"}])" << 200 << invalid << 0;
        // A refusal by the server keeps the server's own message and status, in contrast to the
        // rows above, where the repository words the failure itself.
        QTest::newRow("server refusal")
            << "chi" << "pw" << R"({"message":"Sai mật khẩu.","code":"invalid_credentials"})" << 401
            << "Sai mật khẩu." << 401;
    }
    void passwordSignInRefusals()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, failureStatus);
        Env env;
        // A session of user 7 and a pending pair are planted first, so that the checks at the end
        // can show that a failed sign-in touched neither.
        env.storeSession(QStringLiteral("7"));
        waitForTask(env.store.savePkce(QStringLiteral("s"), QStringLiteral("v")));
        if (!answer.isEmpty())
            env.backend.on("POST", kLogin, Response::json(parsed(answer), status));
        // Planting the data went through the storage as well. Clearing the journal here leaves
        // just the entries that the sign-in itself makes.
        env.storage->clearJournal();

        const ApiFailure failure = failureOf(env.repository.signInWithPassword(identifier, QString(), password));
        QCOMPARE(failure.message(), message);
        // A rejected answer has no status in its failure, even though the server said 200: for "no
        // workspace" the row has status 200 and failureStatus 0. Status is kept for refusals made
        // by the server.
        QCOMPARE(failure.statusCode().value_or(0), failureStatus);
        QCOMPARE(env.backend.requestCount(), answer.isEmpty() ? 0 : 1);
        // Blank input is refused before storage is touched, so not even the device id is read or
        // created.
        if (answer.isEmpty())
            QVERIFY(env.storage->journal().isEmpty());
        // A failed sign-in keeps what was stored.
        QCOMPARE(env.stored()->user().id, QStringLiteral("7"));
        QVERIFY(env.pkce());
    }

    void browserSignInRoundTrip()
    {
        Env env;
        const QUrl address = waitForTask(env.repository.beginLogin());
        const std::optional<PkceState> pending = env.pkce();
        QVERIFY(pending);
        // 86 characters lie within the 43 to 128 that PKCE allows for a verifier. A change of
        // length has to stay in that range.
        QCOMPARE(pending->verifier.size(), 86);
        QCOMPARE(pending->state.size(), 43);
        QCOMPARE(address.toString(QUrl::RemoveQuery), env.backend.url(QStringLiteral("/api/v1/auth/authorize")).toString());

        const QUrlQuery query(address);
        // The names are collected in the order of the address, so the comparison fixes the order
        // as well as the set. The test configuration yields no erp_features;
        // authorizationAddressOfTheRealProfiles covers that item.
        QList<QString> names;
        for (const auto &[name, value] : query.queryItems())
            names.append(name);
        QCOMPARE(names, (QList<QString>{"redirect_uri", "code_challenge", "code_challenge_method", "state", "device_name"}));
        QCOMPARE(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), QStringLiteral("zovirileads://auth"));
        QCOMPARE(query.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
        QCOMPARE(query.queryItemValue("device_name", QUrl::FullyDecoded), QStringLiteral("DEZUR UVODE Android"));
        QCOMPARE(query.queryItemValue("state"), pending->state);
        // The challenge is computed here independently: SHA-256 over the verifier's text, then
        // base64 in the URL alphabet without padding. The 32 hash bytes give 43 characters; with
        // padding, or with the ordinary alphabet, the comparison would fail.
        const QByteArray challenge = QCryptographicHash::hash(pending->verifier.toUtf8(), QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QCOMPARE(query.queryItemValue("code_challenge").toLatin1(), challenge);

        // The app was restarted before the browser came back: a new store over the same storage.
        SecureTokenStore restarted(env.storage, BackendProfile::company);
        // The client keeps the first store while the repository gets the new one. The pair can
        // therefore reach the repository only through the shared storage, which is what a restart
        // demands.
        AuthRepository repository(env.client, restarted);
        env.backend.on("POST", kToken, Response::json(json::object{{"data", sessionAnswer()}}));
        const AuthSessionPtr session = waitForTask(repository.completeLogin(
            QUrl(QStringLiteral("zovirileads://auth?code=the-code&state=") + pending->state)));
        QVERIFY(session);
        QCOMPARE(session->accessToken(), QStringLiteral("acc-1"));

        const RecordedRequest request = env.backend.requestsTo(kToken).value(0);
        const json::object body = request.json().value().as_object();
        QCOMPARE(text(body.if_contains("grant_type")), QStringLiteral("authorization_code"));
        QCOMPARE(text(body.if_contains("code")), QStringLiteral("the-code"));
        // The verifier leaves the device with this request; the address opened in the browser held
        // just its hash. It has to match the pair stored by beginLogin, or the server could not
        // verify the challenge.
        QCOMPARE(text(body.if_contains("code_verifier")), pending->verifier);
        QCOMPARE(text(body.if_contains("redirect_uri")), QStringLiteral("zovirileads://auth"));
        QCOMPARE(text(body.if_contains("device_id")), env.deviceId());
        QCOMPARE(request.header("X-VUR-Device"), env.deviceId().toUtf8());
        QVERIFY(!request.headers.contains("Authorization"));
        // Read through the first store, so the session saved by the second one must have reached
        // the shared storage.
        QCOMPARE(env.stored()->accessToken(), QStringLiteral("acc-1"));
        QVERIFY(!env.pkce());
    }

    // Storage holds one pair at a time. A second beginLogin overwrites the first, and a late
    // callback from the first browser page then carries a state that no longer matches, which
    // gives the same message as an expired sign-in.
    void eachBrowserAttemptReplacesTheLast()
    {
        Env env;
        waitForTask(env.repository.beginLogin());
        const PkceState first = env.pkce().value();
        waitForTask(env.repository.beginLogin());
        const PkceState second = env.pkce().value();
        QVERIFY(first.state != second.state);
        QVERIFY(first.verifier != second.verifier);
        const ApiFailure failure = failureOf(
            env.repository.completeLogin(QUrl(QStringLiteral("zovirileads://auth?code=c&state=") + first.state)));
        QCOMPARE(failure.message(), QStringLiteral("Phiên đăng nhập đã hết hạn hoặc không hợp lệ."));
    }

    void authorizationAddressOfTheRealProfiles_data()
    {
        QTest::addColumn<BackendProfile>("profile");
        QTest::addColumn<bool>("branchManagement");
        QTest::newRow("company") << BackendProfile::company << true;
        QTest::newRow("zoviri") << BackendProfile::zoviri << false;
    }
    // Uses the configuration of the actual profiles in place of forTesting, because the
    // erp_features item depends on it. The test examines the address and does not open it.
    void authorizationAddressOfTheRealProfiles()
    {
        QFETCH(BackendProfile, profile);
        QFETCH(bool, branchManagement);
        auto storage = std::make_shared<InMemorySecureStorage>();
        SecureTokenStore store(storage, profile);
        auto client = std::make_shared<ApiClient>(AppConfig::fromEnvironment(profile), store,
                                                  ApiClientOptions::authentication());
        // The temporary repository lives until the end of the full expression, so it is still
        // there while waitForTask runs its coroutine. Keeping the task and waiting in a later
        // statement would leave it with a destroyed object.
        const QUrl address = waitForTask(AuthRepository(client, store).beginLogin());
        QCOMPARE(address.toString(QUrl::RemoveQuery), profile.api().toString() + QStringLiteral("/auth/authorize"));
        const QUrlQuery query(address);
        QCOMPARE(query.hasQueryItem("erp_features"), branchManagement);
        if (branchManagement) {
            QCOMPARE(query.queryItemValue("erp_features"), QStringLiteral("branch-management-v1"));
            // The optional item comes last, so the items before it keep the same positions in both
            // profiles.
            QCOMPARE(query.queryItems().constLast().first, QStringLiteral("erp_features"));
        }
    }

    void browserSignInRefusals_data()
    {
        QTest::addColumn<QString>("callback"); // STATE stands for the pending state
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("tokenAnswer"); // empty: no token request may be sent
        QTest::addColumn<QString>("message");
        const QString expired = QStringLiteral("Phiên đăng nhập đã hết hạn hoặc không hợp lệ.");
        QTest::newRow("other scheme") << "https://auth?code=c&state=STATE" << true << "" << "Liên kết đăng nhập không hợp lệ.";
        QTest::newRow("other host") << "zovirileads://push?code=c&state=STATE" << true << ""
                                    << "Liên kết đăng nhập không hợp lệ.";
        // Without a description, the error code itself becomes the message.
        QTest::newRow("error only") << "zovirileads://auth?error=access_denied&state=STATE" << true << ""
                                    << "access_denied";
        // The description is percent-encoded UTF-8 with "+" for blanks, and both must be decoded:
        // "Ng%C6%B0%E1%BB%9Di+d%C3%B9ng" becomes "Người dùng". QUrlQuery leaves a "+" as it is, so
        // the blanks need a step of their own.
        QTest::newRow("error with description")
            << "zovirileads://auth?error=access_denied&error_description=Ng%C6%B0%E1%BB%9Di+d%C3%B9ng+t%E1%BB%AB+ch%E1%BB%91i"
            << true << "" << "Người dùng từ chối";
        // Encoded markup comes out as literal characters, neither stripped nor escaped. The
        // callback has no state, and its error is reported all the same.
        QTest::newRow("error with markup stays text")
            << "zovirileads://auth?error=x&error_description=%3Cb%3Eloi%3C%2Fb%3E" << true << "" << "<b>loi</b>";
        // The state is compared exactly; "state" does not match the pending "STATE".
        QTest::newRow("state differs by case") << "zovirileads://auth?code=c&state=state" << true << "" << expired;
        QTest::newRow("no code") << "zovirileads://auth?state=STATE" << true << "" << expired;
        QTest::newRow("no pending pair") << "zovirileads://auth?code=c&state=STATE" << false << "" << expired;
        QTest::newRow("token answer of another workspace")
            << "zovirileads://auth?code=c&state=STATE" << true
            << R"({"access_token":"a","user":{"id":"42","workspace_id":"2"}})" << "Phản hồi đăng nhập không hợp lệ.";
        QTest::newRow("token answer with a user id that is not a principal")
            << "zovirileads://auth?code=c&state=STATE" << true
            << R"({"access_token":"a","user":{"id":"u-42","workspace_id":"1"}})" << "Phản hồi đăng nhập không hợp lệ.";
        QTest::newRow("token answer without user")
            << "zovirileads://auth?code=c&state=STATE" << true << R"({"access_token":"a"})"
            << "Phản hồi đăng nhập không hợp lệ.";
    }
    void browserSignInRefusals()
    {
        QFETCH(QString, callback);
        QFETCH(bool, pending);
        QFETCH(QString, tokenAnswer);
        QFETCH(QString, message);
        Env env;
        // The rows use the literal text STATE, so the same text is stored as the pending state and
        // no replacement in the callback is needed.
        if (pending)
            waitForTask(env.store.savePkce(QStringLiteral("STATE"), QStringLiteral("verifier")));
        if (!tokenAnswer.isEmpty())
            env.backend.on("POST", kToken, Response::json(parsed(tokenAnswer)));

        const ApiFailure failure = failureOf(env.repository.completeLogin(QUrl(callback)));
        QCOMPARE(failure.message(), message);
        // These failures are decided on the device, so they have neither a status nor a code. This
        // holds for an error named in the callback and for an unusable 200 token answer alike.
        QVERIFY(!failure.statusCode());
        QVERIFY(!failure.code());
        QCOMPARE(env.backend.requestCount(), tokenAnswer.isEmpty() ? 0 : 1);
        // A refused callback does not use up the pending pair, so the right callback can still
        // complete the sign-in afterwards.
        QCOMPARE(env.pkce().has_value(), pending);
        QVERIFY(!env.stored());
    }

    void callbackErrorIsReadAfterThePendingPair()
    {
        Env env;
        // Locked storage makes reading the pair fail with something other than ApiFailure. The
        // callback also holds an error, which would surface as ApiFailure; the type of the
        // exception thus tells which of the two steps ran first.
        env.storage->setLocked(true);
        try {
            waitForTask(env.repository.completeLogin(QUrl(QStringLiteral("zovirileads://auth?error=access_denied"))));
            QFAIL("completed");
        } catch (const ApiFailure &) {
            QFAIL("the callback's error came before the storage step");
        } catch (const std::exception &) {
        }
    }

    // The pair may be removed only after the token answer was accepted. If it were dropped before
    // the request, the 503 would leave the second call without a verifier, and it would end as an
    // expired sign-in.
    void failedTokenRequestCanBeRetriedWithTheSameCallback()
    {
        Env env;
        waitForTask(env.store.savePkce(QStringLiteral("STATE"), QStringLiteral("verifier")));
        env.backend.queue("POST", kToken, Response::json(json::object{{"message", "Máy chủ bận."}}, 503));
        env.backend.queue("POST", kToken, Response::json(sessionAnswer()));
        const QUrl callback(QStringLiteral("zovirileads://auth?code=c&state=STATE"));
        QCOMPARE(failureOf(env.repository.completeLogin(callback)).statusCode().value_or(0), 503);
        QVERIFY(env.pkce());
        QVERIFY(waitForTask(env.repository.completeLogin(callback)));
        QVERIFY(!env.pkce());
    }

    void logoutRemovesTheSessionWhateverTheServerSays_data()
    {
        QTest::addColumn<bool>("networkDown");
        QTest::newRow("server answers") << false;
        QTest::newRow("network down") << true;
    }
    void logoutRemovesTheSessionWhateverTheServerSays()
    {
        QFETCH(bool, networkDown);
        Env env;
        env.storeSession(QStringLiteral("42"));
        waitForTask(env.store.savePkce(QStringLiteral("s"), QStringLiteral("v")));
        // With the network down, the connection is dropped and no answer arrives. Logout still has
        // to finish without an exception, since waitForTask would pass one on.
        env.backend.on("POST", kLogout,
                       networkDown ? Response::drop(Fault::DropBeforeBody) : Response::json(json::object{{"ok", true}}));

        waitForTask(env.repository.logout());
        QVERIFY(!env.stored());
        QVERIFY(!env.pkce());

        const RecordedRequest request = env.backend.requestsTo(kLogout).value(0);
        // The device id is read after the logout and still equals the one sent, so logout removes
        // the session and the pair but leaves the device id.
        QCOMPARE(request.header("X-VUR-Device"), env.deviceId().toUtf8());
        // The request needs the token of the session being ended, so it has to be sent before the
        // session is removed from storage.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer acc-1"));
        if (!networkDown) {
            const json::object body = request.json().value().as_object();
            QCOMPARE(text(body.if_contains("device_id")), env.deviceId());
            QCOMPARE(text(body.if_contains("refresh_token")), QStringLiteral("ref-1"));
        }
    }

    // Logout may remove only the session it began with. Someone who signs in while the server's
    // answer is pending must stay signed in, and a pair waiting at that time is kept too.
    void logoutKeepsASessionStoredMeanwhile()
    {
        Env env;
        env.storeSession(QStringLiteral("42"));
        waitForTask(env.store.savePkce(QStringLiteral("s"), QStringLiteral("v")));
        const auto held = env.backend.hold("POST", kLogout);
        auto logout = env.repository.logout();
        // The replacement must come after this point. Once the request has arrived, logout has
        // already taken up the session of user 42; storing user 43 earlier would simply log out
        // user 43.
        QVERIFY(held->waitForRequest());
        env.storeSession(QStringLiteral("43"), QStringLiteral("acc-2"));
        held->respond(Response::json(json::object{{"ok", true}}));
        waitForTask(std::move(logout));
        QCOMPARE(env.stored()->user().id, QStringLiteral("43"));
        QVERIFY(env.pkce());
    }

    void logoutWithoutSession()
    {
        Env env;
        env.backend.on("POST", kLogout, Response::json(json::object{{"ok", true}}));
        waitForTask(env.repository.logout());
        const RecordedRequest request = env.backend.requestsTo(kLogout).value(0);
        QVERIFY(!request.headers.contains("X-VUR-Device"));
        const json::object body = request.json().value().as_object();
        // Both keys must be present with the value null: at() throws for a missing key, whereas
        // the text helper could not tell the two cases apart.
        QVERIFY(body.at("device_id").is_null());
        QVERIFY(body.at("refresh_token").is_null());
    }

    void sessionsListsTheServersMaps()
    {
        Env env;
        env.storeSession(QStringLiteral("42"));
        // The list mixes two objects with a bare string. The string is skipped and does not fail
        // the whole list, so three entries give two sessions.
        env.backend.on("GET", QStringLiteral("/api/v1/auth/sessions"),
                       Response::json(parsed(R"({"data":[{"id":1,"device_name":"A"},"x",{"id":2}]})")));
        const auto sessions = waitForTask(env.repository.sessions());
        QCOMPARE(sessions.size(), std::size_t(2));
        QCOMPARE(text(sessions[0].if_contains("device_name")), QStringLiteral("A"));
        QCOMPARE(env.backend.requestsTo(QStringLiteral("/api/v1/auth/sessions")).value(0).header("Authorization"),
                 QByteArray("Bearer acc-1"));
    }

    void revokeSession_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path"); // empty: refused without a request
        // Blanks around the id are trimmed, after which it has to be a positive decimal number
        // without a leading zero. The id becomes part of the request path, so "4/../5" must be
        // refused and not sent.
        QTest::newRow("blanks around") << " 42 " << "/api/v1/auth/sessions/42";
        QTest::newRow("leading zero") << "042" << "";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("letters") << "4a" << "";
        QTest::newRow("path characters") << "4/../5" << "";
        QTest::newRow("empty") << "" << "";
    }
    void revokeSession()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        Env env;
        env.storeSession(QStringLiteral("42"));
        // The pattern answers for whatever id is sent, so a refused id that slipped through would
        // get a 204 and be noticed by the missing failure and the request count.
        env.backend.on("DELETE", QRegularExpression(QStringLiteral("/api/v1/auth/sessions/.*")), Response::empty(204));
        if (path.isEmpty()) {
            QCOMPARE(failureOf(env.repository.revokeSession(id)).message(), QStringLiteral("Phiên đăng nhập không hợp lệ."));
            QCOMPARE(env.backend.requestCount(), 0);
        } else {
            waitForTask(env.repository.revokeSession(id));
            QCOMPARE(env.backend.requestsTo(path, "DELETE").size(), 1);
        }
    }

    void revokeRefusedByTheServer()
    {
        Env env;
        env.storeSession(QStringLiteral("42"));
        env.backend.on("DELETE", QStringLiteral("/api/v1/auth/sessions/9"),
                       Response::json(parsed(R"({"message":"Không tìm thấy phiên.","code":"not_found"})"), 404));
        // Message, status and code of the server's refusal arrive unchanged, unlike the ids
        // refused on the device, which have a message of their own.
        const ApiFailure failure = failureOf(env.repository.revokeSession(QStringLiteral("9")));
        QCOMPARE(failure.message(), QStringLiteral("Không tìm thấy phiên."));
        QCOMPARE(failure.statusCode().value_or(0), 404);
        QCOMPARE(failure.code().value_or(QString()), QStringLiteral("not_found"));
    }
};

// Starts a QCoreApplication without a GUI; the tasks and the fake backend need its event loop. The
// moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(AuthRepositoryTest)
#include "auth_repository_test.moc"
