// Branch KPI targets against the fake backend: the guards before sending, the plan's strict
// parse, each save confirmed by its echo, and batches of 1 to 400 distinct changes.

#include "core/management/management_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Used as the revision both in the plan and in the save answers. A save is therefore confirmed
// even though the revision did not change.
const std::string hex(64, 'e');

json::object target(qint64 id, qint64 value)
{
    return json::object{{"id", id}, {"name", "Nhân viên " + std::to_string(id)}, {"target", value}, {"revision", hex}};
}

// A valid plan: the single listed branch equals branch_id, employee 1 has target 5 and employee 2
// has target 7, and there are no customer targets. The period is fixed, so tests must ask for
// 2025-01. Tests that need a broken plan change one part of this one.
json::object plan(qint64 branch, bool batch)
{
    return json::object{{"branch_id", branch},
                        {"period", "2025-01"},
                        {"branches", json::array{json::object{{"id", branch}, {"name", "Chi nhánh"}}}},
                        {"targets", json::object{{"employee", json::array{target(1, 5), target(2, 7)}}, {"customer", json::array()}}},
                        {"supports_batch", batch}};
}

// What the server echoes for one saved target. It serves as the whole data of a single save and as
// one entry of "items" in a batch.
json::object saved(qint64 branch, qint64 id, qint64 value, const char *type = "employee")
{
    return json::object{{"branch_id", branch}, {"period", "2025-01"}, {"type", type}, {"id", id}, {"target", value}, {"revision", hex}};
}

} // namespace

// Two layers can refuse an answer here: the frame checks the envelope and its branch echo, then
// the KPI code checks the data inside. Answers are wrapped with envelope() so that they pass the
// first layer and the failure under test comes from the second. Saves start from a BranchKpiPlan,
// either loaded or parsed directly, and take their targets from it.
class ManagementKpiTest : public QObject {
    Q_OBJECT

private slots:
    void guardsBeforeSending()
    {
        // Both role and roleCode are replaced, because the fixture's default code is that of a
        // branch director and would otherwise remain.
        ManagementFixture employee(ManagementUser{.role = QStringLiteral("employee"), .roleCode = QStringLiteral("employee")});
        QCOMPARE(outcomeOf(employee.api->branchKpiTargets(employee.session, QStringLiteral("2025-01"), std::nullopt)),
                 QStringLiteral("Chưa được cấp quyền cấu hình KPI."));
        ManagementFixture f;
        f.chooseBranch(44);
        // The caller asks for 45 while 44 is chosen. A mismatch counts as a changed branch, not as
        // an invalid one.
        QCOMPARE(outcomeOf(f.api->branchKpiTargets(f.session, QStringLiteral("2025-01"), 45)),
                 QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình."));
        QCOMPARE(outcomeOf(f.api->branchKpiTargets(f.session, QStringLiteral("2025-13"), 44)),
                 QStringLiteral("Chi nhánh hoặc tháng KPI không hợp lệ."));
        QCOMPARE(employee.backend.requestCount() + f.backend.requestCount(), 0);
    }

    void planIsStrict()
    {
        ManagementFixture f;
        f.chooseBranch(44);
        json::object wrong = plan(44, true);
        // Only the extra branch 45 is wrong. The envelope still echoes 44, so the frame lets it
        // pass and the plan's own parse has to reject it.
        wrong["branches"] = json::array{json::object{{"id", 44}, {"name", "A"}}, json::object{{"id", 45}, {"name", "B"}}};
        f.backend.queue("GET", f.management(QStringLiteral("/kpi-targets")), Response::json(f.envelope(wrong)));
        QCOMPARE(outcomeOf(f.api->branchKpiTargets(f.session, QStringLiteral("2025-01"), std::nullopt)),
                 QStringLiteral("ERP trả về chỉ tiêu KPI chưa hợp lệ."));
        f.backend.queue("GET", f.management(QStringLiteral("/kpi-targets")), Response::json(f.envelope(plan(44, true))));
        const BranchKpiPlan loaded = waitForTask(f.api->branchKpiTargets(f.session, QStringLiteral("2025-01"), std::nullopt));
        QCOMPARE(loaded.employee.size(), 2);
        // The call passed no branch, so the 44 in the query comes from the current selection.
        QCOMPARE(f.backend.requests().constLast().queryValue(QStringLiteral("branch_id")), QStringLiteral("44"));
    }

    // The row over the ceiling is given a matching echo of 100001, so its failure can only come
    // from the value itself. The row answering 8 for 9 fails with a different message, that of an
    // unconfirmed save.
    void singleSave_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("answered");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("confirmed") << qint64(9) << qint64(9) << "<ok>";
        QTest::newRow("another value back") << qint64(9) << qint64(8) << "ERP chưa xác nhận chỉ tiêu vừa lưu.";
        QTest::newRow("over the ceiling") << qint64(100001) << qint64(100001) << "Chỉ tiêu KPI không hợp lệ.";
    }

