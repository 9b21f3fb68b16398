/*
 * Drives DirectorTaskPushEnrollment against a scripted backend and a hand-moved clock, to check
 * which sessions may enrol a device, how long a receipt spares a new request and when an enrolment
 * is withdrawn. The fixture saves a session, builds a client on the same store and gives the
 * enrollment callbacks for the session, the grant and the device hash. A test scripts the
 * backend's answer first, then calls upsert or reconcile, and last counts and inspects the
 * recorded requests. The grant and the clock are shared state that a test changes midway to stage
 * a moved director or an old receipt.
 */
#include "core/notifications/director_task_push_enrollment.h"
#include "core/notifications/push_common.h"
#include "push_test_util.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;

namespace {

// Takes the store by value so the coroutine frame owns a copy while readSession is awaited; a
// reference could dangle once the caller returns.
QCoro::Task<AuthSessionPtr> stored(SecureTokenStore store)
{
    co_return co_await store.readSession();
}

QCoro::Task<QString> hashOf(QString deviceId)
{
    co_return push::sha256Hex(deviceId);
}

// The %1 stands without quotes, so the branch arrives as a JSON number: capabilities(7) yields
// "branch_internal_branch_id":7.
const char *const kGranted = R"({"role_code":"branch_director","branch_internal_read":true,"branch_internal_branch_id":%1,
    "branch_internal_tasks":true,"branch_internal_task_push":true,"branch_internal_task_push_registration":true})";

struct Enrollment {
    // The session has to be saved before the client is built, because the client signs in under
    // that session's namespace. The capabilities are scripted last, but still before a test can
    // send a request.
    explicit Enrollment(QString platform = QStringLiteral("android"), SessionSpec spec = directorSpec()) : spec(spec)
    {
        session = fixture.save(spec);
        client = std::make_shared<ApiClient>(fixture.config, fixture.store,
                                             ApiClientOptions::signedIn(session->principalNamespace()));
        const SecureTokenStore store = fixture.store;
        // The grant callback captures this and reads the member when it is called, so a test can
        // reassign grant after construction. It also ties the fixture to one address.
        enrollment = std::make_unique<DirectorTaskPushEnrollment>(
            client, [store] { return stored(store); }, [this](const AuthSessionPtr &) { return grant; },
            [device = session->deviceId()] { return hashOf(device); }, platform, 63, clock);
        capabilities(7);
    }

    void capabilities(int branch)
    {
        fixture.backend.on("GET", ClientFixture::api("/users/me/capabilities"),
                           Response::rawJson(QString::fromUtf8(kGranted).arg(branch).toUtf8()));
    }
    // The flag picks the method as well as the body: POST for an enrolment, DELETE for a
    // withdrawal. The version goes in unquoted so that a caller can pass null. The first arg call
    // fills %1 and %2 together, and the next two fill %3 and %4 in turn.
    void answerEnrolment(int branch, const QString &versionCode = QStringLiteral("63"), bool registered = true)
    {
        const QString hash = push::sha256Hex(session->deviceId());
        const QString body = QStringLiteral(R"({"ok":true,"data":{"registered":%1,"platform":"android","app_version_code":%2,
            "branch_internal_branch_id":%3,"user_id":42,"installation_hash":"%4"}})")
                                 .arg(registered ? "true" : "false", versionCode)
                                 .arg(branch)
                                 .arg(hash);
        fixture.backend.on(registered ? "POST" : "DELETE", ClientFixture::api("/internal/tasks/push-device"),
                           Response::rawJson(body.toUtf8()));
    }
    QList<testing::RecordedRequest> sent(QByteArrayView method) const
    {
        return fixture.backend.requestsTo(ClientFixture::api("/internal/tasks/push-device"), method);
    }
    std::optional<ApiFailure> upsert(const QString &token, bool force = false)
    {
        return failureOf(enrollment->upsert(token, force));
    }

    SessionSpec spec;
    ClientFixture fixture{BackendProfile::company};
    AuthSessionPtr session;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    TaskPushGrant grant{7, true};
    // Declared last and so destroyed first, while the grant its callback reads still exists. The
    // clock's initialiser has already run when the constructor body passes it on.
    std::unique_ptr<DirectorTaskPushEnrollment> enrollment;
};

} // namespace

// Each slot builds its own fixture, so no receipt or request count carries over from one test to
// the next.
class DirectorTaskPushEnrollmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopNeverEnrols();
    void enrolsOnceWithinTenMinutes();
    void unconfirmedEnrolments_data();
    void unconfirmedEnrolments();
    void movedDirectorIsWithdrawn();
    void onlyValidDeviceIdsEnrol();
};

// A null platform string is refused locally: upsert reports 403 although not one request left, not
// even for the capabilities.
void DirectorTaskPushEnrollmentTest::desktopNeverEnrols()
{
    Enrollment e{QString()};
    QVERIFY(!e.enrollment->canRegister(e.session));
    const std::optional<ApiFailure> failure = e.upsert(QStringLiteral("tok"));
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), 403);
    QCOMPARE(e.fixture.backend.requestCount(), 0);
}

