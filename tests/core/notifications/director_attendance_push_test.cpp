/*
 * Checks how a device is registered for attendance notifications, or how an earlier registration
 * is only looked up. With checkFirst the client sends a GET and never falls through to a POST;
 * without it, it posts directly. Either answer has to match the platform and version in the
 * request body, and a mismatch becomes a failure with its own message. The cases count GET and
 * POST requests on the same path to show which way was taken, and a callback tells whether the
 * owner is still current.
 */
#include "core/notifications/director_attendance_push.h"
#include "core/notifications/push_registration.h"
#include "push_test_util.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;

namespace {

// Stands in for the platform's permission query, so a permission failure in these cases comes from
// the ownership callback alone.
QCoro::Task<PushPermissionStatus> enabled()
{
    co_return PushPermissionStatus::enabled;
}

// The client is built from the fixture and the session, so both must stay declared before it.
struct Attendance {
    ClientFixture fixture{BackendProfile::company};
    AuthSessionPtr session = fixture.save(directorSpec());
    std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>(
        fixture.config, fixture.store, ApiClientOptions::signedIn(session->principalNamespace()));
    // These values are what the answers are held against: version_code 63 here must come back as
    // app_version_code 63, so 62 and 64 are both refused.
    boost::json::object body{{"platform", "android"}, {"version_code", 63}, {"token", "tok"}};

    // By default the owner stays current. Only the case about a vanished owner passes its own
    // callback.
    std::optional<ApiFailure> registerDevice(bool checkFirst, std::function<QCoro::Task<bool>()> stillCurrent = [] {
        return answer(true);
    })
    {
        // The failure is returned as a value, and nullopt means that the call succeeded.
        return failureOf(registerDirectorAttendanceDevice(client, body, {}, enabled, checkFirst, stillCurrent));
    }
    qsizetype posts() const { return fixture.backend.requestsTo(ClientFixture::api("/notifications/devices"), "POST").size(); }
    qsizetype gets() const { return fixture.backend.requestsTo(ClientFixture::api("/notifications/devices"), "GET").size(); }
};

} // namespace

class DirectorAttendancePushTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recentRegistrationOnlyChecks();
    void unconfirmedCheckSendsNothing_data();
    void unconfirmedCheckSendsNothing();
    void registrationAnswers_data();
    void registrationAnswers();
    void ownerGoneDuringTheCheck();
};

void DirectorAttendancePushTest::recentRegistrationOnlyChecks()
{
    Attendance a;
    a.fixture.backend.on("GET", ClientFixture::api("/notifications/devices"),
                         Response::json(boost::json::parse(R"({"ok":true,"data":{"registered":true,"platform":"android",
                             "app_version_code":63}})")));
    QCOMPARE(a.registerDevice(true), std::nullopt);
    QCOMPARE(a.gets(), 1);
    QCOMPARE(a.posts(), 0);
    // The lookup names the platform in the query, taken from the same body that a registration
    // would post.
    QCOMPARE(a.fixture.backend.requestsTo(ClientFixture::api("/notifications/devices")).first().queryValue("platform"),
             QStringLiteral("android"));
}

void DirectorAttendancePushTest::unconfirmedCheckSendsNothing_data()
{
    QTest::addColumn<QString>("record");
    // A clear "not registered" is also reported as unconfirmed, and it does not lead to a
    // registration.
    QTest::newRow("not registered, no version key") << R"({"ok":true,"data":{"registered":false,"platform":"android"}})";
    QTest::newRow("registered, another version")
        << R"({"ok":true,"data":{"registered":true,"platform":"android","app_version_code":62}})";
    // The version matches here, so the platform alone causes the refusal.
    QTest::newRow("another platform") << R"({"ok":true,"data":{"registered":true,"platform":"ios","app_version_code":63}})";
}

void DirectorAttendancePushTest::unconfirmedCheckSendsNothing()
{
    QFETCH(QString, record);
    Attendance a;
    a.fixture.backend.on("GET", ClientFixture::api("/notifications/devices"), Response::rawJson(record.toUtf8()));
    const std::optional<ApiFailure> failure = a.registerDevice(true);
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("ERP chưa xác nhận trạng thái nhận thông báo."));
    // A failed check must not turn into a registration attempt.
    QCOMPARE(a.posts(), 0);
}

void DirectorAttendancePushTest::registrationAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure"); // empty: confirmed
    QTest::addColumn<bool>("conflict");
    QTest::newRow("confirmed") << R"({"ok":true,"data":{"registered":true,"platform":"android","app_version_code":63}})" << 200
                               << "" << false;
    QTest::newRow("another version") << R"({"ok":true,"data":{"registered":true,"platform":"android","app_version_code":64}})"
                                     << 200 << "ERP chưa xác nhận đăng ký thông báo chấm công." << false;
    // Status 409 gets its own failure type and message, apart from an answer that merely fails to
    // match.
    QTest::newRow("conflict") << R"({"ok":false})" << 409
                              << "ERP chưa thể đăng ký thiết bị này. Vui lòng kiểm tra và kết nối lại." << true;
}

void DirectorAttendancePushTest::registrationAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, failure);
    QFETCH(bool, conflict);
    Attendance a;
    a.fixture.backend.on("POST", ClientFixture::api("/notifications/devices"), Response::rawJson(answer.toUtf8(), status));
    const std::optional<ApiFailure> result = a.registerDevice(false);
    // No GET answer is scripted, and none is needed: without checkFirst the lookup is skipped.
    QCOMPARE(a.gets(), 0);
    QCOMPARE(a.posts(), 1);
    QCOMPARE(result.has_value(), !failure.isEmpty());
    // The confirmed row has no failure to look into, and dereferencing the empty optional would be
    // undefined.
    if (!result)
        return;
    QCOMPARE(result->message(), failure);
    QCOMPARE(result->is<DirectorAttendanceRegistrationConflict>(), conflict);
    // make_exception_ptr copies the value as an ApiFailure, so the conflict has to be recognisable
    // from the value itself. A mismatched answer may be retried, a conflict may not.
    QCOMPARE(canRetryRegistration(std::make_exception_ptr(*result)), !conflict);
}

void DirectorAttendancePushTest::ownerGoneDuringTheCheck()
{
    Attendance a;
    a.fixture.backend.on("GET", ClientFixture::api("/notifications/devices"),
                         Response::json(boost::json::parse(R"({"ok":true,"data":{"registered":true,"platform":"android",
                             "app_version_code":63}})")));
    // Calls 1 and 2 answer true and call 3 answers false, so the owner disappears while the
    // request is under way.
    int checks = 0;
    // Current for the permission requirement and the check's first look, gone when the answer came.
    const std::optional<ApiFailure> failure = a.registerDevice(true, [&checks] { return answer(++checks <= 2); });
    QVERIFY(failure);
    // The answer itself is a full confirmation, yet the lost owner decides, and the failure is the
    // one for missing permission.
    QCOMPARE(failure->message(), QStringLiteral("Thiết bị chưa được cấp quyền Push."));
    QCOMPARE(failure->statusCode(), 403);
    QCOMPARE(a.posts(), 0);
}

QTEST_GUILESS_MAIN(DirectorAttendancePushTest)
#include "director_attendance_push_test.moc"