    void singleSave()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, answered);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // Parsing the plan directly avoids a GET, so the PUT is the only route needed. No branch
        // is chosen in the fixture, hence envelope() adds no echo.
        const BranchKpiPlan loaded = BranchKpiPlan::parse(plan(44, false), 44, QStringLiteral("2025-01"), true);
        // The echo names employee 1, the front entry of the plan, so the target is the only field
        // that can disagree.
        f.backend.on("PUT", f.management(QStringLiteral("/kpi-targets")), Response::json(f.envelope(saved(44, 1, answered))));
        QCOMPARE(outcomeOf(f.api->saveBranchKpiTarget(f.session, loaded, loaded.employee.front(), QStringLiteral("employee"), value)),
                 outcome);
    }

    void batches()
    {
        ManagementFixture f;
        const BranchKpiPlan loaded = BranchKpiPlan::parse(plan(44, true), 44, QStringLiteral("2025-01"), true);
        const BranchKpiChange first{loaded.employee.at(0), QStringLiteral("employee"), 10};
        const BranchKpiChange second{loaded.employee.at(1), QStringLiteral("employee"), 11};
        QCOMPARE(outcomeOf(f.api->saveBranchKpiChanges(f.session, {first, first}, loaded)),
                 QStringLiteral("Chỉ tiêu KPI không hợp lệ hoặc bị lặp."));
        // The 401 entries are all the same change, yet the message is about the number, not about
        // repetition: the size is checked before duplicates.
        QCOMPARE(outcomeOf(f.api->saveBranchKpiChanges(f.session, QList<BranchKpiChange>(401, first), loaded)),
                 QStringLiteral("Chọn từ 1 đến 400 chỉ tiêu để lưu."));
        QCOMPARE(f.backend.requestCount(), 0);

        const QString path = f.management(QStringLiteral("/kpi-targets"));
        // The items come back in reverse order, 2 before 1, and the batch is still confirmed, so
        // echoes must not be matched by position.
        f.backend.queue("PUT", path, Response::json(f.envelope({{"branch_id", 44}, {"period", "2025-01"},
                                                                {"items", json::array{saved(44, 2, 11), saved(44, 1, 10)}}})));
        // Change 2 is missing here, and one unconfirmed change fails the whole batch.
        f.backend.queue("PUT", path, Response::json(f.envelope({{"branch_id", 44}, {"period", "2025-01"},
                                                                {"items", json::array{saved(44, 1, 10)}}})));
        // The two identical calls take the queued answers in order, so only the answer differs
        // between success and failure.
        QCOMPARE(outcomeOf(f.api->saveBranchKpiChanges(f.session, {first, second}, loaded)), QStringLiteral("<ok>"));
        QCOMPARE(outcomeOf(f.api->saveBranchKpiChanges(f.session, {first, second}, loaded)),
                 QStringLiteral("ERP chưa xác nhận chỉ tiêu vừa lưu."));
        // This reads the second request, the one that failed: both changes had gone out together
        // in a single PUT.
        const json::object sent = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(sent.at("changes").as_array().size(), std::size_t(2));
    }

    void rankingAndOverview()
    {
        // An admin with no branch chosen, so the calls below pass no branch and the envelopes
        // carry no echo.
        ManagementFixture f(ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        const QString path = f.management(QStringLiteral("/kpi-targets"));
        json::object row{{"id", 1}, {"name", "An"}, {"position", "Tuyển dụng"}, {"recruited", 3}, {"active", 2}, {"target", 5}};
        f.backend.queue("GET", path, Response::json(f.envelope({{"period", "2025"}, {"items", json::array{row}}})));
        QCOMPARE(waitForTask(f.api->recruitmentRanking(f.session, QStringLiteral("2025"), std::nullopt)).rows.size(), 1);
        // Only this figure changes, from 3 to 0 while active stays 2, and the row that was
        // accepted above now makes the whole ranking invalid.
        row["recruited"] = 0;
        f.backend.queue("GET", path, Response::json(f.envelope({{"period", "2025"}, {"items", json::array{row}}})));
        QCOMPARE(outcomeOf(f.api->recruitmentRanking(f.session, QStringLiteral("2025"), std::nullopt)),
                 QStringLiteral("ERP trả về xếp hạng tuyển dụng chưa hợp lệ."));
        const json::object figures{{"actual", 1}, {"target", 2}};
        // The period matches the request, but the answer names branch Q1 although the call asked
        // for none. It is refused as outside the requested scope.
        f.backend.queue("GET", path, Response::json(f.envelope({{"period", "2025-01"}, {"branch_name", "Q1"},
                                                                {"recruitment", figures}, {"customers", figures}})));
        QCOMPARE(outcomeOf(f.api->recruitmentKpiOverview(f.session, QStringLiteral("2025-01"), std::nullopt)),
                 QStringLiteral("ERP trả về KPI ngoài phạm vi yêu cầu."));
    }
};

QTEST_GUILESS_MAIN(ManagementKpiTest)
#include "management_kpi_test.moc"