void DirectorTaskPushEnrollmentTest::enrolsOnceWithinTenMinutes()
{
    Enrollment e;
    e.answerEnrolment(7);
    QCOMPARE(e.upsert(QStringLiteral("tok")), std::nullopt);
    QCOMPARE(e.sent("POST").size(), 1);
    const auto request = e.sent("POST").first();
    QCOMPARE(request.header("X-VUR-Branch-Internal-Scope"), QByteArray("7"));
    QCOMPARE(request.header("X-VUR-Device"), e.session->deviceId().toUtf8());
    QCOMPARE(request.json()->as_object().at("version_code").as_int64(), 63);
    QVERIFY(e.enrollment->receiptIsCurrent(e.session));

    // Timeline: the first POST goes out at minute 0, and at minute 9 the same token is still
    // covered by the receipt, so the count stays at 1. Forcing skips that and makes it 2. Eleven
    // minutes later the receipt is over ten minutes old, so a plain upsert sends the third.
    e.clock->advance(std::chrono::minutes(9));
    QCOMPARE(e.upsert(QStringLiteral("tok")), std::nullopt);
    QCOMPARE(e.sent("POST").size(), 1);
    QCOMPARE(e.upsert(QStringLiteral("tok"), true), std::nullopt);
    QCOMPARE(e.sent("POST").size(), 2);
    e.clock->advance(std::chrono::minutes(11));
    QVERIFY(!e.enrollment->receiptIsCurrent(e.session));
    QCOMPARE(e.upsert(QStringLiteral("tok")), std::nullopt);
    QCOMPARE(e.sent("POST").size(), 3);
}

void DirectorTaskPushEnrollmentTest::unconfirmedEnrolments_data()
{
    // Both columns hold raw JSON text that is pasted into the body without quotes, so 62 becomes a
    // number, "7" with its quotes becomes a string and null stays null.
    QTest::addColumn<QString>("versionCode");
    QTest::addColumn<QString>("branch");
    QTest::newRow("version 62") << "62" << "7";
    QTest::newRow("branch as text") << "63" << "\"7\"";
    QTest::newRow("version missing") << "null" << "7";
}

void DirectorTaskPushEnrollmentTest::unconfirmedEnrolments()
{
    QFETCH(QString, versionCode);
    QFETCH(QString, branch);
    Enrollment e;
    const QString body = QStringLiteral(R"({"ok":true,"data":{"registered":true,"platform":"android","app_version_code":%1,
        "branch_internal_branch_id":%2,"user_id":"42","installation_hash":"%3"}})")
                             .arg(versionCode, branch, push::sha256Hex(e.session->deviceId()));
    e.fixture.backend.on("POST", ClientFixture::api("/internal/tasks/push-device"), Response::rawJson(body.toUtf8()));
    const std::optional<ApiFailure> failure = e.upsert(QStringLiteral("tok"));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("ERP chưa xác nhận thiết bị nhận thông báo giao việc."));
    // No status code, because the refusal comes from comparing the answer's fields with what was
    // expected and not from an HTTP error.
    QCOMPARE(failure->statusCode(), std::nullopt);
    QVERIFY(!e.enrollment->receiptIsCurrent(e.session));
}

void DirectorTaskPushEnrollmentTest::movedDirectorIsWithdrawn()
{
    Enrollment e;
    e.answerEnrolment(7);
    QCOMPARE(e.upsert(QStringLiteral("tok")), std::nullopt);
    // Scripted before reconcile runs, since the DELETE is sent from inside it. The null version in
    // this answer does not stop the withdrawal from being accepted.
    e.answerEnrolment(7, QStringLiteral("null"), false);
    e.grant = TaskPushGrant{9, true};
    waitForTask(e.enrollment->reconcile());
    const auto withdrawn = e.sent("DELETE");
    QCOMPARE(withdrawn.size(), 1);
    // The scope is 7, the branch that was enrolled, and not 9, the branch of the new grant: the
    // withdrawal has to name the place where the registration exists.
    QCOMPARE(withdrawn.first().header("X-VUR-Branch-Internal-Scope"), QByteArray("7"));
    QCOMPARE(withdrawn.first().json()->as_object().at("installation_hash").as_string(),
             push::sha256Hex(e.session->deviceId()).toStdString());
    QVERIFY(!e.enrollment->hasReceipt());
    // Nothing left to withdraw.
    waitForTask(e.enrollment->revokeInstallation());
    QCOMPARE(e.sent("DELETE").size(), 1);
}

// Three independent refusals: a device id in capitals, a session that is not a director's, and a
// director whose grant has no branch.
void DirectorTaskPushEnrollmentTest::onlyValidDeviceIdsEnrol()
{
    SessionSpec spec = directorSpec();
    spec.device = spec.device.toUpper();
    Enrollment e(QStringLiteral("android"), spec);
    QVERIFY(!e.enrollment->canRegister(e.session));
    SessionSpec employee = companySpec();
    Enrollment f(QStringLiteral("android"), employee);
    QVERIFY(!f.enrollment->canRegister(f.session));
    Enrollment g;
    g.grant = TaskPushGrant{std::nullopt, true};
    QVERIFY(!g.enrollment->canRegister(g.session));
}

// Starts a QCoreApplication without a GUI, enough for the event loop the coroutines need. The moc
// include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(DirectorTaskPushEnrollmentTest)
#include "director_task_push_enrollment_test.moc"
