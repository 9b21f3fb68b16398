// The overview's management cards over the real provider graph and the fake backend: who sees
// today's attendance and the recruitment cards, what they show of an answer, when they hide, the
// honour board's periods and the stale press of "Xem chỉ tiêu".

#include "core/management/management_branch_selection.h"
#include "core/management/management_fixture.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "features/dashboard/cards/dashboard_attendance.h"
#include "features/dashboard/overview/dashboard_screen_state.h"
#include "features/dashboard/cards/recruitment_cards.h"
#include "features/dashboard/kpi/kpi_management_screens.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QSignalSpy>
#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString summaryPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-summary");
const QString kpiPath = ManagementFixture::management(QStringLiteral("/kpi-targets"));

// Both role and roleCode are set because a card's scope comes from the session together with the
// role_code among the capabilities, and the two have to agree.
const TestUser admin{.id = QStringLiteral("10"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};
const TestUser director{.id = QStringLiteral("9"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director")};

// A director's full set of rights, bound to branch 12, which is the branch the cards ask for as
// long as no other is selected.
json::object directorCapabilities(bool teamSummary = true)
{
    return json::object{{"role_code", "branch_director"}, {"branch_crm_read", true}, {"view_inbox", true},
                        {"view_workspace", false},        {"read_scope", "assigned"}, {"branch_crm_branch_id", 12},
                        {"smart_attendance_team_summary", teamSummary}};
}

// Malformed text throws here, so a slip in a test's JSON does not pass for an empty report.
json::object parsed(const char *text)
{
    return json::parse(text).as_object();
}

// Stands for the branch KPI targets screen, named by its month.
rt::ProviderOverride targetsScreen()
{
    // The route's name carries the month it was opened for, so a test can look up
    // "kpi-targets/2026-01" and check the navigation and its argument together.
    return rt::overrideWithValue(kpiManagementScreensProvider,
                                 KpiManagementScreens{[](rt::ContainerHandle *, const AuthSessionPtr &, const QString &month) {
                                                          return rt::Route::page(QUrl(QStringLiteral("qrc:/kpi-targets.qml")), {},
                                                                                 QStringLiteral("kpi-targets/") + month);
                                                      },
                                                      {}});
}

// One signed-in dashboard environment: the provider graph, a host with navigator and snack bars,
// and answers that read the members below. Cards made from it are children of host and also owned
// by the test's pointers, so they must be declared after the fixture and go first.
struct Cards : GraphFixture {
    Cards() : GraphFixture({targetsScreen()}, BackendProfile::company, TestErp::onTestOrigin)
    {
        connectivity->set(true);
        hostLink = rt::HostLink::attach(&host);
        hostLink->setNavigator(&navigator);
        hostLink->setSnackBars(&snackBars);
        // Both handlers read the members when a request arrives, not when they are registered, so
        // a test changes the next answer by changing attendance, kpiStatus or rankingRows.
        backend.on("GET", summaryPath, [this](const RecordedRequest &) { return Response::json(attendance); });
        backend.on("GET", kpiPath, [this](const RecordedRequest &r) { return kpiAnswer(r); });
    }

    // Capabilities are set before the sign-in so that the load it starts finds them, and they are
    // settled before the handle exists. card() uses the handle, so this has to be called first.
    void signInWith(const TestUser &user, const json::object &capabilities)
    {
        answerCapabilities(capabilities);
        session = signIn(user);
        waitForSettled(*container, mobileCapabilitiesProvider);
        handle = std::make_unique<rt::ContainerHandle>(*container);
    }

    // Builds any card state in the order QML would: parent, container, completion. The pump
    // afterwards lets its first load begin, but callers still wait for the answer.
    template <typename State>
    std::unique_ptr<State> card()
    {
        auto state = std::make_unique<State>(&host);
        state->setContainer(handle.get());
        state->componentComplete();
        pumpEvents();
        return state;
    }

    // Answers both recruitment cards, which share one path and differ by view. The period and
    // branch are echoed from the request, so an answer fits the key it was asked for. A test also
    // calls it directly to answer a held request.
    Response kpiAnswer(const RecordedRequest &r)
    {
        // The message in the failure is text the cards must not show to the user.
        if (kpiStatus != 200)
            return Response::json(json::object{{"ok", false}, {"message", "Lỗi máy chủ nội bộ"}}, kpiStatus);
        json::object data{{"period", r.queryValue(QStringLiteral("period")).toStdString()}};
        const QString branch = r.queryValue(QStringLiteral("branch_id"));
        // The branch name is sent just when a branch was asked for; the label for the whole firm
        // therefore has to come from the card.
        if (!branch.isEmpty()) {
            data["branch_id"] = branch.toLongLong();
            data["branch_name"] = "Chi nhánh Huế";
        }
        if (r.queryValue(QStringLiteral("view")) == u"summary") {
            data["recruitment"] = json::object{{"actual", 12}, {"target", 10}};
            // The zero target is the case where no share can be calculated, next to an actual
            // above its target in the line before.
            data["customers"] = json::object{{"actual", 30}, {"target", 0}};
        } else {
            data["items"] = rankingRows;
        }
        return Response::json(json::object{{"ok", true}, {"data", std::move(data)}});
    }

    // Lists periods in the order they were asked for, repeats included. The filter by view keeps
    // the KPI card's requests apart from the honour board's.
    QStringList periodsAsked(const char *view) const
    {
        QStringList out;
        for (const RecordedRequest &r : backend.requestsTo(kpiPath))
            if (r.queryValue(QStringLiteral("view")) == QLatin1String(view))
                out << r.queryValue(QStringLiteral("period"));
        return out;
    }

    // The counts are plausible on purpose, with 7 arrived of 8 employees. Raising arrived to 9 is
    // enough to make the report implausible.
    json::object attendance = parsed(R"({"ok": true, "data": {"today": "2026-01-01", "date": "2026-01-01",
        "branches": [{"id": 3, "name": "Hà Nội"}], "items": [],
        "counts": {"employees": 8, "arrived": 7, "departed": 2, "needs_review": 1}}})");
    int kpiStatus = 200;
    // One row, with numbers that differ enough to show which one lands where: 5 recruited against
    // a target of 8, and 4 of those 5 still active.
    json::array rankingRows = json::parse(R"([{"id": 4, "name": "Lê Thu Hà", "position": "Chuyên viên tuyển dụng",
        "recruited": 5, "target": 8, "active": 4}])").as_array();

    QObject host;
    rt::HostLink *hostLink = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    AuthSessionPtr session;
    std::unique_ptr<rt::ContainerHandle> handle;
};

} // namespace

class DashboardCardsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a session with capabilities and a selected branch, where 0 means no
    // selection.
    void attendanceQuery_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<qint64>("selected");
        // "none", "all" or the branch asked for.
        QTest::addColumn<QString>("expected");

        QTest::newRow("company admin") << "admin" << "admin" << "1" << QByteArray(R"({"role_code": "admin"})") << 0ll << "all";
        QTest::newRow("admin of another workspace")
            << "admin" << "admin" << "2" << QByteArray(R"({"role_code": "admin"})") << 0ll << "none";
        // The session says admin and the capabilities say manager. Such a mismatch gives no query
        // at all, not a narrower one.
        QTest::newRow("admin with another role's capabilities")
            << "admin" << "admin" << "1" << QByteArray(R"({"role_code": "manager"})") << 0ll << "none";
        // The reverse mismatch: admin among the capabilities does not lift a session whose role is
        // something else.
        QTest::newRow("regional recruitment head")
            << "manager" << "regional_recruitment_head" << "1" << QByteArray(R"({"role_code": "admin"})") << 0ll << "none";
        QTest::newRow("director, own branch")
            << "director" << "branch_director" << "1"
            << QByteArray(R"({"role_code": "branch_director", "smart_attendance_team_summary": true, "branch_crm_read": true,
                              "view_inbox": true, "view_workspace": false, "read_scope": "assigned", "branch_crm_branch_id": 12})")
            << 0ll << "12";
        // The selection wins over the director's own branch 12.
        QTest::newRow("director, selected branch")
            << "director" << "branch_director" << "1"
            << QByteArray(R"({"role_code": "branch_director", "smart_attendance_team_summary": true, "branch_crm_read": true,
                              "view_inbox": true, "view_workspace": false, "read_scope": "assigned", "branch_crm_branch_id": 12})")
            << 44ll << "44";
        // A known branch is not enough; this row still has branch id 12 and gets no query.
        QTest::newRow("director without the team summary")
            << "director" << "branch_director" << "1"
            << QByteArray(R"({"role_code": "branch_director", "branch_crm_read": true, "branch_crm_branch_id": 12})") << 0ll
            << "none";
    }

    void attendanceQuery()
    {
        QFETCH(QString, role);
        QFETCH(QString, roleCode);
        QFETCH(QString, workspace);
        QFETCH(QByteArray, capabilities);
        QFETCH(qint64, selected);
        QFETCH(QString, expected);
        const AuthSessionPtr owner = managementSession({.workspace = workspace, .role = role, .roleCode = roleCode});
        std::optional<ManagementBranchChoice> selection;
        if (selected)
            selection = ManagementBranchChoice{selected, QStringLiteral("Chi nhánh"), false};
        const auto query = dashboardAttendanceQuery(owner, MobileCapabilities::fromJson(parsed(capabilities.constData())),
                                                    selection);
        // Three outcomes are folded into one text: no query, a query without a branch, which
        // covers the whole firm, and a query for one branch.
        const QString got = !query ? QStringLiteral("none")
                                   : (query->branch ? QString::number(*query->branch) : QStringLiteral("all"));
        QCOMPARE(got, expected);
        if (query) {
            // selectedBranch records the choice alone. For the director without a selection the
            // branch is 12 while selectedBranch stays empty.
            QCOMPARE(query->selectedBranch, selected ? std::optional<qint64>(selected) : std::nullopt);
            // The card sends no date, month or cursor of its own.
            QVERIFY(!query->date && !query->month && !query->cursor);
        }
    }

    void attendanceFigures_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<bool>("director");
        // Empty: the card hides.
        QTest::addColumn<QString>("line");

        // Spliced into the rows that differ only in their branches; they open the object, and the
        // closing brace is added after it.
        const char *counts = R"("counts": {"employees": 8, "arrived": 7, "departed": 2, "needs_review": 1})";
        // Without the director flag the branches' names play no part: two are listed and the line
        // still speaks of the whole firm. The date is turned from 2026-03-05 into 05/03/2026.
        QTest::newRow("company") << QByteArray(R"({"today": "2026-03-05", "branches": [{"id": 3, "name": "A"}, {"id": 4, "name": "B"}], )")
                                        + counts + "}"
                                 << false << "Toàn công ty · 05/03/2026";
        QTest::newRow("branch name trimmed")
            << QByteArray(R"({"today": "2026-03-05", "branches": [{"id": 3, "name": "  Hà Nội "}], )") + counts + "}"
            << true << "Hà Nội · 05/03/2026";
        // A director's line is built on the branch name, so one that is empty after trimming hides
        // the card, although the counts are fine.
        QTest::newRow("blank branch name")
            << QByteArray(R"({"today": "2026-03-05", "branches": [{"id": 3, "name": "  "}], )") + counts + "}" << true << "";
        // More people arrived than are employed, 3 of 2, so the whole report is dropped instead of
        // showing the figures that might be right.
        QTest::newRow("more arrived than employees")
            << QByteArray(R"({"today": "2026-03-05", "branches": [], "counts": {"employees": 2, "arrived": 3, "departed": 0, "needs_review": 0}})")
            << false << "";
        QTest::newRow("negative count")
            << QByteArray(R"({"today": "2026-03-05", "branches": [], "counts": {"employees": 2, "arrived": 1, "departed": -1, "needs_review": 0}})")
            << false << "";
        // 2.5 is refused, not rounded to 2 or 3.
        QTest::newRow("count not an integer")
            << QByteArray(R"({"today": "2026-03-05", "branches": [], "counts": {"employees": 2.5, "arrived": 1, "departed": 0, "needs_review": 0}})")
            << false << "";
        // 1e300 has no fraction, so a check for whole numbers alone would let it through.
        // Converting it to an integer is undefined in C++, so its range has to be checked before
        // the conversion.
        QTest::newRow("huge count")
            << QByteArray(R"({"today": "2026-03-05", "branches": [], "counts": {"employees": 1e300, "arrived": 1, "departed": 0, "needs_review": 0}})")
            << false << "";
    }

    void attendanceFigures()
    {
        QFETCH(QByteArray, report);
        QFETCH(bool, director);
        QFETCH(QString, line);
        const auto figures = dashboardAttendanceFigures(parsed(report.constData()), director);
        // QCOMPARE treats a null and an empty QString as equal, so missing figures match the rows
        // whose line is empty.
        QCOMPARE(figures ? figures->line : QString(), line);
        if (figures)
            QCOMPARE(figures->chips, (QStringList{"Nhân viên 8", "Đã đến 7", "Đã về 2", "Cần kiểm tra 1"}));
    }

    void attendanceCardFollowsConnectivity()
    {
        Cards c;
        c.signInWith(admin, parsed(R"({"role_code": "admin"})"));
        auto card = c.card<DashboardAttendanceState>();
        QVERIFY(pumpUntil([&] { return card->shown(); }));
        QCOMPARE(card->line(), QStringLiteral("Toàn công ty · 01/01/2026"));
        // An admin's request names neither a branch nor a date.
        const RecordedRequest asked = c.backend.requestsTo(summaryPath).last();
        QVERIFY(asked.queryValue(QStringLiteral("branch_id")).isEmpty());
        QVERIFY(asked.queryValue(QStringLiteral("date")).isEmpty());

        // The dashboard's refresh asks again and waits.
        const int before = c.backend.requestsTo(summaryPath).size();
        waitForTask(refreshDashboardAttendanceSummary(c.handle.get(), c.session));
        QCOMPARE(c.backend.requestsTo(summaryPath).size(), before + 1);

        c.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return !card->shown() && !card->loading(); }));
        // Offline the refresh still completes, but without a request: the count stays at before +
        // 1.
        waitForTask(refreshDashboardAttendanceSummary(c.handle.get(), c.session));
        QCOMPARE(c.backend.requestsTo(summaryPath).size(), before + 1);

        // An implausible report hides the card without a word.
        c.attendance["data"].as_object()["counts"].as_object()["arrived"] = 9;
        c.connectivity->set(true);
        // The count shows that the card did ask again; without it, a card still hidden from being
        // offline would pass the check below.
        QVERIFY(pumpUntil([&] { return c.backend.requestsTo(summaryPath).size() == before + 2 && !card->loading(); }));
        QVERIFY(!card->shown());
    }

    // expected is "none", "all" or the branch id, read from the key the KPI card builds for its
    // request.
    void recruitmentScope_data()
    {
        QTest::addColumn<bool>("isDirector");
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<QString>("expected");

        QTest::newRow("admin: the whole firm") << false << QByteArray(R"({"role_code": "admin"})") << "all";
        QTest::newRow("admin with a director's capabilities")
            << false << QByteArray(R"({"role_code": "branch_director"})") << "none";
        QTest::newRow("director: branch CRM branch") << true << QByteArray(json::serialize(directorCapabilities()).c_str())
                                                   << "12";
        QTest::newRow("director without a branch")
            << true << QByteArray(R"({"role_code": "branch_director"})") << "none";
    }

    void recruitmentScope()
    {
        QFETCH(bool, isDirector);
        QFETCH(QByteArray, capabilities);
        QFETCH(QString, expected);
        Cards c;
        c.signInWith(isDirector ? director : admin, parsed(capabilities.constData()));
        auto kpi = c.card<DashboardRecruitmentKpiState>();
        auto board = c.card<DashboardRecruitmentRankingState>();
        // A missing key means the account has no scope and the card stays hidden. A key without a
        // branch covers the whole firm.
        const QString got = !kpi->key() ? QStringLiteral("none")
                                        : (kpi->key()->branch ? QString::number(*kpi->key()->branch) : QStringLiteral("all"));
        QCOMPARE(got, expected);
        // Both cards have to agree on whether the account may see recruitment figures, so neither
        // shows up alone.
        QCOMPARE(board->key().has_value(), kpi->key().has_value());
        QCOMPARE(kpi->shown(), expected != u"none");
        if (expected == u"none") {
            // Lets any request a hidden card might have started reach the backend before none is
            // expected.
            pumpEvents();
            QCOMPARE(c.backend.requestsTo(kpiPath).size(), 0);
            return;
        }
        QVERIFY(pumpUntil([&] { return !kpi->loading() && !board->loading(); }));
        // The whole firm's label is the card's own, while the branch's comes from the answer's
        // branch_name.
        QCOMPARE(kpi->branchLabel(), expected == u"all" ? QStringLiteral("Toàn công ty") : QStringLiteral("Chi nhánh Huế"));
        QCOMPARE(board->branchLabel(), kpi->branchLabel());

        // Offline hides both; back online shows them again.
        c.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return !kpi->shown() && !board->shown(); }));
        c.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return kpi->shown() && board->shown(); }));
    }

    void kpiCard()
    {
        Cards c;
        c.signInWith(admin, parsed(R"({"role_code": "admin"})"));
        auto kpi = c.card<DashboardRecruitmentKpiState>();
        QVERIFY(pumpUntil([&] { return kpi->shown() && !kpi->loading(); }));
        QCOMPARE(kpi->title(), QStringLiteral("KPI tuyển dụng · 01/2026"));
        QCOMPARE(c.periodsAsked("summary"), QStringList{"2026-01"});
        QCOMPARE(kpi->recruitmentLine(), QStringLiteral("Nhân viên · Tuyển mới trong tháng · 12 / 10"));
        // 12 of 10 would be 1.2; the bar stops at full while the line above keeps the real
        // numbers.
        QCOMPARE(kpi->recruitmentFill(), 1.0);
        QCOMPARE(kpi->customersLine(), QStringLiteral("Khách hàng · Lao động đang làm · 30 / 0"));
        // With a target of 0 there is nothing to divide by, and -1 marks that there is no share to
        // draw. A 0 would read as no progress, although 30 were reached.
        QCOMPARE(kpi->customersFill(), -1.0);

        QSignalSpy opened(kpi.get(), &DashboardRecruitmentKpiState::targetsRequested);
        // A press does two things, both checked here: it emits the month and it opens the targets
        // route for that month.
        kpi->openTargets();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("2026-01"));
        QVERIFY(c.navigator.find(QStringLiteral("kpi-targets/2026-01")));
        c.navigator.popUntilRoot();

        // Pressed after the answer was replaced, before the card rebuilt: nothing.
        std::shared_ptr<DeferredResponse> held = c.backend.hold("GET", kpiPath);
        c.container->invalidate(dashboardRecruitmentKpiProvider);
        kpi->openTargets();
        QCOMPARE(opened.size(), 1);
        // The refresh keeps the card's figures under the progress bar; the press waits for the
        // new answer.
        QVERIFY(held->waitForRequest());
        QVERIFY(pumpUntil([&] { return kpi->refreshing(); }));
        QVERIFY(!kpi->loading());
        QVERIFY(kpi->shown());
        QCOMPARE(kpi->recruitmentLine(), QStringLiteral("Nhân viên · Tuyển mới trong tháng · 12 / 10"));
        held->respond(c.kpiAnswer(*held->request()));
        // Waits on the provider itself as well as on the request count: a request is recorded
        // before its answer has been taken in, and until then a press is ignored.
        QVERIFY(pumpUntil([&] {
            return c.periodsAsked("summary").size() == 2 && !c.container->read(dashboardRecruitmentKpiProvider(*kpi->key())).isLoading();
        }));
        kpi->openTargets();
        QCOMPARE(opened.size(), 2);

        // A failure offers the retry without its text; a refusal hides the card.
        c.kpiStatus = 500;
        kpi->retry();
        QVERIFY(pumpUntil([&] { return kpi->failed(); }));
        QVERIFY(kpi->shown());
        c.kpiStatus = 403;
        kpi->retry();
        QVERIFY(pumpUntil([&] { return !kpi->shown(); }));
    }

    void staleBranchPress()
    {
        Cards c;
        c.signInWith(director, directorCapabilities());
        auto kpi = c.card<DashboardRecruitmentKpiState>();
        QVERIFY(pumpUntil([&] { return kpi->shown() && !kpi->loading(); }));
        QSignalSpy opened(kpi.get(), &DashboardRecruitmentKpiState::targetsRequested);
        // The selector moved to another branch and the card has not rebuilt yet.
        c.container->read(managementBranchSelectionProvider.notifier())
            ->select(c.session, ManagementBranchChoice{44, QStringLiteral("Chi nhánh Huế"), false});
        // The card's key still says branch 12 while the selection is already 44. The press has to
        // notice the difference, or it would open targets for a branch the user has left.
        kpi->openTargets();
        QCOMPARE(opened.size(), 0);
        QCOMPARE(c.navigator.depth(), 0);
        // Once events run, the card rebuilds on its own with the new branch in its key.
        QVERIFY(pumpUntil([&] { return !kpi->loading() && kpi->key() && kpi->key()->branch == 44; }));
    }

    void rankingPeriodsAndRows()
    {
        Cards c;
        c.signInWith(admin, parsed(R"({"role_code": "admin"})"));
        auto board = c.card<DashboardRecruitmentRankingState>();
        QVERIFY(pumpUntil([&] { return board->shown() && !board->loading(); }));
        // The menu offers the current year and the four before it, newest first; the later press
        // for 2019 falls outside it.
        QCOMPARE(board->years(), (QList<int>{2026, 2025, 2024, 2023, 2022}));
        QCOMPARE(board->month(), 1);
        QCOMPARE(board->rows()->rowCount(), 1);
        const QModelIndex first = board->rows()->index(0);
        QCOMPARE(first.data(RecruitmentRankingModel::PlaceRole).toInt(), 1);
        // The second line sets recruited against target, 5 / 8, and then active against recruited,
        // 4/5, so the two pairs have different denominators.
        QCOMPARE(first.data(RecruitmentRankingModel::LineRole).toString(),
                 QStringLiteral("Chuyên viên tuyển dụng\nTuyển được 5 / 8 · Duy trì 4/5"));

        // Month 0 stands for the whole year, and the period becomes "2026" without a month.
        board->chooseMonth(0);
        QVERIFY(pumpUntil([&] { return !board->loading(); }));
        // The month is still 0, so this asks for "2024"; the next choice makes it "2024-03". Both
        // requests are sent, even though the first is overtaken at once.
        board->chooseYear(2024);
        board->chooseMonth(3);
        // Years outside the menu are refused.
        board->chooseYear(2019);
        QVERIFY(pumpUntil([&] { return !board->loading() && board->key()->period == u"2024-03"; }));
        // The refused year left no trace: there is no request for 2019, and the key kept 2024-03.
        QCOMPARE(c.periodsAsked("ranking"), (QStringList{"2026-01", "2026", "2024", "2024-03"}));

        // More than five rows is refused whole; the retry never shows the failure's text.
        for (int i = 0; i < 5; ++i) {
            json::object row = c.rankingRows.front().as_object();
            row["id"] = 10 + i;
            c.rankingRows.push_back(row);
        }
        board->retry();
        QVERIFY(pumpUntil([&] { return board->failed(); }));
        // The rows of the previous answer are cleared as well, so the board does not show old
        // names beside a failure.
        QCOMPARE(board->rows()->rowCount(), 0);
        // 404 hides the board, as 403 does the KPI card, instead of offering another retry.
        c.kpiStatus = 404;
        board->retry();
        QVERIFY(pumpUntil([&] { return !board->shown(); }));
    }

    void overviewRefreshReloadsTheCards()
    {
        Cards c;
        // The page's own two requests need an answer too, or its content and funnel would not
        // become ready.
        c.backend.on("GET", api(QStringLiteral("/analytics/dashboard")),
                     Response::json(json::object{{"ok", true}, {"data", {{"scope", "personal"}}}}));
        c.backend.on("GET", api(QStringLiteral("/analytics/lead-360")),
                     Response::json(json::object{{"ok", true}, {"data", {{"scope", "personal"}}}}));
        c.signInWith(admin, parsed(R"({"role_code": "admin"})"));
        auto kpi = c.card<DashboardRecruitmentKpiState>();
        auto board = c.card<DashboardRecruitmentRankingState>();
        auto attendance = c.card<DashboardAttendanceState>();
        auto dashboard = std::make_unique<DashboardScreenState>(&c.host);
        dashboard->setContainer(c.handle.get());
        dashboard->setActive(true);
        dashboard->componentComplete();
        // Everything has to be settled before the counts are taken; a first load still under way
        // would be mistaken for part of the refresh.
        QVERIFY(pumpUntil([&] { return !kpi->loading() && !board->loading() && attendance->shown(); }));
        QVERIFY(pumpUntil([&] { return dashboard->funnelState() == DashboardScreenState::Funnel::FunnelReady; }));
        const int kpiAsked = c.backend.requestsTo(kpiPath).size();
        const int summaryAsked = c.backend.requestsTo(summaryPath).size();
        const int funnelAsked = c.backend.requestsTo(api(QStringLiteral("/analytics/lead-360"))).size();
        // A refresh keeps what the page shows until the new answers replace it: a blank page
        // would also drop the funnel and ask for it a second time.
        // The cards show their progress bar until the new answers arrive.
        bool blanked = false;
        bool kpiBar = false;
        bool boardBar = false;
        bool attendanceBar = false;
        // Notes states that last only for a moment. Each flag stays set once it was true, and the
        // check runs on every change signal, because polling could miss a blank page or a progress
        // bar between two rounds.
        const auto watch = [&] {
            blanked = blanked || dashboard->content() != DashboardScreenState::Content::Full
                      || dashboard->funnelState() != DashboardScreenState::Funnel::FunnelReady || kpi->loading()
                      || board->loading() || !attendance->shown();
            kpiBar = kpiBar || kpi->refreshing();
            boardBar = boardBar || board->refreshing();
            attendanceBar = attendanceBar || attendance->refreshing();
        };
        // The connections are kept to be cut by hand: watch refers to local flags that go out of
        // scope before the page and the cards do, and it has no receiver whose end would
        // disconnect it.
        const QList<QMetaObject::Connection> connections{
            QObject::connect(dashboard.get(), &DashboardScreenState::changed, watch),
            QObject::connect(kpi.get(), &DashboardRecruitmentKpiState::changed, watch),
            QObject::connect(board.get(), &DashboardRecruitmentRankingState::changed, watch),
            QObject::connect(attendance.get(), &DashboardAttendanceState::changed, watch)};
        dashboard->refresh();
        QVERIFY(pumpUntil([&] {
            // Two more requests on the KPI path, one for the summary and one for the ranking.
            return !dashboard->refreshing() && c.backend.requestsTo(kpiPath).size() == kpiAsked + 2;
        }));
        QVERIFY(pumpUntil([&] { return !kpi->loading() && !board->loading(); }));
        for (const auto &connection : connections)
            QObject::disconnect(connection);
        QVERIFY(!blanked);
        QVERIFY(kpiBar && boardBar && attendanceBar);
        QVERIFY(pumpUntil([&] { return !kpi->refreshing() && !board->refreshing() && !attendance->refreshing(); }));
        // Exactly one more request each. A funnel that was dropped and built again would have
        // asked twice.
        QCOMPARE(c.backend.requestsTo(summaryPath).size(), summaryAsked + 1);
        QCOMPARE(c.backend.requestsTo(api(QStringLiteral("/analytics/lead-360"))).size(), funnelAsked + 1);
    }
};

// Runs on a QCoreApplication, without a GUI. The tests drive the states directly, so no display is
// needed.
QTEST_GUILESS_MAIN(DashboardCardsTest)
#include "dashboard_cards_test.moc"
