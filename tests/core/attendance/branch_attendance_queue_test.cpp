/*
 * Checks how branch attendance request pages are parsed, which requests a director may decide, and
 * how the API loads a page and posts a decision. The parsing tests start from the valid JSON built
 * by item and page and spoil one thing at a time, then compare the resulting text or field. The
 * API tests go through the Queue fixture, where a fake backend answers and records requests, so
 * both the outcome and what was sent can be checked. Outcomes are compared as text, with the
 * failure message on one side and "<ok>" for success on the other.
 */
#include "core/attendance/branch_attendance_queue.h"

#include "core/management/management_fixture.h"

#include <QtTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString queuePath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/branch-requests");
// The page message and the item message are kept apart so that a row shows at which level a reply
// was refused.
const QString invalidPage = QStringLiteral("ERP trả về danh sách yêu cầu chưa hợp lệ.");
const QString invalidItem = QStringLiteral("ERP trả về yêu cầu chưa hợp lệ.");
const QString notConfirmed = QStringLiteral("ERP chưa xác nhận kết quả. Hãy tải lại danh sách.");

// User 41 is deliberately not user 7, the id that the own-request cases use. The ids are integers
// because parsing refuses 11.0 and "41". Optional keys such as final_approval and request_type are
// left out, so a test that depends on one has to set it.
json::object item(qint64 id = 11, const char *status = "pending")
{
    return json::object{{"id", id},           {"user_id", 41},         {"user_name", "Trần Thị Bình"},
                        {"request_label", "Quên chấm công"}, {"work_date", "2026-03-02"}, {"status", status},
                        {"can_decide", true}, {"start_time", "08:00"}};
}

// Branch 5 matches the branch that the API tests choose, and a reply for another branch is
// refused. Pass the number the test asks for, because the two must agree.
json::object page(json::array items, int number = 1)
{
    return json::object{{"branch_id", 5}, {"items", std::move(items)}, {"page", number}, {"has_more", false}};
}

// A director of branch 5 whose queue the fake backend serves.
struct Queue : ManagementFixture {
    // The lambda reads the fixture's branch whenever it is called instead of keeping a copy, so a
    // test can switch branch in the middle of a request and the API sees it. It captures this, so
    // a Queue has to stay where it was built.
    Queue() : api(client, config, [this](const AuthSessionPtr &) { return branch; }) {}

    void answerPage(const json::object &data)
    {
        backend.on("GET", queuePath, Response::json(envelope(data)));
    }

    SmartAttendanceBranchApi api;
};

// The status argument is the one the list was asked for, and the map's own status has to agree
// with it. A map saying regional_approved therefore needs awaitingFinal passed along with it.
BranchAttendanceRequest requestOf(json::object map, BranchAttendanceStatus status = BranchAttendanceStatus::pending)
{
    return BranchAttendanceRequest::parse(map, status);
}

