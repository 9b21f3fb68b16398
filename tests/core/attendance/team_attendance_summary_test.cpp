/*
 * Checks that a team attendance report is accepted only if it fits the query it answers, and that
 * a refusal by the server comes out as no report at all. The table pairs a report, often with one
 * key altered, with the filters asked for, and hands both to validateTeamSummary, which throws
 * ApiFailure on a mismatch. The last test goes through teamSummaryProvider and the fake backend,
 * and also checks the date parameter that is sent.
 */
#include "core/attendance/team_attendance_summary.h"

#include "core/management/management_fixture.h"
#include "core/providers/graph_fixture.h"

#include <QtTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString summaryPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-summary");
const QString refused = QStringLiteral("ERP trả về báo cáo chấm công không đúng bộ lọc.");

// Good as it stands for an admin with no filter or with 5 March: both items belong to listed
// branches. The refused rows either alter one key or ask for something else.
json::object dayReport()
{
    return json::parse(R"({"today":"2026-03-05","date":"2026-03-05",
        "branches":[{"id":3,"name":"Hà Nội"},{"id":4,"name":"Đà Nẵng"}],
        "counts":{"employees":2,"arrived":2,"departed":1,"needs_review":1},
        "items":[{"employee_id":41,"branch_id":3,"display_name":"Bình"},{"employee_id":42,"branch_id":4}],
        "monthly_available":true})").as_object();
}

// Lists a single branch, so it also passes for a director, and its one day lies within the
// reported month.
json::object monthReport()
{
    return json::parse(R"({"today":"2026-03-05","month":"2026-02",
        "branches":[{"id":3,"name":"Hà Nội"}],
        "counts":{"employee_days":20,"arrived":20,"departed":19,"needs_review":1},
        "days":[{"date":"2026-02-02","counts":{"employee_days":2}}]})").as_object();
}

// What one row feeds in. An empty optional means that this filter is not asked for.
struct Case {
    QByteArray report;
    bool director = false;
    std::optional<qint64> branch;
    std::optional<QDate> date;
    std::optional<QDate> month;
};

} // namespace

// Lets QTest keep a Case in a table column. The macro has to stand at global scope, after the type
// is complete.
Q_DECLARE_METATYPE(Case)

class TeamAttendanceSummaryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validation_data();
    void validation();
    void refusalsAreUnavailable();
};

void TeamAttendanceSummaryTest::validation_data()
{
    QTest::addColumn<Case>("c");
    QTest::addColumn<bool>("accepted");

    const auto serialized = [](const json::object &o) { return QByteArray::fromStdString(json::serialize(o)); };
    // Takes the object by value, so day and month stay intact for the rows that follow.
    const auto changed = [](json::object o, const char *key, json::value value) {
        o[key] = std::move(value);
        return o;
    };
    const json::object day = dayReport();
    const json::object month = monthReport();
    QTest::newRow("today's day") << Case{serialized(day)} << true;
    QTest::newRow("the asked day") << Case{serialized(day), false, std::nullopt, QDate(2026, 3, 5)} << true;
    QTest::newRow("another day than asked") << Case{serialized(day), false, std::nullopt, QDate(2026, 3, 4)} << false;
    // The very report that passes for an admin in the first row; a director may not get two
    // branches.
    QTest::newRow("a director's two branches") << Case{serialized(day), true} << false;
    QTest::newRow("a repeated branch")
        << Case{serialized(changed(day, "branches", json::parse(R"([{"id":3,"name":"A"},{"id":3,"name":"B"}])")))} << false;
    QTest::newRow("no branches") << Case{serialized(changed(day, "branches", json::array()))} << false;
    // With branch 3 asked for, each item must be in branch 3, but the branches list may still name
    // branch 4.
    QTest::newRow("branch filter listed") << Case{serialized(changed(day, "items", json::parse(R"([{"employee_id":41,"branch_id":3}])"))), false, 3} << true;
    // Employee 42 is in branch 4, outside the filter, and that one item refuses the whole report.
    QTest::newRow("item outside the filter") << Case{serialized(day), false, 3} << false;
    QTest::newRow("filter not among the branches") << Case{serialized(day), false, 9} << false;
    QTest::newRow("item of an unlisted branch")
        << Case{serialized(changed(day, "items", json::parse(R"([{"employee_id":41,"branch_id":7}])")))} << false;
    QTest::newRow("employee id as text")
        << Case{serialized(changed(day, "items", json::parse(R"([{"employee_id":"41","branch_id":3}])")))} << false;
    QTest::newRow("counts not a map") << Case{serialized(changed(day, "counts", json::array()))} << false;
    // A month is asked for by its first day: 1 February 2026 matches "2026-02".
    QTest::newRow("the asked month") << Case{serialized(month), true, std::nullopt, std::nullopt, QDate(2026, 2, 1)} << true;
    QTest::newRow("another month") << Case{serialized(month), true, std::nullopt, std::nullopt, QDate(2026, 1, 1)} << false;
    // 1 March is the first day past the asked month, while the report's own month still matches.
    QTest::newRow("a day of another month")
        << Case{serialized(changed(month, "days", json::parse(R"([{"date":"2026-03-01","counts":{}}])"))), true,
                std::nullopt, std::nullopt, QDate(2026, 2, 1)}
        << false;
}

