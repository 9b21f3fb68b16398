/*
 * Checks how an attendance call becomes a request and which answers are accepted for it. The path
 * decides the feature list, the device header and which branch is named, while the body decides
 * between reading and sending. The two tables run attendanceRequest against a scripted backend,
 * one looking at the request and the other at the failure text. The single tests cover calls that
 * must be stopped before anything is sent, and count the backend's requests to prove it. A call is
 * moved into the request, so a second send needs a new AttendanceCall.
 */
#include "core/attendance/attendance_request.h"

#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString base = QStringLiteral("/api/erp-mobile/v1/attendance");
// The common refusal for an answer that arrived but does not have the agreed shape.
const QString readFailure = QStringLiteral("Chưa đọc được dữ liệu chấm công.");

// The two branches a call can carry, bundled for one table column. Branches{7, {}} sets only the
// review branch, and Branches{{}, 9} only the settings branch.
struct Branches {
    std::optional<qint64> review;
    std::optional<qint64> settings;
};

// Runs the task and gives its failure message; an empty text means that it succeeded. Exceptions
// other than ApiFailure pass through and fail the test.
QString failureOf(QCoro::Task<json::object> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QString();
}

} // namespace

// QVariant has to know the type before addColumn and QFETCH can carry it. The macro specializes a
// template of Qt, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Branches)

class AttendanceRequestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headersAndMethod_data();
    void headersAndMethod();
    void answers_data();
    void answers();
    void personalProfileSendsNothing();
    void leadingZeroDecisionIsNeverSent();
    void captureHookRunsBeforeTheSend();
    void changedAccountIsRefusedBeforeSending();
    void leaveRequests_data();
    void leaveRequests();
};

// A row gives the call first and then the expected method, features, device and branch header. An
// empty expected header means that it must not carry a value.
void AttendanceRequestTest::headersAndMethod_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<Branches>("branches");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("updateSettings");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("features");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QByteArray>("branchHeader");


    const QByteArray pages = "attendance-pages-v1";
    const QByteArray smart = "attendance-pages-v1,attendance-smart-v1";
    // The empty path addresses the attendance base itself and announces the pages feature alone.
    QTest::newRow("month view") << QString() << true << Branches{} << QString() << false << QByteArray("GET") << pages
                                << QByteArray() << QByteArray();
    QTest::newRow("config carries the device") << QStringLiteral("/smart/config") << true << Branches{} << QString()
                                               << false << QByteArray("GET") << smart << QByteArray("device-1")
                                               << QByteArray();
    // The device is tied to the session: the same path without one still goes out, but names no
    // device.
    QTest::newRow("config without a session") << QStringLiteral("/smart/config") << false << Branches{} << QString()
                                              << false << QByteArray("GET") << smart << QByteArray() << QByteArray();
    // Of the smart paths in this table, only the config names the device, even though a session is
    // present here too.
    QTest::newRow("today never") << QStringLiteral("/smart/today") << true << Branches{} << QString() << false
                                 << QByteArray("GET") << smart << QByteArray() << QByteArray();
    QTest::newRow("team map for a branch") << QStringLiteral("/smart/team-map") << true << Branches{7, {}} << QString()
                                           << false << QByteArray("GET") << smart << QByteArray() << QByteArray("7");
    // The detail announces camera evidence and the location link; the summary below announces only
    // the former.
    QTest::newRow("team detail") << QStringLiteral("/smart/team-detail") << true << Branches{7, {}} << QString() << false
                                 << QByteArray("GET")
                                 << QByteArray("attendance-pages-v1,attendance-smart-v1,attendance-camera-evidence-v1,"
                                               "attendance-location-link-v1")
                                 << QByteArray() << QByteArray("7");
    QTest::newRow("team summary") << QStringLiteral("/smart/team-summary") << true << Branches{7, {}} << QString()
                                  << false << QByteArray("GET")
                                  << QByteArray("attendance-pages-v1,attendance-smart-v1,attendance-camera-evidence-v1")
                                  << QByteArray() << QByteArray("7");
    // The settings do not put the review branch into the header. They have a branch of their own,
    // and 7 is not passed off as one.
    QTest::newRow("settings with a review branch only") << QStringLiteral("/smart/settings") << true << Branches{7, {}}
                                                        << QString() << false << QByteArray("GET")
                                                        << QByteArray("attendance-pages-v1,attendance-smart-v1,"
                                                                      "attendance-settings-branch-v1")
                                                        << QByteArray() << QByteArray();
    // With both branches set, the settings path sends 9 and the review branch 7 is left aside.
    QTest::newRow("settings branch wins") << QStringLiteral("/smart/settings") << true << Branches{7, 9} << QString()
                                          << false << QByteArray("GET")
                                          << QByteArray("attendance-pages-v1,attendance-smart-v1,"
                                                        "attendance-settings-branch-v1")
                                          << QByteArray() << QByteArray("9");
    // A body turns the call into a POST; nothing else in this row asks for it.
    QTest::newRow("settings posted") << QStringLiteral("/smart/settings") << true << Branches{{}, 9}
                                     << QStringLiteral(R"({"a":1})") << false << QByteArray("POST")
                                     << QByteArray("attendance-pages-v1,attendance-smart-v1,"
                                                   "attendance-settings-branch-v1")
                                     << QByteArray() << QByteArray("9");
    // The same body as above becomes a PUT through updateSettings.
    QTest::newRow("settings put") << QStringLiteral("/smart/settings") << true << Branches{{}, 9}
                                  << QStringLiteral(R"({"a":1})") << true << QByteArray("PUT")
                                  << QByteArray("attendance-pages-v1,attendance-smart-v1,"
                                                "attendance-settings-branch-v1")
                                  << QByteArray() << QByteArray("9");
    // The flag has an effect on the settings path only, so a request for another path stays a
    // POST.
    QTest::newRow("put only for the settings") << QStringLiteral("/requests") << true << Branches{}
                                               << QStringLiteral(R"({"a":1})") << true << QByteArray("POST") << pages
                                               << QByteArray() << QByteArray();
    // A decision names the review branch, provided that the id in the path is written plainly, as
    // 12 is here.
    QTest::newRow("branch decision") << QStringLiteral("/smart/branch-requests/12/decision") << true << Branches{7, {}}
                                     << QStringLiteral(R"({"status":"approved"})") << false << QByteArray("POST")
                                     << smart << QByteArray() << QByteArray("7");
    // Location sharing concerns the employee alone, so the branch is left out although the call
    // carries it.
    QTest::newRow("location sharing ignores the branch") << QStringLiteral("/smart/location-sharing") << true
                                                         << Branches{7, {}} << QString() << false << QByteArray("GET")
                                                         << smart << QByteArray() << QByteArray();
}