// Turns a refusal into text that a table row can hold. Only ApiFailure is caught, so another kind
// of exception is not mistaken for an expected refusal.
QString parseOutcome(const json::object &data, int asked)
{
    try {
        BranchAttendanceQueue::parse(data, asked, BranchAttendanceStatus::pending);
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<ok>");
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// with the same name without that ending. Rename the two together, or the test loses its rows.
class BranchAttendanceQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageReplies_data();
    void pageReplies();
    void timeTexts_data();
    void timeTexts();
    void itemFields();
    void whoDecides_data();
    void whoDecides();
    void loadsWithTheReviewBranch();
    void accessRefusalsYieldNothing_data();
    void accessRefusalsYieldNothing();
    void branchChangedWhileLoading();
    void decisions_data();
    void decisions();
    void decisionRefusedBeforeSending();
    void branchChangedWhileDeciding();
};

void BranchAttendanceQueueTest::pageReplies_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("outcome");

    // Rows carry the reply as JSON text, which pageReplies parses back into an object.
    const auto row = [](const char *name, const json::object &data, int asked, const QString &outcome) {
        QTest::newRow(name) << QByteArray::fromStdString(json::serialize(data)) << asked << outcome;
    };
    row("a valid page", page({item(11), item(12)}), 1, QStringLiteral("<ok>"));
    row("an empty page", page({}), 1, QStringLiteral("<ok>"));
    // The reply says page 2 while page 3 was asked for, so a well-formed page is still refused
    // when it is not the requested one.
    row("another page number", page({}, 2), 3, invalidPage);
    json::object realPage = page({});
    // 1.0 equals 1 in value but is a double in JSON terms, and the serialized text keeps that
    // difference. The row passes only if the kind of the number is checked as well as its value.
    realPage["page"] = 1.0;
    row("page as a real", realPage, 1, invalidPage);
    json::object textMore = page({});
    textMore["has_more"] = "false";
    row("has_more as text", textMore, 1, invalidPage);
    json::object noMore = page({});
    // A missing has_more is refused and not read as false, which would silently end the list
    // early.
    noMore.erase("has_more");
    row("no has_more", noMore, 1, invalidPage);
    json::object zeroBranch = page({});
    // Zero has the right kind but is not accepted as a branch id; the next case, "5", has the
    // right digits but the wrong kind.
    zeroBranch["branch_id"] = 0;
    row("branch 0", zeroBranch, 1, invalidPage);
    json::object textBranch = page({});
    textBranch["branch_id"] = "5";
    row("branch as text", textBranch, 1, invalidPage);
    json::object mapItems = page({});
    mapItems["items"] = json::object();
    row("items not a list", mapItems, 1, invalidPage);
    // An element that is not an object counts as a fault of the page, whereas an object with bad
    // fields gives the item message.
    row("an item that is no map", page({item(11), 12}), 1, invalidPage);
    row("a repeated id", page({item(11), item(11)}), 1, invalidPage);
    // parseOutcome asks for the pending list, so an approved item does not belong on the page.
    row("another status", page({item(11, "approved")}), 1, invalidItem);
    json::object noName = item();
    // Three spaces are not an empty string, so this row needs a check that ignores surrounding
    // blanks.
    noName["user_name"] = "   ";
    row("a blank user name", page({noName}), 1, invalidItem);
    json::object noLabel = item();
    noLabel.erase("request_label");
    row("no label", page({noLabel}), 1, invalidItem);
    json::object realId = item();
    realId["id"] = 11.0;
    row("id as a real", page({realId}), 1, invalidItem);
    json::object textUser = item();
    textUser["user_id"] = "41";
    row("user id as text", page({textUser}), 1, invalidItem);
    // A bad item ends the whole page, even after a good one.
    row("a bad item after a good one", page({item(11), json::object{{"id", 12}}}), 1, invalidItem);
}

void BranchAttendanceQueueTest::pageReplies()
{
    QFETCH(QByteArray, data);
    QFETCH(int, asked);
    QTEST(parseOutcome(json::parse(data.toStdString()).as_object(), asked), "outcome");
}