void TeamAttendanceSummaryTest::validation()
{
    QFETCH(Case, c);
    QFETCH(bool, accepted);
    ManagementUser user;
    // A director is the ManagementUser as constructed; only the admin needs its role set.
    if (!c.director) {
        user.role = QStringLiteral("admin");
        user.roleCode = QStringLiteral("admin");
    }
    const TeamSummaryQuery query{c.branch, std::nullopt, c.date, c.month, managementSession(user), std::nullopt};
    // Stays empty when nothing is thrown. Comparing the text and not just the fact of a failure
    // means that a refusal with another message fails the row.
    QString outcome;
    try {
        validateTeamSummary(json::parse(c.report.toStdString()).as_object(), query);
    } catch (const ApiFailure &failure) {
        outcome = failure.message();
    }
    QCOMPARE(outcome, accepted ? QString() : refused);
}

// A 403 must not surface as an error of the provider: it delivers data, and that data is empty.
void TeamAttendanceSummaryTest::refusalsAreUnavailable()
{
    GraphFixture g({}, BackendProfile::company, TestErp::onTestOrigin);
    g.connectivity->set(true);
    g.answerCapabilities({});
    const AuthSessionPtr admin = g.signIn(TestUser{.id = QStringLiteral("1"), .role = QStringLiteral("admin"),
                                                   .roleCode = QStringLiteral("admin")});
    g.backend.on("GET", summaryPath, Response::json(json::object{{"ok", false}, {"message", "Không có quyền."}}, 403));
    const TeamSummaryQuery query{std::nullopt, std::nullopt, QDate(2026, 3, 5), std::nullopt, admin, std::nullopt};
    QVERIFY(!waitForData(*g.container, teamSummaryProvider(query)));
    QCOMPARE(g.backend.requests().last().queryValue(QStringLiteral("date")), QStringLiteral("2026-03-05"));
    // Takes the place of the 403 on the same path. The next query has no date, so it differs from
    // the first and is read on its own.
    g.backend.on("GET", summaryPath, Response::json(json::object{{"ok", true}, {"data", dayReport()}}));
    const TeamSummaryQuery today{std::nullopt, std::nullopt, std::nullopt, std::nullopt, admin, std::nullopt};
    const auto report = waitForData(*g.container, teamSummaryProvider(today));
    QVERIFY(report);
    // Today's report is asked for without naming a day, so the date parameter is empty.
    QCOMPARE(g.backend.requests().last().queryValue(QStringLiteral("date")), QString());
}

QTEST_GUILESS_MAIN(TeamAttendanceSummaryTest)
#include "team_attendance_summary_test.moc"