void AttendanceRequestTest::headersAndMethod()
{
    QFETCH(QString, path);
    QFETCH(bool, withSession);
    QFETCH(Branches, branches);
    QFETCH(QString, body);
    QFETCH(bool, updateSettings);
    SignedInClient c(QStringLiteral("7"), TestErp::onTestOrigin);
    json::object data{{"x", 1}};
    json::object answer{{"ok", true}, {"data", data}};
    // A call that carries a branch requires it to be echoed, and the settings branch takes
    // precedence. The echo is needed even where no branch header is sent, as for the settings with
    // a review branch only.
    if (branches.review || branches.settings)
        answer["management_branch_id"] = branches.settings ? *branches.settings : *branches.review;
    // Any method is answered, so a wrong one shows up in the comparison below and not as a missing
    // route.
    c.backend.on("*", base + path, Response::json(answer));
    AttendanceCall call;
    call.reviewBranch = branches.review;
    call.settingsBranch = branches.settings;
    call.updateSettings = updateSettings;
    if (!body.isEmpty())
        call.body = json::parse(body.toStdString());
    // Every row adds the month, also those with a body, to show below when the query is dropped.
    call.query.append({QStringLiteral("month"), QStringLiteral("2025-03")});
    json::object got;
    try {
        // A null session stands for a call made without an account. The call is moved in and must
        // not be used afterwards.
        got = waitForTask(attendanceRequest(c.client, c.config, path, withSession ? c.session : nullptr, std::move(call)));
    } catch (const rt::Exception &e) {
        // Reports the message of the failure; an exception escaping from the slot would not show
        // it as clearly.
        QFAIL(qPrintable(e.message()));
    }
    // The caller gets the content of data, without the envelope around it.
    QCOMPARE(got, data);
    const RecordedRequest sent = c.backend.requests().last();
    QCOMPARE(sent.path, base + path);
    QTEST(sent.method, "method");
    QCOMPARE(sent.header("X-VUR-Client"), QByteArray("duv-idida"));
    QFETCH(QByteArray, features);
    // The client appends its own word to every company ERP request.
    QCOMPARE(sent.header("X-VUR-ERP-Features"), features + ",branch-management-v1");
    QTEST(sent.header("X-VUR-Device"), "device");
    QTEST(sent.header("X-ZOZ-Management-Branch"), "branchHeader");
    // A body goes without the query.
    QCOMPARE(sent.queryValue(QStringLiteral("month")), body.isEmpty() ? QStringLiteral("2025-03") : QString());
    if (!body.isEmpty())
        QCOMPARE(sent.json(), std::optional<json::value>(json::parse(body.toStdString())));
}