// Each row holds only the keys that decide the time text. An empty expected text means that no
// time is shown.
void BranchAttendanceQueueTest::timeTexts_data()
{
    QTest::addColumn<QByteArray>("times");
    QTest::addColumn<QString>("shown");

    // Leave counts as a whole day only when both times are present as empty strings. The two rows
    // below show that nulls, or a start without an end, give no text.
    QTest::newRow("whole-day leave") << QByteArray(R"({"request_type":"leave","start_time":"","end_time":""})")
                                     << QStringLiteral("Cả ngày");
    QTest::newRow("leave with null times") << QByteArray(R"({"request_type":"leave","start_time":null,"end_time":null})")
                                           << QString();
    QTest::newRow("leave with a start only")
        << QByteArray(R"({"request_type":"unpaid_leave","start_time":"08:00","end_time":""})") << QString();
    QTest::newRow("leave span") << QByteArray(R"({"request_type":"leave","start_time":"08:00","end_time":"12:00"})")
                                << QStringLiteral("08:00 – 12:00");
    // Both a space and a T may separate date and time, and seconds are optional. A value with a
    // date is shown as time, then day/month/year, without seconds.
    QTest::newRow("overtime with dates")
        << QByteArray(R"({"request_type":"overtime","start_time":"2026-03-02 18:00:00","end_time":"2026-03-02T20:30"})")
        << QStringLiteral("18:00 02/03/2026 – 20:30 02/03/2026");
    QTest::newRow("proposed time only") << QByteArray(R"({"request_type":"missing_check_in","proposed_time":"07:45"})")
                                        << QStringLiteral("07:45");
    // A single time is enough for overtime, unlike leave, where a start alone shows nothing.
    QTest::newRow("end only") << QByteArray(R"({"request_type":"overtime","end_time":"21:00"})")
                              << QStringLiteral("21:00");
    // 01:00 UTC plus seven hours is 08:00 on the same day. The expected text is fixed, so the
    // conversion must not follow the time zone of the machine running the test.
    QTest::newRow("zoned instant in Vietnam time")
        << QByteArray(R"({"request_type":"overtime","start_time":"2026-03-02T01:00:00Z"})")
        << QStringLiteral("08:00 02/03/2026");
    // The offset is written without a colon and is already seven hours, so 08:00 stays 08:00.
    QTest::newRow("offset instant") << QByteArray(R"({"request_type":"overtime","start_time":"2026-03-02T08:00:00+0700"})")
                                    << QStringLiteral("08:00 02/03/2026");
    // 24:00 lies past the last valid time, 23:59, and is dropped instead of wrapping to 00:00.
    QTest::newRow("not a time") << QByteArray(R"({"request_type":"overtime","start_time":"24:00"})") << QString();
    QTest::newRow("a date that does not exist keeps the time")
        << QByteArray(R"({"request_type":"overtime","start_time":"2026-02-30 09:15"})") << QStringLiteral("09:15");
}

void BranchAttendanceQueueTest::timeTexts()
{
    QFETCH(QByteArray, times);
    json::object map = item();
    // The base item starts at 08:00. Left in place, it would leak into rows without a start, and
    // "end only" would no longer test an end on its own.
    map.erase("start_time");
    const json::value parsed = json::parse(times.toStdString());
    // A null in the row is copied as a null value, so the item has the key, which is a different
    // case from the key being absent.
    for (const auto &entry : parsed.as_object())
        map[entry.key()] = entry.value();
    QTEST(requestOf(map).timeText, "shown");
}

void BranchAttendanceQueueTest::itemFields()
{
    json::object map = item();
    // None of these values makes the item fail, unlike a wrong user_id. An unlisted evidence type
    // gives no type, the number 1 does not count as true for final_approval, and a numeric
    // approver name becomes empty.
    map["evidence_mime"] = "image/gif";
    // A real date this old is still shown as text but yields no target, so a readable work date
    // does not guarantee one.
    map["work_date"] = "1999-12-31";
    map["final_approval"] = 1;
    map["approver_name"] = 3;
    BranchAttendanceRequest request = requestOf(map);
    QCOMPARE(request.evidenceMime, std::nullopt);
    QCOMPARE(request.workDate, QStringLiteral("31/12/1999"));
    QCOMPARE(request.target, std::nullopt);
    QVERIFY(!request.finalApproval);
    QCOMPARE(request.approverName, QString());

    // 30 February does not exist, so both the text and the target are empty, while the evidence
    // type is still read.
    map["work_date"] = "2026-02-30";
    map["evidence_mime"] = "application/pdf";
    request = requestOf(map);
    QCOMPARE(request.workDate, QString());
    QCOMPARE(request.target, std::nullopt);
    QCOMPARE(request.evidenceMime, QStringLiteral("application/pdf"));

    map["work_date"] = "2026-03-02";
    request = requestOf(map);
    // The target pairs the user id as text with the date in its original year-month-day form, not
    // the displayed one.
    QCOMPARE(request.target, (SmartAttendanceTarget{QStringLiteral("41"), QStringLiteral("2026-03-02")}));
}

