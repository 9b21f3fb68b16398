// A worker record's sections over the fake server's sample data: the history pages on their
// cursors, every rule an answer may break (each refusing the load, or the one page, whole), the
// attendance months with their bounds and their drop in the background or offline, the rows'
// texts, and the change request that reloads the changes section.

#include "features/management/workers/worker_section_rows.h"
#include "features/management/workers/worker_section_state.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"
#include "shared/widgets/panels/panels.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

using Body = ManagementWorkerSectionState::Body;

// Opens one section of a worker's record at a time against the fake server and checks what the
// state makes of each answer. Section fixes the clock and signs in; open() builds the state for a
// section key and waits; more(), titles() and reads() then page on, read the rows and look up the
// requests sent. loads() counts the loads begun, which lets tests tell a reload from a state that
// merely looks the same. The functions that turn JSON into row texts are called directly, without
// a server.
struct Section {
    ManagementDemo d;
    std::unique_ptr<ManagementWorkerSectionState> state;

    // Moves the demo's clock by the difference to 03:00 UTC of the wanted day, an hour at which
    // UTC and UTC+7 agree on the date. Without a date the clock stays as it was. The sign-in is
    // not checked here: open() returns false when there is no session.
    explicit Section(const QDate &today = {})
    {
        if (today.isValid())
            d.clock->stepWall(std::chrono::milliseconds(d.clock->now().msecsTo(QDateTime(today, QTime(3, 0), Qt::UTC))));
        d.signIn(QStringLiteral("quantri"));
    }
    ~Section()
    {
        state.reset();
        pumpEvents();
    }
    // Builds a new state on each call, with the key, worker and detail flag set before
    // componentComplete() starts the load. True means settled, not successful, so a refused answer
    // returns true as well.
    bool open(const QString &key, bool detail = false, qint64 worker = 701)
    {
        if (!d.session)
            return false;
        state = std::make_unique<ManagementWorkerSectionState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setWorkerId(worker);
        state->setSection(key);
        state->setDetail(detail);
        state->componentComplete();
        return settle();
    }
    // A further page loads while the body stays Content, so the body alone would end the wait at
    // once; loadingMore() covers that case.
    bool settle() { return pumpUntil([this] { return state->body() != Body::Loading && !state->loadingMore(); }); }
    QString message() const { return state->error().value<widgets::PanelError>().message; }
    QStringList titles() const
    {
        QStringList titles;
        for (const QVariant &row : state->rows())
            titles << row.toMap().value(QStringLiteral("title")).toString();
        return titles;
    }
    bool more()
    {
        state->loadMore();
        return settle();
    }
    // Tied to worker 701, the default of open(); the path is what follows the worker's id.
    QList<RecordedRequest> reads(const QString &path) const
    {
        return d.server->backend().requestsTo(QStringLiteral("/api/erp-mobile/v1/workers/701") + path, "GET");
    }
};

} // namespace

class WorkerSectionDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    // Nine rows come in three pages of three. The button text is empty after the last page, as
    // there is no cursor left to follow.
    void historyPagesToTheLastOne()
    {
        Section t;
        QVERIFY(t.open(QStringLiteral("employment")));
        QCOMPARE(t.state->body(), Body::Content);
        QCOMPARE(t.state->title(), QStringLiteral("Lịch sử làm việc"));
        QCOMPARE(t.state->rows().size(), 3);
        QCOMPARE(t.titles().first(), QStringLiteral("Công ty TNHH Điện tử Sao Mai · Dây chuyền 9"));
        QCOMPARE(t.state->rows().first().toMap().value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("01/12/2025 · Đang làm · Trần Thị Mai · Lê Văn Hùng"));
        QCOMPARE(t.state->moreText(), QStringLiteral("Tải thêm"));
        QVERIFY(t.more());
        QVERIFY(t.more());
        QCOMPARE(t.state->rows().size(), 9);
        QCOMPARE(t.state->moreText(), QString());
        const QList<RecordedRequest> pages = t.reads(QStringLiteral("/360/employment"));
        QCOMPARE(pages.size(), 3);
        // The second request carries the cursor that the first page returned.
        QCOMPARE(pages.at(1).queryValue(QStringLiteral("cursor")), QStringLiteral("2025-10-01~7"));

        // A reload starts from the first page again.
        t.state->reload();
        QVERIFY(t.settle());
        QCOMPARE(t.state->rows().size(), 3);
        QCOMPARE(t.state->moreText(), QStringLiteral("Tải thêm"));
    }

    // The laterPage column says which answer is spoiled: the first one, which refuses the load, or
    // the second page, which must leave the first alone. A reused cursor and a repeated row need
    // an earlier page to be compared with, so they can only be tested there.
    void anAnswerBreakingOneRuleIsRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("laterPage");
        QTest::addColumn<QString>("message");
        QTest::newRow("another section echoed") << "profile" << true << "section" << false << "ERP trả về mục hồ sơ khác với yêu cầu.";
        QTest::newRow("a cursor of 39 characters") << "employment" << false << "cursor-long" << false
                                                   << "ERP trả về con trỏ lịch sử không hợp lệ.";
        QTest::newRow("a page with a cursor and no rows") << "employment" << false << "empty-page" << false
                                                          << "ERP trả về trang lịch sử trống có con trỏ.";
        QTest::newRow("a reused cursor") << "employment" << false << "cursor-reused" << true << "ERP trả về con trỏ lịch sử bị lặp.";
        QTest::newRow("a row repeated across pages") << "contracts" << false << "row-repeat" << true
                                                     << "ERP trả về bản ghi lịch sử sai hoặc bị trùng.";
        QTest::newRow("another period") << "attendance" << false << "period" << false << "ERP trả về kỳ chấm công khác với yêu cầu.";
        // The day has the right year and month in its text but does not exist, so comparing the
        // start of the string would not catch it.
        QTest::newRow("2025-02-30") << "attendance" << false << "day" << false << "ERP trả về ngày công không thuộc kỳ đã chọn.";
    }

    void anAnswerBreakingOneRuleIsRefused()
    {
        QFETCH(QString, section);
        QFETCH(bool, detail);
        QFETCH(QString, rule);
        QFETCH(bool, laterPage);
        QFETCH(QString, message);
        // February 2025 becomes the month that attendance opens on, the one the spoiled day claims
        // to belong to.
        Section t(QDate(2025, 2, 10));
        const QByteArray name = rule.toLatin1();
        if (!laterPage) {
            // Armed before open(), so that the very first answer is the spoiled one.
            t.d.breakNext(name.constData());
            QVERIFY(t.open(section, detail));
            QCOMPARE(t.state->body(), Body::Failed);
            // Not locked, because a malformed answer may be sound next time; a record the user may
            // not see is locked instead.
            QVERIFY(!t.state->locked());
            QCOMPARE(t.message(), message);
            // Refused whole: nothing of it is shown; the retry loads a sound answer.
            QVERIFY(t.state->rows().isEmpty());
            t.state->reload();
            QVERIFY(t.settle());
            QCOMPARE(t.state->body(), Body::Content);
            QVERIFY(!t.state->rows().isEmpty());
            return;
        }
        QVERIFY(t.open(section, detail));
        const QStringList first = t.titles();
        QCOMPARE(first.size(), 3);
        // Armed only now, after the first page has arrived whole, so the fault hits the second.
        t.d.breakNext(name.constData());
        QVERIFY(t.more());
        // The rows shown stay; the same cursor can be tried again.
        QCOMPARE(t.state->body(), Body::Content);
        QCOMPARE(t.titles(), first);
        QCOMPARE(t.state->moreText(), QStringLiteral("Thử tải lại"));
        QVERIFY(t.more());
        // Three rows from the first page and three from the retry; none of the refused page
        // slipped in.
        QCOMPARE(t.state->rows().size(), 6);
        QCOMPARE(t.state->moreText(), QStringLiteral("Tải thêm"));
        const QList<RecordedRequest> pages = t.reads(QStringLiteral("/360/") + section);
        // First page, refused page, retry. The last two ask with the same cursor, so a refused
        // answer does not move the list on.
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages.at(1).queryValue(QStringLiteral("cursor")), pages.at(2).queryValue(QStringLiteral("cursor")));
    }

    void attendanceDaysMustBeRealDaysOfTheMonth_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a day of the month") << "2025-03-05" << true;
        QTest::newRow("no such day") << "2025-02-30" << false;
        QTest::newRow("month not padded") << "2025-3-05" << false;
        QTest::newRow("a time part") << "2025-03-05T08:00:00" << false;
        QTest::newRow("another month") << "2025-04-01" << false;
        QTest::newRow("none") << "" << false;
    }

    // Calls the check directly with an answer for March 2025 in which only work_date varies. The
    // year is text and the month a number, and the accepted row shows that both forms are read. A
    // refusal is an ApiFailure thrown; other exceptions are not caught and would fail the test.
    void attendanceDaysMustBeRealDaysOfTheMonth()
    {
        QFETCH(QString, day);
        QFETCH(bool, accepted);
        const json::object answer{{"year", "2025"}, {"month", 3}, {"rows", json::array{json::object{{"work_date", day.toStdString()}}}}};
        bool passed = true;
        try {
            ManagementWorkerSectionState::checkAttendance(answer, QDate(2025, 3, 1));
        } catch (const ApiFailure &) {
            passed = false;
        }
        QCOMPARE(passed, accepted);
    }

    void attendanceMonthsAndTheirBounds()
    {
        Section t(QDate(2025, 1, 20));
        QVERIFY(t.open(QStringLiteral("attendance")));
        QCOMPARE(t.state->body(), Body::Content);
        QCOMPARE(t.state->monthText(), QStringLiteral("Tháng 1/2025"));
        const QVariantList tiles = t.state->tiles();
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles.first().toMap().value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("2 ngày đi muộn · 1 ngày nghỉ\n1 ngày đã điều chỉnh"));
        QVERIFY(!t.state->rows().isEmpty());
        t.state->previousMonth();
        QVERIFY(t.settle());
        // Going back from January must change the year as well, both in the heading and in the
        // request.
        QCOMPARE(t.state->monthText(), QStringLiteral("Tháng 12/2024"));
        const RecordedRequest last = t.reads(QStringLiteral("/attendance")).last();
        QCOMPARE(last.queryValue(QStringLiteral("year")), QStringLiteral("2024"));
        QCOMPARE(last.queryValue(QStringLiteral("month")), QStringLiteral("12"));

        // January 2020 is the first month on offer and December 2100 the last.
        Section earliest(QDate(2020, 1, 5));
        QVERIFY(earliest.open(QStringLiteral("attendance")));
        QVERIFY(!earliest.state->previousMonthEnabled());
        const int loads = earliest.state->loads();
        // Called although the button is off: the method has to refuse by itself, and the unchanged
        // load count shows that it sent nothing.
        earliest.state->previousMonth();
        pumpEvents();
        QCOMPARE(earliest.state->loads(), loads);
        QCOMPARE(earliest.state->monthText(), QStringLiteral("Tháng 1/2020"));

        Section latest(QDate(2100, 12, 5));
        QVERIFY(latest.open(QStringLiteral("attendance")));
        QVERIFY(!latest.state->nextMonthEnabled());
        QVERIFY(latest.state->previousMonthEnabled());
    }

    void attendanceIsDroppedInTheBackgroundAndOffline()
    {
        Section t;
        QVERIFY(t.open(QStringLiteral("attendance")));
        QVERIFY(!t.state->rows().isEmpty());
        int loads = t.state->loads();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::paused);
        // Compared with no event loop in between: the rows must be gone by the time report()
        // returns, not at some later turn.
        QCOMPARE(t.state->body(), Body::Hidden);
        QVERIFY(t.state->answer()->empty());
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        // Coming back starts a new load. Waiting for the count to rise first keeps settle() from
        // returning on the Hidden body.
        QVERIFY(pumpUntil([&] { return t.state->loads() > loads; }));
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), Body::Content);
        QVERIFY(!t.state->rows().isEmpty());

        loads = t.state->loads();
        t.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::Offline; }));
        QVERIFY(t.state->answer()->empty());
        // Changing the month offline must not start a load, so the count stays where it was.
        t.state->nextMonth();
        pumpEvents();
        QCOMPARE(t.state->loads(), loads);
        t.d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return t.state->loads() > loads; }));
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), Body::Content);

        // Other sections stay as they are offline.
        Section other;
        QVERIFY(other.open(QStringLiteral("information")));
        other.d.g.connectivity->set(false);
        pumpEvents();
        QCOMPARE(other.state->body(), Body::Content);
        // The information already loaded remains readable, but the state marks itself restricted
        // while there is no connection.
        QVERIFY(other.state->restricted());
    }

    void aMovedRevisionReloadsAndARefusalLocks()
    {
        Section t;
        QVERIFY(t.open(QStringLiteral("timeline"), true));
        QCOMPARE(t.titles(), (QStringList{QStringLiteral("03/11/2025 · 04/11/2025"), QStringLiteral("15/08/2025")}));
        const int loads = t.state->loads();
        // The load count has to rise before settle() is of use, since the old content is still
        // shown when the call returns.
        t.d.invalidateAccess();
        QVERIFY(pumpUntil([&] { return t.state->loads() > loads; }));
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), Body::Content);

        // The director sees no worker of the other branch.
        Section director;
        // Replaces the administrator whom the constructor signed in; open() then picks up the new
        // session.
        director.d.signIn(QStringLiteral("giamdoc"));
        QVERIFY(director.open(QStringLiteral("information"), false, 703));
        QCOMPARE(director.state->body(), Body::Failed);
        QVERIFY(director.state->locked());
    }

    // Pure text rules, one JSON row each. Parts with no value drop out together with their " · "
    // separator, so a row with a single part shows no stray dot.
    void rowTexts_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("employment, a company and a status") << "employment" << R"({"company_name":"Sao Mai","status":"Đang làm"})"
                                                            << "Sao Mai" << "Đang làm";
        QTest::newRow("attendance without times") << "attendance" << R"({"work_date":"2025-03-05","note":"Nghỉ phép"})"
                                                  << "05/03/2025" << "Nghỉ phép";
        // An empty check_out counts as no check-out, and with no work_date the title stays empty.
        QTest::newRow("attendance with a check-in") << "attendance" << R"({"check_in":"07:58","check_out":""})" << "" << "Vào 07:58";
        // The kind is recognised in spite of the blanks around it, and its raw value does not
        // appear in the title.
        QTest::newRow("a lead with blanks") << "recruitment" << R"({"kind":" lead ","source":"Zalo"})" << "Zalo" << "";
        QTest::newRow("a candidate without a company") << "recruitment" << R"({"job_title":"Thợ hàn","company_applied":"Tân Tiến"})"
                                                       << "Thợ hàn · Tân Tiến" << "";
        // "0.00" is a number equal to zero, so no adjustment is mentioned; the row with "-50000"
        // shows that a negative one is, sign included.
        QTest::newRow("income without adjustment") << "income" << R"({"worker_amount":"100","currency":"VND","adjustment_amount":"0.00"})"
                                                   << "" << "100 VND";
        QTest::newRow("income, text for adjustment") << "salary" << R"({"adjustment_amount":"abc"})" << "" << "";
        QTest::newRow("income, a negative adjustment") << "income" << R"({"adjustment_amount":"-50000","currency":"VND"})" << ""
                                                       << "Điều chỉnh -50000 VND";
        // "0000-00-00" is treated as no date rather than printed.
        QTest::newRow("a change with the zero date") << "changes" << R"({"label":"Đổi CCCD","requested_start_date":"0000-00-00"})"
                                                     << "Đổi CCCD" << "";
        QTest::newRow("a row of no known shape") << "information" << R"({"other":1})" << "" << "";
    }

    void rowTexts()
    {
        QFETCH(QString, section);
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const WorkerRowSummary summary = workerRowSummary(section, json::parse(row.toStdString()).as_object());
        QCOMPARE(summary.title, title);
        QCOMPARE(summary.subtitle, subtitle);
    }

    void policiesAndTiles()
    {
        // The 3 among the rates and the "x" among the policies are not objects. They are skipped,
        // which leaves one card with one rate instead of refusing the whole list.
        const json::value policies = json::parse(
            R"([{"title":"Ca đêm","rates":[{"label":"Ca đêm","amount":"20000","unit_label":"đ/giờ"},3]},"x"])");
        const QList<WorkerRowSummary> cards = workerIncomePolicies(&policies);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first().subtitle, QStringLiteral("Ca đêm: 20000 đ/giờ"));
        // The text "false" is not the boolean false, so no connection tile appears, and empty
        // metrics give no tile either.
        QCOMPARE(workerAttendanceSummary(json::parse(R"({"metrics":{},"connection":{"configured":"false"}})").as_object()).size(), 0);
        const QList<WorkerSectionTile> tiles =
            workerAttendanceSummary(json::parse(R"({"metrics":{"total_workdays":"22"},"connection":{"configured":false}})").as_object());
        // With a real false the second tile appears. The first needs just total_workdays: the late
        // and absent counts, not given, are shown as 0.
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles.at(0).title, QStringLiteral("22 ngày công"));
        QCOMPARE(tiles.at(0).subtitle, QStringLiteral("0 ngày đi muộn · 0 ngày nghỉ"));
        QCOMPARE(tiles.at(1).subtitle, QStringLiteral("Kiểm tra ID chấm công của lao động trong ERP."));
    }

    // The reload hangs on the value the request page is closed with: popRoute() without one leaves
    // the load count alone, popRoute(true) makes it rise and shows the message. Both ways are
    // tried on the same state, so a first request given up does not block a second.
    void aSubmittedChangeRequestReloadsTheChanges()
    {
        Section t;
        QVERIFY(t.open(QStringLiteral("changes"), true));
        QVERIFY(t.state->requestShown());
        QVERIFY(t.state->rows().isEmpty());
        const int loads = t.state->loads();
        t.state->requestChange();
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        QCOMPARE(t.d.navigator.entry(0).value(QStringLiteral("name")).toString(), QStringLiteral("management/worker-change-request"));
        // Closed without a request: nothing changes.
        t.d.navigator.popRoute();
        // Lets the closed route's result arrive; otherwise the unchanged count would prove
        // nothing.
        pumpEvents();
        QCOMPARE(t.state->loads(), loads);
        t.state->requestChange();
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        t.d.navigator.popRoute(true);
        QVERIFY(pumpUntil([&] { return t.state->loads() > loads; }));
        QVERIFY(t.settle());
        QCOMPARE(t.d.snackBars.text(), QStringLiteral("Yêu cầu đã được gửi duyệt."));
    }
};

QTEST_MAIN(WorkerSectionDemoServerTest)
#include "worker_section_demo_server_test.moc"