// An empty failure marks the rows whose answer is accepted. The others give the exact text shown
// to the user.
void AttendanceRequestTest::answers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Branches>("branches");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure");

    // A list is valid JSON but not the object a caller expects, so it fails here and not later in
    // the reader.
    QTest::newRow("data of another shape") << QString() << Branches{} << QByteArray(R"({"ok":true,"data":[]})") << 200
                                           << readFailure;
    // Only the boolean true confirms an answer; a 1 does not.
    QTest::newRow("ok not the boolean") << QString() << Branches{} << QByteArray(R"({"ok":1,"data":{}})") << 200
                                        << readFailure;
    QTest::newRow("no ok") << QString() << Branches{} << QByteArray(R"({"data":{}})") << 200 << readFailure;
    // An explicit false takes another way than a missing or odd ok, and so ends in another
    // message.
    QTest::newRow("ok false") << QString() << Branches{} << QByteArray(R"({"ok":false,"data":{}})") << 200
                              << QStringLiteral("Máy chủ trả về dữ liệu không hợp lệ. Hãy thử lại.");
    QTest::newRow("a list") << QString() << Branches{} << QByteArray(R"([1])") << 200 << readFailure;
    // The echo has to be a number: "7" does not confirm branch 7.
    QTest::newRow("branch echoed as text") << QStringLiteral("/smart/team-map") << Branches{7, {}}
                                           << QByteArray(R"({"ok":true,"data":{},"management_branch_id":"7"})") << 200
                                           << readFailure;
    QTest::newRow("another branch") << QStringLiteral("/smart/team-map") << Branches{7, {}}
                                    << QByteArray(R"({"ok":true,"data":{},"management_branch_id":8})") << 200
                                    << readFailure;
    QTest::newRow("no echo") << QStringLiteral("/smart/team-map") << Branches{7, {}}
                             << QByteArray(R"({"ok":true,"data":{}})") << 200 << readFailure;
    // The settings send no header for the review branch 7, yet its echo is still demanded.
    QTest::newRow("echo required without the header") << QStringLiteral("/smart/settings") << Branches{7, {}}
                                                       << QByteArray(R"({"ok":true,"data":{}})") << 200 << readFailure;
    // The echo is held against the settings branch 9, not against the review branch 7.
    QTest::newRow("echoed settings branch") << QStringLiteral("/smart/settings") << Branches{7, 9}
                                            << QByteArray(R"({"ok":true,"data":{},"management_branch_id":9})") << 200
                                            << QString();
    QTest::newRow("echoed") << QStringLiteral("/smart/team-map") << Branches{7, {}}
                            << QByteArray(R"({"ok":true,"data":{},"management_branch_id":7})") << 200 << QString();
    // A call without a branch does not look at the echo at all, so even "x" does no harm.
    QTest::newRow("no branch, no check") << QStringLiteral("/smart/team-map") << Branches{}
                                         << QByteArray(R"({"ok":true,"data":{},"management_branch_id":"x"})") << 200
                                         << QString();
    // When the server explains its refusal, its own words are passed on and not the common text.
    QTest::newRow("server message") << QString() << Branches{}
                                    << QByteArray(R"({"ok":false,"message":"Không có quyền.","code":"denied"})") << 403
                                    << QStringLiteral("Không có quyền.");
}

void AttendanceRequestTest::answers()
{
    QFETCH(QString, path);
    QFETCH(Branches, branches);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    SignedInClient c(QStringLiteral("7"), TestErp::onTestOrigin);
    // The bytes go out as written, since several rows hold answers that a JSON builder for valid
    // envelopes would not produce.
    c.backend.on("*", base + path, Response::rawJson(answer, status));
    AttendanceCall call;
    call.reviewBranch = branches.review;
    call.settingsBranch = branches.settings;
    QTEST(failureOf(attendanceRequest(c.client, c.config, path, c.session, std::move(call))), "failure");
}

// The profile is refused on the client side. The personal config points at the same backend, so a
// request that slipped through would be counted there.
void AttendanceRequestTest::personalProfileSendsNothing()
{
    SignedInClient c(QStringLiteral("7"), TestErp::onTestOrigin);
    const AppConfig personal = AppConfig::forTesting(c.backend.url(QStringLiteral("/api/v1")),
                                                     c.backend.wsUrl(QStringLiteral("/api/v1/realtime")),
                                                     BackendProfile::zoviri);
    for (const QString &path : {QString(), QStringLiteral("/smart/today"), QStringLiteral("/requests")})
        QCOMPARE(failureOf(attendanceRequest(c.client, personal, path, c.session)),
                 QStringLiteral("Chấm công chỉ có trên REZ Eroru."));
    QCOMPARE(c.backend.requestCount(), 0);
}