void BranchAttendanceQueueTest::whoDecides_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("finalApproval");
    QTest::addColumn<bool>("canDecide");
    QTest::addColumn<int>("userId");
    QTest::addColumn<bool>("decides");

    QTest::newRow("pending") << "pending" << false << true << 41 << true;
    QTest::newRow("pending, not allowed") << "pending" << false << false << 41 << false;
    // The session user has id 7, so this row is refused although the status and both flags would
    // allow it.
    QTest::newRow("own request") << "pending" << true << true << 7 << false;
    // After the first level only someone with final approval may decide; can_decide alone is not
    // enough, as the next row confirms.
    QTest::newRow("awaiting final at the first level") << "regional_approved" << false << true << 41 << false;
    QTest::newRow("awaiting final at the final level") << "regional_approved" << true << true << 41 << true;
    // An approved request is closed, so neither flag reopens it.
    QTest::newRow("approved") << "approved" << true << true << 41 << false;
}

void BranchAttendanceQueueTest::whoDecides()
{
    QFETCH(QString, status);
    QFETCH(bool, finalApproval);
    QFETCH(bool, canDecide);
    QFETCH(int, userId);
    json::object map = item(11, status.toUtf8().constData());
    map["final_approval"] = finalApproval;
    map["can_decide"] = canDecide;
    map["user_id"] = userId;
    // Finds the status whose wire text equals the row's, for example regional_approved. Were none
    // to match, pending would remain and parsing would refuse the item for its differing status.
    BranchAttendanceStatus asked = BranchAttendanceStatus::pending;
    for (BranchAttendanceStatus s : branchAttendanceStatus::all()) {
        if (branchAttendanceStatus::wire(s) == status)
            asked = s;
    }
    const AuthSessionPtr director = managementSession();
    QTEST(requestOf(map, asked).canDecideFor(*director), "decides");
}

