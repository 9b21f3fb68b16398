// The management request frame against the fake backend: the branch it sends and refuses, the
// envelope it insists on, and the branch that must still hold when the answer arrives.

#include "core/management/management_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

// Every test builds its own ManagementFixture, so the fake backend, the stored session and the
// branch choice start afresh and no test depends on another. A test registers the answer, awaits
// request() through waitForTask or outcomeOf, then looks at the recorded request or at the
// failure. Slots ending in _data fill the rows for the slot of the same name; Qt pairs them by
// name, so the two must be renamed together.
class ManagementFrameTest : public QObject {
    Q_OBJECT

private slots:
    // A primary choice is treated as no scope on both sides: the branch header stays absent, and
    // envelope() leaves out management_branch_id because primary is true. The request succeeding
    // shows that no echo is demanded here.
    void homeBranchSendsNoScope()
    {
        ManagementFixture f;
        f.branch = ManagementBranchChoice{1, QStringLiteral("Trụ sở"), true};
        f.backend.on("GET", f.management(QStringLiteral("/officers")), Response::json(f.envelope({{"items", json::array()}})));
        const json::object data = waitForTask(f.api->request(f.session, QStringLiteral("/officers")));
        QVERIFY(data.contains("items"));
        const RecordedRequest sent = f.backend.requests().constLast();
        QVERIFY(sent.header("X-ZOZ-Management-Branch").isNull());
        QCOMPARE(sent.header("X-VUR-Client"), QByteArray("duv-idida"));
        QVERIFY(sent.header("X-VUR-ERP-Features").contains("branch-management-v1"));
    }

    void additionalBranchScopesAndEchoes()
    {
        ManagementFixture f;
        f.chooseBranch(44);
        // envelope() reads the branch at the moment it is called, so chooseBranch(44) has to come
        // first. The body then carries management_branch_id 44; without it the frame would refuse
        // the answer, as the "no branch echo" row below shows.
        f.backend.on("GET", f.management(QStringLiteral("/officers")), Response::json(f.envelope({})));
        waitForTask(f.api->request(f.session, QStringLiteral("/officers")));
        QCOMPARE(f.backend.requests().constLast().header("X-ZOZ-Management-Branch"), QByteArray("44"));
    }

    // Branch 44 is chosen just as in the test above, but this path is exempt from both the header
    // and the echo. waitForTask throws on an ApiFailure, so getting past the await already proves
    // that the answer was accepted.
    void branchContextIsNeverScoped()
    {
        ManagementFixture f;
        f.chooseBranch(44);
        // No echo in the answer, and none asked for.
        f.backend.on("GET", f.management(QStringLiteral("/branch-context")),
                     Response::json(json::object{{"ok", true}, {"data", json::object{}}}));
        waitForTask(f.api->request(f.session, QStringLiteral("/branch-context")));
        QVERIFY(f.backend.requests().constLast().header("X-ZOZ-Management-Branch").isNull());
    }