// The session, the body and the review branch are all valid, so the refusal rests on the id 012
// alone. The row with 12 in the table above is sent.
void AttendanceRequestTest::leadingZeroDecisionIsNeverSent()
{
    SignedInClient c(QStringLiteral("7"), TestErp::onTestOrigin);
    AttendanceCall call;
    call.reviewBranch = 7;
    call.body = json::object{{"status", "approved"}};
    const QString path = QStringLiteral("/smart/branch-requests/012/decision");
    // Only builds the request, which allows a look at its headers. It has to come before the send
    // below, which moves the call away.
    const ApiRequest request = attendanceApiRequest(c.config, path, c.session, call);
    QVERIFY(!request.options.headers.contains("X-ZOZ-Management-Branch"));
    QCOMPARE(failureOf(attendanceRequest(c.client, c.config, path, c.session, std::move(call))),
             QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
    QCOMPARE(c.backend.requestCount(), 0);
}

// The hook is the last chance to stop a capture. The first half lets it throw and the second lets
// it pass, against the same backend.
void AttendanceRequestTest::captureHookRunsBeforeTheSend()
{
    SignedInClient c(QStringLiteral("7"), TestErp::onTestOrigin);
    c.backend.on("POST", base + QStringLiteral("/capture"),
                 Response::json(json::object{{"ok", true}, {"data", json::object{{"attendance_id", 5}}}}));
    int calls = 0;
    AttendanceCall call;
    call.body = json::object{{"capture_token", "t"}};
    call.beforeCaptureDispatch = [&calls] {
        ++calls;
        // The failure of the hook reaches the caller with its own text, and the request is
        // abandoned.
        throw ApiFailure(QStringLiteral("Đang ngoại tuyến. Kết nối lại để tiếp tục chấm công."));
    };
    QCOMPARE(failureOf(attendanceRequest(c.client, c.config, QStringLiteral("/capture"), c.session, std::move(call))),
             QStringLiteral("Đang ngoại tuyến. Kết nối lại để tiếp tục chấm công."));
    // One run of the hook and no request: it was asked before the send, and not a second time.
    QCOMPARE(calls, 1);
    QCOMPARE(c.backend.requestCount(), 0);

    // A new call is needed, because the first one was moved into its request.
    AttendanceCall passing;
    passing.body = json::object{{"capture_token", "t"}};
    passing.beforeCaptureDispatch = [&calls] { ++calls; };
    waitForTask(attendanceRequest(c.client, c.config, QStringLiteral("/capture"), c.session, std::move(passing)));
    QCOMPARE(calls, 2);
    // The counter covers both halves, so the one request belongs to the second.
    QCOMPARE(c.backend.requestCount(), 1);
}

// The account id stays "7" and only the second argument changes, so an equal id is not enough to
// keep using the old session.
void AttendanceRequestTest::changedAccountIsRefusedBeforeSending()
{
    SignedInClient c(QStringLiteral("7"), TestErp::onTestOrigin);
    // A valid answer is ready, so the refusal cannot come from a missing route.
    c.backend.on("GET", base, Response::json(json::object{{"ok", true}, {"data", json::object()}}));
    // Keeps the session from before the switch, as an operation started earlier would.
    const AuthSessionPtr before = c.session;
    c.switchTo(QStringLiteral("7"), QStringLiteral("again"));
    QCOMPARE(failureOf(attendanceRequest(c.client, c.config, QString(), before)),
             QStringLiteral("Tài khoản đã thay đổi; thao tác cũ được giữ lại."));
    QCOMPARE(c.backend.requestCount(), 0);
}

void AttendanceRequestTest::leaveRequests_data()
{
    // The value is JSON text, so a string has its own quotes inside. An empty text stands for an
    // absent field.
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("leave");
    QTest::newRow("leave") << QStringLiteral(R"("leave")") << true;
    QTest::newRow("unpaid") << QStringLiteral(R"("unpaid_leave")") << true;
    // The comparison respects case: "Leave" is not a leave request.
    QTest::newRow("upper case") << QStringLiteral(R"("Leave")") << false;
    QTest::newRow("overtime") << QStringLiteral(R"("overtime")") << false;
    QTest::newRow("not a text") << QStringLiteral("1") << false;
    QTest::newRow("absent") << QString() << false;
}

void AttendanceRequestTest::leaveRequests()
{
    QFETCH(QString, value);
    // An empty text cannot be parsed as JSON, so the absent field is tested with a null pointer
    // instead.
    if (value.isEmpty()) {
        QTEST(isAttendanceLeaveRequest(nullptr), "leave");
        return;
    }
    // A named variable, since the function takes a pointer and the value has to exist while it is
    // read.
    const json::value parsed = json::parse(value.toStdString());
    QTEST(isAttendanceLeaveRequest(&parsed), "leave");
}

QTEST_GUILESS_MAIN(AttendanceRequestTest)
#include "attendance_request_test.moc"