void BranchAttendanceQueueTest::loadsWithTheReviewBranch()
{
    Queue q;
    q.chooseBranch(5);
    // The reply is numbered 2 because the call below asks for page 2.
    json::object data = page({item(11)}, 2);
    data["has_more"] = true;
    data["final_approval"] = true;
    q.answerPage(data);
    const std::optional<BranchAttendanceQueue> got
        = waitForTask(q.api.queue(q.session, 2, BranchAttendanceStatus::pending));
    QVERIFY(got);
    QCOMPARE(got->branchId, 5);
    QVERIFY(got->hasMore);
    QVERIFY(got->finalApproval);
    QCOMPARE(got->items.size(), 1);
    const RecordedRequest sent = q.backend.requests().last();
    QCOMPARE(sent.queryValue(QStringLiteral("status")), QStringLiteral("pending"));
    QCOMPARE(sent.queryValue(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(sent.header("X-ZOZ-Management-Branch"), QByteArray("5"));

    // The home branch is not sent, yet the page must still be that branch's.
    q.branch = ManagementBranchChoice{6, QStringLiteral("Chính"), true};
    // The reply names branch 5 while branch 6 is now chosen, which is the mismatch being refused.
    q.answerPage(page({item(11)}));
    QCOMPARE(outcomeOf(q.api.queue(q.session)), QStringLiteral("ERP chưa xác nhận chi nhánh của yêu cầu."));
    QCOMPARE(q.backend.requests().last().header("X-ZOZ-Management-Branch"), QByteArray());
}

void BranchAttendanceQueueTest::accessRefusalsYieldNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("nothing");
    QTest::newRow("403") << 403 << true;
    QTest::newRow("404") << 404 << true;
    QTest::newRow("500 is a failure") << 500 << false;
}

void BranchAttendanceQueueTest::accessRefusalsYieldNothing()
{
    QFETCH(int, status);
    QFETCH(bool, nothing);
    Queue q;
    q.backend.on("GET", queuePath,
                 Response::json(json::object{{"ok", false}, {"message", "Không có quyền."}}, status));
    // Stays empty for all three codes, since an exception skips the assignment. Only the failure
    // text separates a quiet refusal, 403 or 404, from a real error such as 500.
    std::optional<BranchAttendanceQueue> got;
    QString failure;
    try {
        got = waitForTask(q.api.queue(q.session));
    } catch (const ApiFailure &e) {
        failure = e.message();
    }
    QVERIFY(!got);
    QVERIFY2(failure.isEmpty() == nothing, qPrintable(failure));

    // Without the director's role code nothing is asked at all.
    Queue admin;
    admin.session = managementSession(ManagementUser{QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("admin"),
                                                     QStringLiteral("admin")});
    // The result is the same as for a 403, so the request count is what proves that the role is
    // checked before anything is sent.
    QCOMPARE(waitForTask(admin.api.queue(admin.session)), std::nullopt);
    QCOMPARE(admin.backend.requestCount(), 0);
}

void BranchAttendanceQueueTest::branchChangedWhileLoading()
{
    Queue q;
    q.chooseBranch(5);
    const json::object body = q.envelope(page({item(11)}));
    // The switch to branch 9 happens after the request has left and before its reply is read. The
    // reply names branch 5, which was right when asked, so the API has to compare with the branch
    // chosen at the time of the reply.
    q.backend.on("GET", queuePath, [&q, body](const RecordedRequest &) {
        q.chooseBranch(9);
        return Response::json(body);
    });
    QCOMPARE(outcomeOf(q.api.queue(q.session)), QStringLiteral("ERP chưa xác nhận chi nhánh của yêu cầu."));
}

// The reply column is what the ERP answers and the sent column is the exact body expected from the
// client. The status sent is the decision, while the status answered is the state reached, so the
// two can differ.
void BranchAttendanceQueueTest::decisions_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("finalApproval");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("outcome");

    // The client sends approved, but a first-level approval only moves the request to
    // regional_approved, and that is the answer that confirms it.
    QTest::newRow("first-level approval") << "pending" << false << true << "Đồng ý"
                                          << QByteArray(R"({"id":11,"status":"regional_approved"})")
                                          << QByteArray(R"({"status":"approved","expected_status":"pending","decision_note":"Đồng ý"})")
                                          << "<ok>";
    // The answer approved claims more than a first-level approval can reach, so it is not taken as
    // confirmation. The empty note also shows that decision_note is left out instead of being sent
    // blank.
    QTest::newRow("first level answered approved") << "pending" << false << true << ""
                                                   << QByteArray(R"({"id":11,"status":"approved"})")
                                                   << QByteArray(R"({"status":"approved","expected_status":"pending"})")
                                                   << notConfirmed;
    // With final approval a pending request goes straight to approved, and final_approval is added
    // to the body.
    QTest::newRow("final approval of a pending request")
        << "pending" << true << true << "" << QByteArray(R"({"id":11,"status":"approved"})")
        << QByteArray(R"({"status":"approved","expected_status":"pending","final_approval":true})") << "<ok>";
    QTest::newRow("final approval after the first level")
        << "regional_approved" << true << true << "" << QByteArray(R"({"id":11,"status":"approved"})")
        << QByteArray(R"({"status":"approved","expected_status":"regional_approved","final_approval":true})") << "<ok>";
    QTest::newRow("final approval answered regional") << "regional_approved" << true << true << ""
                                                      << QByteArray(R"({"id":11,"status":"regional_approved"})")
                                                      << QByteArray(R"({"status":"approved","expected_status":"regional_approved","final_approval":true})")
                                                      << notConfirmed;
    // A rejection ends in rejected at either level, so there is no intermediate state to expect as
    // there is with approval.
    QTest::newRow("rejection at the first level") << "pending" << false << false << "Thiếu minh chứng"
                                                  << QByteArray(R"({"id":11,"status":"rejected"})")
                                                  << QByteArray(R"({"status":"rejected","expected_status":"pending","decision_note":"Thiếu minh chứng"})")
                                                  << "<ok>";
    QTest::newRow("rejection at the final level")
        << "regional_approved" << true << false << "" << QByteArray(R"({"id":11,"status":"rejected"})")
        << QByteArray(R"({"status":"rejected","expected_status":"regional_approved","final_approval":true})") << "<ok>";
    // The status is the expected one, but id 12 is not the decided request 11, so the reply
    // confirms nothing.
    QTest::newRow("reply for another request") << "pending" << false << false << ""
                                               << QByteArray(R"({"id":12,"status":"rejected"})")
                                               << QByteArray(R"({"status":"rejected","expected_status":"pending"})")
                                               << notConfirmed;
    QTest::newRow("id as text") << "pending" << false << false << "" << QByteArray(R"({"id":"11","status":"rejected"})")
                                << QByteArray(R"({"status":"rejected","expected_status":"pending"})") << notConfirmed;
}