    // Paths are relative to the root that the two flags select, which is why "/5" and "/manage"
    // mean little without the library column. Two rows are reads and two are writes, so the
    // refusal depends on more than the HTTP method.
    void refusedPathsNeverLeave_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("workers");
        QTest::addColumn<bool>("library");
        QTest::newRow("logo read") << QByteArray("GET") << "/companies/12/logo" << false << false;
        QTest::newRow("worker 360 profile") << QByteArray("GET") << "/55/360/profile" << true << false;
        QTest::newRow("library write elsewhere") << QByteArray("POST") << "/5" << false << true;
        QTest::newRow("library manage patch") << QByteArray("PATCH") << "/manage" << false << true;
    }

    // No route is registered, because the refusal must come before anything is sent. It still
    // carries status 403, so a caller that branches on statusCode() handles a local refusal like
    // one from the server.
    void refusedPathsNeverLeave()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, workers);
        QFETCH(bool, library);
        ManagementFixture f;
        f.chooseBranch(44);
        ManagementCall call;
        call.method = method;
        call.workers = workers;
        call.library = library;
        try {
            waitForTask(f.api->request(f.session, path, call));
            // QFAIL leaves the test at once, so the count check at the end is reached only after
            // the expected ApiFailure.
            QFAIL("the request was sent");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Thao tác này chưa khả dụng tại chi nhánh được chọn."));
            QCOMPARE(failure.statusCode(), std::optional<int>(403));
        }
        QCOMPARE(f.backend.requestCount(), 0);
    }

    // A row's status is what the backend answers, expected is what the call demands (0 leaves the
    // call's default alone), and scoped chooses branch 44 first. Each row breaks one thing, so a
    // row that starts passing points at the check that was lost.
    void answersOfTheWrongShape_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("scoped");
        // The body is a valid envelope; only 200 against the demanded 201 makes it fail.
        QTest::newRow("200 where 201 is expected") << QByteArray(R"({"ok":true,"data":{}})") << 200 << 201 << false;
        QTest::newRow("data a list") << QByteArray(R"({"ok":true,"data":[]})") << 200 << 0 << false;
        QTest::newRow("ok false") << QByteArray(R"({"ok":false,"data":{}})") << 200 << 0 << false;
        QTest::newRow("ok missing") << QByteArray(R"({"data":{}})") << 200 << 0 << false;
        QTest::newRow("ok a text") << QByteArray(R"({"ok":"true","data":{}})") << 200 << 0 << false;
        QTest::newRow("not a map") << QByteArray(R"([1])") << 200 << 0 << false;
        // The last three bodies would do for an unscoped call. With branch 44 chosen, the echo
        // must be present, must be 44 and must be a JSON number: 45 fails, and so does the text
        // "44".
        QTest::newRow("no branch echo") << QByteArray(R"({"ok":true,"data":{}})") << 200 << 0 << true;
        QTest::newRow("other branch echo") << QByteArray(R"({"ok":true,"data":{},"management_branch_id":45})") << 200 << 0 << true;
        QTest::newRow("branch echo as text") << QByteArray(R"({"ok":true,"data":{},"management_branch_id":"44"})") << 200 << 0 << true;
    }

    // Every defect ends in the same message, so a caller cannot tell a wrong status from a wrong
    // echo by its text.
    void answersOfTheWrongShape()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, expected);
        QFETCH(bool, scoped);
        ManagementFixture f;
        if (scoped)
            f.chooseBranch(44);
        f.backend.on("POST", f.management(QStringLiteral("/officers")), Response::rawJson(body, status));
        ManagementCall call;
        call.method = "POST";
        call.body = json::value(json::object{{"display_name", "A"}});
        if (expected)
            call.expectedStatus = expected;
        QCOMPARE(outcomeOf(f.api->request(f.session, QStringLiteral("/officers"), call)),
                 QStringLiteral("ERP trả về dữ liệu quản lý không hợp lệ."));
    }

    // Counterpart of the first row above: the answer is 201 and 201 is demanded. No branch is
    // chosen, so envelope() adds no echo and none is needed.
    void expectedStatusMet()
    {
        ManagementFixture f;
        f.backend.on("POST", f.management(QStringLiteral("/companies")), Response::json(f.envelope({{"id", 5}}), 201));
        ManagementCall call;
        call.method = "POST";
        call.expectedStatus = 201;
        QCOMPARE(outcomeOf(f.api->request(f.session, QStringLiteral("/companies"), call)), QStringLiteral("<ok>"));
    }

    // The error body has neither "ok" nor "data", yet its own message and status come through. An
    // HTTP error must therefore be recognised before the envelope is checked, or the user would
    // see the invalid-data text instead.
    void httpErrorsKeepTheServerMessage()
    {
        ManagementFixture f;
        f.backend.on("GET", f.management(QStringLiteral("/officers/5")),
                     Response::json(json::object{{"message", "Không có quyền."}, {"code", "forbidden"}}, 403));
        try {
            waitForTask(f.api->request(f.session, QStringLiteral("/officers/5")));
            QFAIL("no failure");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Không có quyền."));
            QCOMPARE(failure.statusCode(), std::optional<int>(403));
        }
    }

    // The messages share their first sentence and end with what the user should reopen, so each
    // path is tied to its own text. The last row is the control: the branch changes in the same
    // way, but the officers list is still delivered.
    void branchChangedInFlight_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("workers");
        QTest::addColumn<QString>("message");
        QTest::newRow("kpi") << "/kpi-targets" << false << "Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình.";
        QTest::newRow("support") << "/support/3" << false << "Chi nhánh đã thay đổi. Vui lòng mở lại yêu cầu.";
        QTest::newRow("contracts") << "/contracts/7" << false << "Chi nhánh đã thay đổi. Vui lòng mở lại sổ hợp đồng.";
        QTest::newRow("worker changes") << "/55/detail/changes" << true
                                        << "Chi nhánh đã thay đổi. Vui lòng mở lại hồ sơ lao động.";
        QTest::newRow("audit") << "/audit-logs" << false << "Chi nhánh đã thay đổi. Vui lòng mở lại nhật ký.";
        QTest::newRow("officers list is not re-checked") << "/officers" << false << "<ok>";
    }

    void branchChangedInFlight()
    {
        QFETCH(QString, path);
        QFETCH(bool, workers);
        QFETCH(QString, message);
        ManagementFixture f;
        f.chooseBranch(44);
        // The backend matches the full path, while request() gets the relative one and picks the
        // root from call.workers.
        const QString full = workers ? f.workers(path) : f.management(path);
        auto held = f.backend.hold("GET", full);
        ManagementCall call;
        call.workers = workers;
        auto task = f.api->request(f.session, path, call);
        // Waiting here makes sure the request left while branch 44 was still chosen. Switching
        // earlier could change what is sent instead of testing the check on arrival.
        QVERIFY(held->waitForRequest());
        // The answer still proves branch 44; the selection moved meanwhile.
        const json::object answer = f.envelope({});
        // This must follow the envelope above. Built after the switch, the answer would echo 45,
        // and the test would no longer isolate the change of selection.
        f.chooseBranch(45);
        held->respond(Response::json(answer));
        QCOMPARE(outcomeOf(std::move(task)), message);
    }

    // Only the session passed in has another profile; the client and config still belong to the
    // company backend. The refusal thus depends on the session argument, and the zero count shows
    // it happens locally.
    void onlyTheCompanyProfile()
    {
        ManagementFixture f;
        const AuthSessionPtr zoviri = managementSession(ManagementUser{.profile = QStringLiteral("zoviri")});
        QCOMPARE(outcomeOf(f.api->request(zoviri, QString())), QStringLiteral("Quản lý chỉ có trên REZ Eroru."));
        QCOMPARE(f.backend.requestCount(), 0);
    }

    void optionsCarryTheFlags()
    {
        ManagementFixture f;
        // One answer serves all the calls below, since no branch is chosen and no echo is needed.
        f.backend.on("*", QRegularExpression(QStringLiteral(".*")), Response::json(f.envelope({})));
        ManagementCall restore;
        restore.method = "POST";
        restore.customerArchiveRestore = true;
        waitForTask(f.api->request(f.session, QStringLiteral("/companies/3/restore"), restore));
        QCOMPARE(f.backend.requests().constLast().header("X-ZOZ-Customer-Archive"), QByteArray("restore-v1"));

        ManagementCall preview;
        preview.workers = true;
        preview.workerIdentityPreview = true;
        waitForTask(f.api->request(f.session, QStringLiteral("/55"), preview));
        QCOMPARE(f.backend.requests().constLast().header("X-ZOZ-Worker-Identity-Preview"), QByteArray("foreground-v1"));

        ManagementCall receipt;
        receipt.officerOffboardReceipt = true;
        waitForTask(f.api->request(f.session, QStringLiteral("/officers/12"), receipt));
        QVERIFY(f.backend.requests().constLast().header("X-VUR-ERP-Features").contains("officer-offboard-receipt-v1"));
        // The same call object, flag still set, now asks for the list instead of one officer, and
        // the feature token is gone. The flag alone is not enough: the path must fit too.
        waitForTask(f.api->request(f.session, QStringLiteral("/officers"), receipt));
        QVERIFY(!f.backend.requests().constLast().header("X-VUR-ERP-Features").contains("officer-offboard-receipt-v1"));
    }

    // The fixture stores a refresh token, so a refresh after the 401 would be possible;
    // passiveSession is what holds it back. A retry would also raise the count, because the route
    // goes on answering.
    void passiveRequestsNeverRefresh()
    {
        ManagementFixture f;
        f.backend.on("GET", f.management(QStringLiteral("/officers")), Response::json(json::object{}, 401));
        ManagementCall call;
        call.passiveSession = true;
        QVERIFY(outcomeOf(f.api->request(f.session, QStringLiteral("/officers"), call)) != u"<ok>");
        // Only the request itself: no refresh, no retry.
        QCOMPARE(f.backend.requestCount(), 1);
    }
};

QTEST_GUILESS_MAIN(ManagementFrameTest)
#include "management_frame_test.moc"
