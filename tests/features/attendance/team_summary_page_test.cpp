// The staff attendance report in real QML, offscreen, over the provider graph and the fake
// backend: the tile opens the report, the month view lists its days and a day opens its report;
// a change of branch locks an open report.

#include "core/attendance/attendance_evidence_photo.h"
#include "core/management/management_branch_selection.h"
#include "features/attendance/attendance_page_fixture.h"
#include "features/attendance/supervision/team_summary_state.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Checks the team attendance report end to end, from a click on its tile to the rows in the list
// model. A canned handler answers each summary request in month or day form, depending on the
// query, and the page fixture registers that handler and signs in a director before the test loads
// the QML. The tests then fetch the page's state object and pump events until its body reaches the
// expected value. Only after that wait do they compare rows, labels and the query of the last
// recorded request.
const QString summaryPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-summary");

// A non-empty month wins over any date and gives the list of days; without it the answer is one
// day's list of employees. The branch header is echoed as a number only when the request carried
// it.
Response report(const RecordedRequest &r)
{
    const QString month = r.queryValue(QStringLiteral("month"));
    const QString date = r.queryValue(QStringLiteral("date"));
    json::object data = json::parse(R"({"today":"2026-03-05","branches":[{"id":3,"name":"Hà Nội"}],
        "counts":{"employees":1,"arrived":1,"departed":0,"needs_review":1}})").as_object();
    if (!month.isEmpty()) {
        data["month"] = month.toStdString();
        data["days"] = json::parse(R"([{"date":"2026-03-02","counts":{"employee_days":1,"arrived":1}}])");
    } else {
        // The requested day is echoed, so date=2026-03-02 comes back as 2026-03-02; without a date
        // the answer falls back to the same day as "today".
        data["date"] = (date.isEmpty() ? QStringLiteral("2026-03-05") : date).toStdString();
        // The check-in has no matching check-out and only a "checkin" preview, which is why the
        // test expects a dash for the departure and no check-out photo. 01:02 UTC is shown as
        // 08:02, seven hours ahead.
        data["items"] = json::parse(R"([{"employee_id":41,"branch_id":3,"display_name":"Trần Thị Bình",
            "check_in_at":"2026-03-05T01:02:00Z","needs_review":true,"preview_photos":["checkin"]}])");
        data["monthly_available"] = true;
    }
    json::object body{{"ok", true}, {"data", data}};
    const QByteArray branch = r.header("X-ZOZ-Management-Branch");
    if (!branch.isEmpty())
        body["management_branch_id"] = branch.toLongLong();
    return Response::json(body);
}

struct Page : AttendancePage {
    AuthSessionPtr session;

    Page() : AttendancePage("TeamSummaryEntry { container: parent.container; width: 600 }")
    {
        g.backend.on("GET", summaryPath, report);
        session = signInDirector();
    }
    // Null while the page is not shown, so tests verify the pointer before using it.
    TeamSummaryState *state()
    {
        QObject *page = shown(QStringLiteral("teamSummaryPage"));
        return page ? page->property("pageState").value<TeamSummaryState *>() : nullptr;
    }
};

} // namespace

class TeamSummaryPageTest : public QObject {
    Q_OBJECT

private slots:
    void dayAndMonth()
    {
        Page p;
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("teamSummaryOpen")));
        TeamSummaryState *state = p.state();
        QVERIFY(state);
        QVERIFY(pumpUntil([&] { return state->body() == TeamSummaryState::Body::Report; }));
        QCOMPARE(state->rows()->rowCount(), 1);
        const QModelIndex row = state->rows()->index(0);
        QCOMPARE(row.data(TeamSummaryModel::SubtitleRole).toString(), QStringLiteral("Đến 08:02 · Về —\nCần kiểm tra"));
        QVERIFY(row.data(TeamSummaryModel::CheckInPhotoRole).canConvert<AttendancePhotoRef>());
        QVERIFY(!row.data(TeamSummaryModel::CheckOutPhotoRole).isValid());
        // A director's report is fixed to the branch of the tile's report.
        QCOMPARE(p.g.backend.requestsTo(summaryPath).last().queryValue(QStringLiteral("branch_id")), QStringLiteral("3"));
        QCOMPARE(state->dateLabel(), QStringLiteral("05/03/2026"));

        QVERIFY(p.click(QStringLiteral("teamSummaryModeMonth")));
        // The body was already Report before the click, so waiting on it alone could end before
        // the month has loaded; monthView() has to hold as well.
        QVERIFY(pumpUntil([&] { return state->monthView() && state->body() == TeamSummaryState::Body::Report; }));
        QCOMPARE(state->monthLabel(), QStringLiteral("Tháng 03/2026"));
        // The month shown, 2026-03, contains the server's today, 2026-03-05, so there is no later
        // month to move to.
        QVERIFY(!state->canNextMonth());
        QCOMPARE(p.g.backend.requestsTo(summaryPath).last().queryValue(QStringLiteral("month")), QStringLiteral("2026-03"));
        QCOMPARE(state->rows()->index(0).data(TeamSummaryModel::TitleRole).toString(), QStringLiteral("02/03/2026"));
        // What a row opens depends on the view: here row 0 is the day 02/03/2026 and leads back to
        // the day view, while the same call further down opens an employee's detail page.
        state->openRow(0);
        QVERIFY(pumpUntil([&] { return !state->monthView() && state->body() == TeamSummaryState::Body::Report; }));
        QCOMPARE(p.g.backend.requestsTo(summaryPath).last().queryValue(QStringLiteral("date")), QStringLiteral("2026-03-02"));
        // The employee's day opens with its branch and the report's today as the latest day.
        state->openRow(0);
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 2; }));
        QVERIFY(p.shown(QStringLiteral("smartAttendanceDetail")));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    void changeOfBranchLocksTheReport()
    {
        Page p;
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("teamSummaryOpen")));
        TeamSummaryState *state = p.state();
        QVERIFY(state);
        QVERIFY(pumpUntil([&] { return state->body() == TeamSummaryState::Body::Report; }));
        // Branch 5 differs from branch 3 of the loaded report, so the open report no longer
        // matches the selection and its rows must be dropped.
        p.g.container->read(managementBranchSelectionProvider.notifier())
            ->select(p.session, ManagementBranchChoice{5, QStringLiteral("Chi nhánh 5"), false});
        QVERIFY(pumpUntil([&] { return state->body() == TeamSummaryState::Body::BranchChanged; }));
        QCOMPARE(state->rows()->rowCount(), 0);
    }
};

QTEST_MAIN(TeamSummaryPageTest)
#include "team_summary_page_test.moc"
