// The worker screens' writes and choices, and the reconciliation page that is refused whole when
// one of its rules fails.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <limits>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Sixty-four letters 'e', used as the expected_version in the worker status answers below. The
// tests never compare it again, so what matters is that it is present and accepted.
const std::string version(64, 'e');

// The default fixture user is refused the reconciliation and is held to stricter status answers,
// so tests that need wider rights pass this user to the fixture. Both the role and the role code
// are set.
ManagementUser admin()
{
    return ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};
}

// A reconciliation answer of `count` conflicting cases with falling document ids from `first`.
json::object reconciliation(int count, qint64 first, json::value next = nullptr, qint64 total = -1)
{
    // The ids fall by one from `first`: two items from 50 are 50 and 49, and 25 items from 50 end
    // at 26. The rows that set a next mark rely on this arithmetic.
    json::array items;
    for (int i = 0; i < count; ++i)
        items.push_back(json::object{{"document_id", first - i}, {"worker_id", 7}, {"worker_branch_id", 2},
                                     {"document_branch_id", 3}, {"classification", "conflicting_owner"}});
    // A negative total means "as many as there are items". All of it is booked under
    // conflicting_owner, so the four counts add up to the total unless a row breaks that on
    // purpose.
    const qint64 all = total < 0 ? count : total;
    return json::object{{"items", std::move(items)},
                        {"counts", json::object{{"missing_worker_owner", 0}, {"missing_document_owner", 0},
                                                {"missing_both", 0}, {"conflicting_owner", all}}},
                        {"total", all},
                        {"next_before_id", std::move(next)}};
}

} // namespace