void BranchAttendanceQueueTest::decisions()
{
    QFETCH(QString, status);
    QFETCH(bool, finalApproval);
    QFETCH(bool, approve);
    QFETCH(QString, note);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, sent);
    Queue q;
    q.chooseBranch(5);
    json::object map = item(11, status.toUtf8().constData());
    map["final_approval"] = finalApproval;
    // The table uses only these two statuses. A row with a third one would be parsed as
    // awaitingFinal and refused.
    const BranchAttendanceStatus asked
        = status == u"pending" ? BranchAttendanceStatus::pending : BranchAttendanceStatus::awaitingFinal;
    q.backend.on("POST", queuePath + QStringLiteral("/11/decision"),
                 Response::json(q.envelope(json::parse(reply.toStdString()).as_object())));
    // The last argument is the branch the list was loaded for, which has to equal the chosen
    // branch 5 for the request to go out.
    QTEST(outcomeOf(q.api.decide(q.session, requestOf(map, asked),
                                 approve ? BranchAttendanceDecision::approve : BranchAttendanceDecision::reject, note, 5)),
          "outcome");
    const RecordedRequest request = q.backend.requests().last();
    // JSON objects compare without regard to key order, but an extra or missing key fails. This
    // also covers the unconfirmed rows, since their request was sent before the reply was refused.
    QCOMPARE(request.json(), std::optional<json::value>(json::parse(sent.toStdString())));
    QCOMPARE(request.header("X-ZOZ-Management-Branch"), QByteArray("5"));
}

void BranchAttendanceQueueTest::decisionRefusedBeforeSending()
{
    Queue q;
    q.chooseBranch(5);
    json::object own = item();
    // Id 7 makes this the session user's own request, which is refused even though can_decide is
    // true.
    own["user_id"] = 7;
    QCOMPARE(outcomeOf(q.api.decide(q.session, requestOf(own), BranchAttendanceDecision::approve, QString(), 5)),
             QStringLiteral("Yêu cầu chưa thể xử lý trong phiên này."));
    // The request itself may be decided here, but its list came from branch 8 while branch 5 is
    // chosen.
    QCOMPARE(outcomeOf(q.api.decide(q.session, requestOf(item()), BranchAttendanceDecision::approve, QString(), 8)),
             QStringLiteral("Chi nhánh đã thay đổi. Hãy mở lại danh sách."));
    // One count covers both calls above, so neither refusal may reach the backend.
    QCOMPARE(q.backend.requestCount(), 0);
}

void BranchAttendanceQueueTest::branchChangedWhileDeciding()
{
    Queue q;
    q.chooseBranch(5);
    // This is the correct answer to a first-level approval, so the branch switch is the only
    // reason left for the result to be unconfirmed.
    const json::object body = q.envelope(json::object{{"id", 11}, {"status", "regional_approved"}});
    q.backend.on("POST", queuePath + QStringLiteral("/11/decision"), [&q, body](const RecordedRequest &) {
        q.chooseBranch(9);
        return Response::json(body);
    });
    // The POST has already been answered at this point, so the message asks for a reload of the
    // list and does not say that the decision failed.
    QCOMPARE(outcomeOf(q.api.decide(q.session, requestOf(item()), BranchAttendanceDecision::approve, QString(), 5)),
             notConfirmed);
}

// Runs the tests with a core application and no GUI. The moc file has to be included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BranchAttendanceQueueTest)
#include "branch_attendance_queue_test.moc"