// Each slot builds its own fixture, so no answers or recorded requests carry over between tests.
// Answers given with `queue` are used up one per request in the order they were added, which makes
// the order of the calls below part of each test.
class ManagementWorkerWritesTest : public QObject {
    Q_OBJECT

private slots:
    void saveWorker()
    {
        ManagementFixture f;
        // The answer names worker 13 although worker 12 is being saved. A successful response is
        // not enough: the id that comes back has to match the one that was sent.
        f.backend.on("PATCH", f.workers(QStringLiteral("/12")), Response::json(f.envelope({{"worker_id", 13}})));
        f.backend.on("POST", f.workers(QString()), Response::json(f.envelope({{"worker_id", "15"}})));
        QCOMPARE(outcomeOf(f.api->saveWorker(f.session, 12, {{"full_name", "Nguyễn Văn A"}})), QStringLiteral("ERP chưa xác nhận hồ sơ vừa lưu."));
        // Without a worker id the save is a POST to the bare workers path, and the new id comes
        // from the answer. It is accepted here as the text "15" and returned as the number 15.
        QCOMPARE(waitForTask(f.api->saveWorker(f.session, std::nullopt, {{"full_name", "Nguyễn Văn A"}})), 15);
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("full_name"), json::value("Nguyễn Văn A"));
    }

    // The director's three answers are queued on one path and read in turn: no right to update, a
    // right without the list of choices, and a complete answer. Moving a call would pair it with
    // the wrong answer.
    void workerStatus()
    {
        ManagementFixture director;
        const QString path = director.workers(QStringLiteral("/12/status"));
        director.backend.queue("GET", path, Response::json(director.envelope({{"can_update", false}})));
        director.backend.queue("GET", path, Response::json(director.envelope({{"can_update", true}, {"status", "Đang làm"},
                                                                              {"expected_version", version}, {"assignment_id", 4}})));
        director.backend.queue("GET", path,
                               Response::json(director.envelope({{"can_update", true}, {"status", "Đang làm"}, {"expected_version", version},
                                                                 {"assignment_id", 4},
                                                                 {"allowed_statuses", json::array{"Nghỉ việc", "Đang làm"}}})));
        // can_update false is not an error: the task succeeds with no status, so callers must tell
        // an empty result from a failure.
        QCOMPARE(waitForTask(director.api->workerStatus(director.session, 12)), std::nullopt);
        // A branch director's choices must come with the list and the work period.
        QCOMPARE(outcomeOf(director.api->workerStatus(director.session, 12)), QStringLiteral("ERP chưa xác nhận phiên bản trạng thái."));
        const std::optional<ManagementWorkerStatus> choices = waitForTask(director.api->workerStatus(director.session, 12));
        // The answer lists "Nghỉ việc" first, yet the result starts with "Đang làm". The choices
        // therefore do not follow the order in which the backend sent them.
        QCOMPARE(choices->allowedStatuses, (QStringList{QStringLiteral("Đang làm"), QStringLiteral("Nghỉ việc")}));
        QCOMPARE(choices->assignmentId, std::optional<qint64>(4));
        // All three queued answers are used by now. Id 0 gets its own message about the worker
        // record, not one about the answer.
        QCOMPARE(outcomeOf(director.api->workerStatus(director.session, 0)), QStringLiteral("Hồ sơ lao động không hợp lệ."));

        ManagementFixture other(admin());
        other.backend.on("GET", other.workers(QStringLiteral("/12/status")),
                         Response::json(other.envelope({{"can_update", true}, {"status", "Tạm nghỉ"},
                                                        {"expected_version", version}, {"assignment_id", 4}})));
        const std::optional<ManagementWorkerStatus> all = waitForTask(other.api->workerStatus(other.session, 12));
        // The answer for this user carries no allowed_statuses, and still three choices come back,
        // where the director's call failed on the same gap.
        QCOMPARE(all->allowedStatuses.size(), 3);
        // Assignment id 4 was in the answer but is dropped for this user. The work period is kept
        // for the branch director, whose status change must name it.
        QCOMPARE(all->assignmentId, std::nullopt);
    }

    // The test sends the status "Tạm nghỉ" each time, so a row's answer is judged against that. An
    // empty answer marks a row whose save must fail before a request goes out.
    void saveWorkerStatus_data()
    {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        const QString unconfirmed = QStringLiteral("ERP chưa xác nhận lượt đổi trạng thái.");
        // A replayed write may leave the status out. The same answer with replayed false is
        // refused three rows down, because then nothing confirms the new status.
        QTest::newRow("replayed without status") << "4" << R"({"worker_id":12,"replayed":true})" << "<ok>";
        QTest::newRow("status shown") << "4" << R"({"worker_id":12,"replayed":false,"status":"Tạm nghỉ"})" << "<ok>";
        QTest::newRow("another status") << "4" << R"({"worker_id":12,"replayed":false,"status":"Nghỉ việc"})" << unconfirmed;
        QTest::newRow("not replayed, no status") << "4" << R"({"worker_id":12,"replayed":false})" << unconfirmed;
        // The flag has to be a JSON boolean. The text "true" does not count as replayed, so the
        // missing status is not excused.
        QTest::newRow("replayed as text") << "4" << R"({"worker_id":12,"replayed":"true"})" << unconfirmed;
        QTest::newRow("no work period") << "" << QString() << "ERP chưa xác minh kỳ làm việc thuộc chi nhánh.";
        // Zero is a number but not a valid work period, so it ends in the same message as a
        // missing one.
        QTest::newRow("work period 0") << "0" << QString() << "ERP chưa xác minh kỳ làm việc thuộc chi nhánh.";
    }

    void saveWorkerStatus()
    {
        QFETCH(QString, assignment);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // The answer is spliced in as raw JSON, so the types written in the row, such as "true"
        // against true, reach the parser unchanged.
        if (!answer.isEmpty())
            f.backend.on("POST", f.workers(QStringLiteral("/12/status")),
                         Response::rawJson(QString(R"({"ok":true,"data":%1})").arg(answer).toUtf8()));
        QMap<QString, QString> fields{{QStringLiteral("status"), QStringLiteral("Tạm nghỉ")}};
        // For the empty row the key is left out altogether, not sent as an empty value.
        if (!assignment.isEmpty())
            fields.insert(QStringLiteral("expected_assignment_id"), assignment);
        QCOMPARE(outcomeOf(f.api->saveWorkerStatus(f.session, 12, fields)), outcome);
        // The count shows where the refusal happens: no request for a bad work period, exactly one
        // when the answer itself is judged.
        QCOMPARE(f.backend.requestCount(), answer.isEmpty() ? 0 : 1);
    }

    // Four answers are queued for one path, and the four submissions below take them in order: 201
    // accepted, 200 with the same body, 201 accepted, and 201 with the status "approved".
    void changeRequests()
    {
        ManagementFixture f;
        const QString path = f.workers(QStringLiteral("/12/change-requests"));
        // branch_id is the text "3" here and is accepted, unlike the branch ids on the
        // reconciliation page, which must be numbers.
        const json::object accepted{{"worker_id", 12}, {"branch_id", "3"}, {"type", "identity_update"}, {"id", 90}, {"status", "pending_manager"}};
        f.backend.queue("POST", path, Response::json(f.envelope(accepted), 201));
        f.backend.queue("POST", path, Response::json(f.envelope(accepted), 200));
        f.backend.queue("POST", path, Response::json(f.envelope(accepted), 201));
        // This is a copy, so changing its status leaves the queued answers and `accepted` as they
        // were.
        json::object approved = accepted;
        approved["status"] = "approved";
        f.backend.queue("POST", path, Response::json(f.envelope(approved), 201));
        const QMap<QString, QString> fields{{QStringLiteral("branch_id"), QStringLiteral("3")},
                                            {QStringLiteral("request_type"), QStringLiteral("identity_update")}};
        // One side alone is never sent: the fields go as JSON.
        QCOMPARE(outcomeOf(f.api->submitWorkerChange(f.session, 12, fields, std::nullopt, std::nullopt, QByteArray("front-bytes"))),
                 QStringLiteral("<ok>"));
        QVERIFY(f.backend.requests().constLast().json());
        // The body is the one accepted a moment ago and only the HTTP status differs. A 200 is
        // refused, so a submission counts as created on 201 alone.
        QCOMPARE(outcomeOf(f.api->submitWorkerChange(f.session, 12, fields, std::nullopt, std::nullopt, std::nullopt)),
                 QStringLiteral("ERP trả về dữ liệu quản lý không hợp lệ."));
        QCOMPARE(outcomeOf(f.api->submitWorkerChange(f.session, 12, fields, std::nullopt, QByteArray("back-bytes"), QByteArray("front-bytes"))),
                 QStringLiteral("<ok>"));
        const auto parts = f.backend.requests().constLast().multipartParts();
        // Two text fields and two images make four parts. The back image is passed before the
        // front one, yet in the request the front is part 2 and the back is part 3.
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(2).name, QStringLiteral("identity_front"));
        QCOMPARE(parts.at(2).fileName, QStringLiteral("front"));
        QCOMPARE(parts.at(3).body, QByteArray("back-bytes"));
        // The last queued answer is a 201 with matching ids but the status "approved". The request
        // must be reported as waiting for approval, so this one is not taken as confirmed.
        QCOMPARE(outcomeOf(f.api->submitWorkerChange(f.session, 12, fields, std::nullopt, std::nullopt, std::nullopt)),
                 QStringLiteral("ERP chưa xác nhận yêu cầu đã vào hàng duyệt."));

        // The form options share the path with the submissions but use GET. The answer belongs to
        // worker 13 while 12 was asked for, so it is refused.
        f.backend.on("GET", path, Response::json(f.envelope({{"worker_id", 13}, {"branch_id", 3}})));
        QCOMPARE(outcomeOf(f.api->workerChangeOptions(f.session, 12)), QStringLiteral("ERP trả về biểu mẫu của hồ sơ khác."));
    }

    // Most refused rows start from a page that would pass and break one rule. `before` 0 stands
    // for no mark, and `filtered` asks for conflicting owners only.
    void reconciliationPage_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("before");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("valid");
        // Boost.JSON serializes without spaces, which the replacements below depend on. A pattern
        // that did not match would leave the page unchanged without any warning.
        const auto text = [](const json::object &answer) { return QString::fromStdString(json::serialize(answer)); };
        QTest::newRow("two cases") << text(reconciliation(2, 50)) << qint64(0) << false << true;
        // The total stays 3 while the one non-zero count becomes 2, so the counts no longer add
        // up.
        QTest::newRow("counts one short of the total") << text(reconciliation(2, 50, nullptr, 3)).replace("\"conflicting_owner\":3", "\"conflicting_owner\":2")
                                                       << qint64(0) << false << false;
        QTest::newRow("total as text") << text(reconciliation(2, 50)).replace("\"total\":2", "\"total\":\"2\"") << qint64(0) << false << false;
        QTest::newRow("26 items") << text(reconciliation(26, 50)) << qint64(0) << false << false;
        // 25 items make a full page. Its ids run from 50 down to 26, so 26 is the one next mark
        // that fits; the row after it has 24 items and may not carry a mark at all.
        QTest::newRow("25 items and the next mark") << text(reconciliation(25, 50, 26, 40)) << qint64(0) << false << true;
        QTest::newRow("24 items and a next mark") << text(reconciliation(24, 50, 27, 40)) << qint64(0) << false << false;
        // 30 is an id on this page but not the last one. Paging on from it would show the cases
        // from 29 to 26 again.
        QTest::newRow("next mark not the last id") << text(reconciliation(25, 50, 30, 40)) << qint64(0) << false << false;
        // The mark is exclusive: with before 50 the first id may be at most 49. The next row asks
        // before 51, and 50 passes.
        QTest::newRow("first id at the before mark") << text(reconciliation(2, 50)) << qint64(50) << false << false;
        QTest::newRow("ids below the before mark") << text(reconciliation(2, 50)) << qint64(51) << true << true;
        // The ids become 50 and 50. They must fall strictly, so an equal neighbour is refused.
        QTest::newRow("repeated id") << text(reconciliation(2, 50)).replace("\"document_id\":49", "\"document_id\":50") << qint64(0) << false << false;
        QTest::newRow("another kind while filtering") << text(reconciliation(1, 50)).replace("\"classification\":\"conflicting_owner\"", "\"classification\":\"missing_both\"")
                                                      << qint64(0) << true << false;
        QTest::newRow("unknown kind") << text(reconciliation(1, 50)).replace("\"classification\":\"conflicting_owner\"", "\"classification\":\"other\"")
                                      << qint64(0) << false << false;
        // Three conflicting cases are listed while the count for that kind says 2. A page cannot
        // hold more of a kind than its count.
        QTest::newRow("more items than the kind's count") << text(reconciliation(3, 50, nullptr, 2)) << qint64(0) << true << false;
        {
            // Counts that only add up to the total past the 64-bit range.
            const qint64 all = 6148914691236517206;
            json::object wrapped = reconciliation(1, 50, nullptr, all);
            wrapped["counts"] = json::object{{"missing_worker_owner", all}, {"missing_document_owner", all},
                                             {"missing_both", all - 2}, {"conflicting_owner", all}};
            QTest::newRow("counts summed past the range") << text(wrapped) << qint64(0) << false << false;
        }
        // Four counts of up to the total each: their sum may pass the largest 64-bit integer.
        const qint64 top = std::numeric_limits<qint64>::max();
        const auto counted = [&](qint64 workerOwner, qint64 documentOwner, qint64 both, qint64 conflicting) {
            json::object answer = reconciliation(2, 50, nullptr, top);
            answer["counts"] = json::object{{"missing_worker_owner", workerOwner}, {"missing_document_owner", documentOwner},
                                            {"missing_both", both}, {"conflicting_owner", conflicting}};
            return text(answer);
        };
        // Three times the largest integer plus 2 wraps round to the largest integer again. A check
        // has to notice the overflow and not just compare the final sum.
        QTest::newRow("counts that wrap past the largest integer") << counted(top, top, top, 2) << qint64(0) << false << false;
        // The counterpart that must pass: (top - 3) + 1 + 0 + 2 is exactly top, with no overflow,
        // and the count of 2 covers both listed items.
        QTest::newRow("counts that add up to the largest integer") << counted(top - 3, 1, 0, 2) << qint64(0) << true << true;
        QTest::newRow("branch id as text") << text(reconciliation(1, 50)).replace("\"worker_branch_id\":2", "\"worker_branch_id\":\"2\"")
                                           << qint64(0) << false << false;
    }

    void reconciliationPage()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, before);
        QFETCH(bool, filtered);
        QFETCH(bool, valid);
        ManagementFixture f(admin());
        f.backend.on("GET", f.workers(QStringLiteral("/identity-reconciliation")),
                     Response::rawJson(QString(R"({"ok":true,"data":%1})").arg(answer).toUtf8()));
        // Zero is turned into "no mark" here. A real zero would be refused before sending, as
        // reconciliationRights shows.
        const std::optional<qint64> beforeId = before ? std::optional<qint64>(before) : std::nullopt;
        const std::optional<WorkerIdentityClassification> kind =
            filtered ? std::optional(WorkerIdentityClassification::conflictingOwner) : std::nullopt;
        const QString outcome = outcomeOf(f.api->workerIdentityReconciliation(f.session, beforeId, std::nullopt, kind));
        // Whichever rule fails, the message is the same, so the row name is what tells the cases
        // apart.
        QCOMPARE(outcome, valid ? QStringLiteral("<ok>") : QStringLiteral("Dữ liệu đối soát từ ERP không hợp lệ."));
        const RecordedRequest sent = f.backend.requests().constLast();
        // The query is checked for refused answers too. A parameter that was not sent must read as
        // empty, so no blank filter or mark of 0 may slip in.
        QCOMPARE(sent.queryValue(QStringLiteral("classification")), filtered ? QStringLiteral("conflicting_owner") : QString());
        QCOMPARE(sent.queryValue(QStringLiteral("before_id")), before ? QString::number(before) : QString());
    }

    void reconciliationRights()
    {
        ManagementFixture director;
        QCOMPARE(waitForTask(director.api->workerIdentityReconciliationEnabled(director.session)), false);
        QCOMPARE(outcomeOf(director.api->workerIdentityReconciliation(director.session, std::nullopt, std::nullopt, std::nullopt)),
                 QStringLiteral("Bạn không có quyền đối soát chi nhánh lao động."));
        // Both calls of the director are settled locally: neither the question about the right nor
        // the refused page reaches the backend.
        QCOMPARE(director.backend.requestCount(), 0);

        ManagementFixture f(admin());
        QCOMPARE(outcomeOf(f.api->workerIdentityReconciliation(f.session, 0, std::nullopt, std::nullopt)),
                 QStringLiteral("Mốc phân trang đối soát không hợp lệ."));
        QCOMPARE(f.backend.requestCount(), 0);
        const QString root = QStringLiteral("/api/erp-mobile/v1/management");
        // The capability is the number 1 in the first answer and true in the second. Only the
        // boolean switches the feature on.
        f.backend.queue("GET", root, Response::json(f.envelope({{"capabilities", json::object{{"worker_identity_reconciliation", 1}}}})));
        f.backend.queue("GET", root, Response::json(f.envelope({{"capabilities", json::object{{"worker_identity_reconciliation", true}}}})));
        QCOMPARE(waitForTask(f.api->workerIdentityReconciliationEnabled(f.session)), false);
        QCOMPARE(waitForTask(f.api->workerIdentityReconciliationEnabled(f.session)), true);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ManagementWorkerWritesTest)
#include "management_worker_writes_test.moc"
