// The overview's state over the real provider graph and the fake backend: which answer it reads
// for whom, the counters and their drill-downs, the cards' figures and the failures.

#include "features/account/account_fixture.h"
#include "features/dashboard/overview/dashboard_screen_state.h"
#include "shared/widgets/panels/panels.h"
#include "support/qml_harness.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The same constants register the fake answers and look up the recorded requests, so the two
// cannot drift apart.
const QString dashboardPath = api(QStringLiteral("/analytics/dashboard"));
const QString funnelPath = api(QStringLiteral("/analytics/lead-360"));

// The body mixes clean values with awkward ones on purpose of the assertions below: a number as
// text, a rate that is a word, a trend count of 1e300 and a bar of zero. It has no phone counter
// at all.
json::object overview(const char *scope, bool today = true)
{
    json::object answer = json::parse(R"({
        "conversations_today": 12, "unanswered": "4", "new_vudar": 3, "over_sla": 1, "processing_conversations": 5,
        "waiting_customer": 2, "online_employees": 6, "offline_employees": 1, "converted_vudar": 9,
        "over_sla_filter": "inbox-overdue-v1", "first_response_seconds": 3725, "response_rate": 92.45,
        "conversion_rate": "abc",
        "trend": [{"date": "2025-05-01", "conversations": 3, "replies": 5}, {"date": "2025-05-03", "conversations": 1e300, "replies": 2}],
        "fanpages": [{"label": "Tuyển dụng Huế", "value": 7.9}, {"label": "Rỗng", "value": 0}],
        "statuses": [{"label": "recalled", "value": 2}],
        "employees": [{"label": "Chị Hoa", "value": 4}]})").as_object();
    // The screen compares this with the scope it asked for, so it has to fit the capabilities a
    // test signs in with; aWrongScopeIsRefused() passes a mismatch.
    answer["scope"] = scope;
    answer["created_today_supported"] = today;
    return answer;
}

json::object funnel(const char *scope)
{
    json::object answer = json::parse(R"({"funnel": {"new": 10, "working": 4}, "summary": {"with_phone": 6},
        "followups": {"overdue": 2}})").as_object();
    answer["scope"] = scope;
    return answer;
}

// Deriving from AccountGraph keeps the backend, host and container handle alive for as long as the
// state that uses them, because base members are destroyed after those of the derived struct.
struct DashboardPage : AccountGraph {
    std::unique_ptr<DashboardScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;

    DashboardPage(const TestUser &user, json::object capabilities, json::object answer, const char *scope)
    {
        // Both answers are registered before signing in and activating, so that no request can
        // arrive ahead of its reply.
        backend.on("GET", dashboardPath, Response::json(json::object{{"ok", true}, {"data", std::move(answer)}}));
        backend.on("GET", funnelPath, Response::json(json::object{{"ok", true}, {"data", funnel(scope)}}));
        signInWith(user, capabilities);
        state = std::make_unique<DashboardScreenState>(&host);
        // The tester is attached before the state receives its container, so it checks the tile
        // model through every later change and reports a broken model signal as a test failure.
        tester = std::make_unique<QAbstractItemModelTester>(state->tiles(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // This follows the order of a QML engine: properties are assigned first, and
        // componentComplete() comes last.
        state->setContainer(handle.get());
        state->setActive(true);
        state->componentComplete();
    }
    ~DashboardPage()
    {
        // The tester watches a model obtained from the state, so it goes first.
        tester.reset();
        state.reset();
    }

    // Waits for the overview and then, if the content is Full, for the funnel too. In the other
    // end states the funnel is not waited for, as it may not load there. A timeout gives false, so
    // callers wrap this in QVERIFY.
    bool settled()
    {
        return pumpUntil([this] {
            return state->content() != DashboardScreenState::Content::Loading
                   && (state->content() != DashboardScreenState::Content::Full
                       || state->funnelState() != DashboardScreenState::Funnel::FunnelLoading);
        });
    }

    // Renders each tile as key=value with a trailing "›" if it can be tapped, for example
    // "unanswered=4›". One list comparison then covers order, values and tappability.
    QStringList tiles() const
    {
        QStringList out;
        for (const auto &tile : state->tiles()->tiles())
            out << tile.key + u'=' + tile.value + (tile.tappable ? u"›"_qs : QString());
        return out;
    }
};

// The "read_scope" here goes with overview("workspace") and funnel("workspace"); an empty
// capability object leads to the personal scope instead.
const json::object workspaceCapabilities{{"role_code", "manager"}, {"view_workspace", true}, {"view_staff_metrics", true},
                                         {"read_scope", "workspace"}};

} // namespace

class DashboardScreenStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void personalOverview()
    {
        // Staff without capabilities get the personal scope, although the answer also carries
        // online, offline and employee figures.
        DashboardPage p(staff, {}, overview("personal"), "personal");
        QVERIFY(p.settled());
        QCOMPARE(p.state->content(), DashboardScreenState::Content::Full);
        QCOMPARE(p.state->heading(), QStringLiteral("Công việc của tôi"));
        QCOMPARE(p.state->greeting(), QStringLiteral("Xin chào, Nhân viên"));
        QCOMPARE(p.backend.requestsTo(dashboardPath).last().query.queryItemValue(QStringLiteral("scope")),
                 QStringLiteral("personal"));
        // No staff counters; the rate without a number and the missing counter say so.
        QCOMPARE(p.tiles(), (QStringList{"conversations_today=12›", "unanswered=4›", "new_vudar=3›", "over_sla=1›",
                                         "processing_conversations=5›", "waiting_customer=2›", "converted_vudar=9",
                                         "vudar_with_phone=—›"}));
        QCOMPARE(p.state->firstResponse(), QStringLiteral("1g 2p"));
        QCOMPARE(p.state->responseRate(), QStringLiteral("92.5%"));
        QCOMPARE(p.state->conversionRate(), QStringLiteral("Chưa đủ dữ liệu"));
        // The answer has two fanpages, but the one with value 0 gets no bar.
        QCOMPARE(p.state->fanpages()->count(), 1);
        QCOMPARE(p.state->statuses()->bars().first().label, QStringLiteral("Chờ phân phối lại"));
        // The answer does contain an employee row; what hides it is the reader's missing right,
        // not missing data.
        QVERIFY(!p.state->employeesShown());
        QVERIFY(!p.state->staffAnalyticsAllowed());
        const auto trend = p.state->trend().value<TrendPoints>();
        QCOMPARE(trend.size(), 2);
        // The second trend entry holds 1e300, which saturates instead of dropping the day.
        QCOMPARE(trend.last().conversations, std::numeric_limits<qint64>::max());
        QCOMPARE(p.state->funnelState(), DashboardScreenState::Funnel::FunnelReady);
        QCOMPARE(p.state->funnel()->count(), 2);
        QCOMPARE(p.state->funnelFiguresText(), QStringLiteral("Lead có SĐT: 6   Chăm sóc quá hạn: 2"));
    }

    void tilesOpenTheirLists()
    {
        DashboardPage p(staff, {}, overview("personal"), "personal");
        QVERIFY(p.settled());
        // Tile numbers follow the order listed in personalOverview(): 0 is conversations_today, 6
        // is converted_vudar and 7 is vudar_with_phone.
        p.state->openTile(0);
        QVERIFY(pumpUntil([&] { return p.navigator.depth() == 1; }));
        // The route's properties are read from the entry map first and, if that has none, through
        // the navigator's model role.
        QVariantMap route = p.navigator.entry(0).value(QStringLiteral("properties")).toMap();
        if (route.isEmpty())
            route = p.navigator.index(0).data(rt::Navigator::PropertiesRole).toMap();
        QCOMPARE(route.value(QStringLiteral("page")).toUrl(), QUrl(DashboardScreenState::inboxPage));
        // The route nests two maps: the outer one names the page, and "pageProperties" holds what
        // the page itself receives, including the container handle it works with.
        const QVariantMap inbox = route.value(QStringLiteral("pageProperties")).toMap();
        QCOMPARE(inbox.value(QStringLiteral("drilldown")).toString(), QStringLiteral("today"));
        QVERIFY(inbox.value(QStringLiteral("container")).value<rt::ContainerHandle *>());

        // The phone tile keeps its target even though its value is a dash in this answer.
        const auto leads = p.state->tileTarget(7);
        QVERIFY(leads);
        QCOMPARE(leads->page, DashboardScreenState::leadsPage);
        QCOMPARE(leads->properties.value(QStringLiteral("phoneFilter")).toString(), QStringLiteral("hasPhone"));
        QCOMPARE(leads->properties.value(QStringLiteral("createdToday")).toBool(), false);
        // The converted counter leads nowhere.
        QVERIFY(!p.state->tileTarget(6));
    }

    // A tile opens a list if the server can filter that list in the same way. Without
    // created_today_supported the two "today" tiles lose their arrow, and without over_sla_filter
    // the over_sla tile does. Values stay, and "unanswered" depends on neither.
    void todayCountersNeedTheServersWord()
    {
        json::object answer = overview("personal", false);
        answer.erase("over_sla_filter");
        DashboardPage p(staff, {}, std::move(answer), "personal");
        QVERIFY(p.settled());
        QCOMPARE(p.tiles().mid(0, 4), (QStringList{"conversations_today=12", "unanswered=4›", "new_vudar=3", "over_sla=1"}));
    }

    void workspaceReaderSeesTheTeam()
    {
        DashboardPage p(staff, workspaceCapabilities, overview("workspace"), "workspace");
        QVERIFY(p.settled());
        QCOMPARE(p.backend.requestsTo(dashboardPath).last().query.queryItemValue(QStringLiteral("scope")),
                 QStringLiteral("workspace"));
        QCOMPARE(p.state->heading(), QStringLiteral("Hiệu suất toàn đội"));
        // The eight personal tiles plus the online and offline staff counters.
        QCOMPARE(p.state->tiles()->rowCount(), 10);
        QVERIFY(p.state->employeesShown());
        QVERIFY(p.state->staffAnalyticsAllowed());
    }

    // "Phân tích nhân viên" is among the quick actions whenever staff analytics is allowed, also
    // while the overview loads or after it failed.
    void staffAnalyticsIsOfferedWhateverTheOverview_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("held");
        // The status is not used for a held row: the reply is kept back until the test sends it at
        // the end.
        QTest::newRow("loading") << 200 << true;
        QTest::newRow("failed") << 500 << false;
        QTest::newRow("shown") << 200 << false;
    }

    void staffAnalyticsIsOfferedWhateverTheOverview()
    {
        QFETCH(int, status);
        QFETCH(bool, held);
        AccountGraph g;
        std::shared_ptr<DeferredResponse> hold;
        // The backend is set up before signing in and loading the page, so the first request
        // already meets the chosen behaviour.
        if (held)
            hold = g.backend.hold("GET", dashboardPath);
        else if (status != 200)
            g.backend.on("GET", dashboardPath, Response::json(json::object{{"ok", false}, {"message", "Lỗi"}}, status));
        else
            g.backend.on("GET", dashboardPath, Response::json(json::object{{"ok", true}, {"data", overview("workspace")}}));
        g.backend.on("GET", funnelPath, Response::json(json::object{{"ok", true}, {"data", funnel("workspace")}}));
        g.signInWith(staff, workspaceCapabilities);
        // Declared after the graph, the harness is destroyed before it, so the page goes while its
        // container still exists.
        QmlHarness h{QSize(900, 700)};
        QVERIFY2(h.loadInline(R"(
import QtQuick
import Vudar.Dashboard
DashboardScreen { active: true; width: 900; height: 700 }
)", {{QStringLiteral("container"), QVariant::fromValue(g.handle.get())}}), qPrintable(h.errors()));
        // Loading can also be the state before anything was sent. Waiting for the request makes
        // sure the overview is really in flight.
        if (hold)
            QVERIFY(hold->waitForRequest());
        QQuickItem *screen = h.find(QStringLiteral("dashboardScreen"));
        QVERIFY(screen);
        auto *state = screen->property("screenState").value<DashboardScreenState *>();
        QVERIFY(state);
        QVERIFY(pumpUntil([&] {
            return held ? state->content() == DashboardScreenState::Content::Loading
                        : state->content() == (status == 200 ? DashboardScreenState::Content::Full : DashboardScreenState::Content::Failed);
        }));
        QVERIFY(state->staffAnalyticsAllowed());
        QQuickItem *offer = nullptr;
        // The lookup is repeated inside the poll because the item may be created or become visible
        // some time after the state has changed.
        QVERIFY(pumpUntil([&] { return (offer = h.find(QStringLiteral("quickStaffAnalytics"))) && offer->isVisible(); }));
        // The held request gets its answer before the page and graph are torn down, so it is not
        // left open.
        if (hold)
            hold->respond(Response::json(json::object{{"ok", true}, {"data", overview("workspace")}}));
    }

    // Through the page: the figures below the tiles come once there is an answer, and the period
    // menu, made on the first tap, asks for the chosen period.
    void thePagesMenuPicksAPeriod()
    {
        AccountGraph g;
        g.backend.on("GET", dashboardPath, Response::json(json::object{{"ok", true}, {"data", overview("personal")}}));
        g.backend.on("GET", funnelPath, Response::json(json::object{{"ok", true}, {"data", funnel("personal")}}));
        g.signInWith(staff, {});
        QmlHarness h{QSize(900, 700)};
        QVERIFY2(h.loadInline(R"(
import QtQuick
import Vudar.Dashboard
DashboardScreen { active: true; width: 900; height: 700 }
)", {{QStringLiteral("container"), QVariant::fromValue(g.handle.get())}}), qPrintable(h.errors()));
        // Returns null both for an item that does not exist and for one that is hidden, so a
        // single poll covers creation and display.
        const auto shown = [&](const char *name) {
            QQuickItem *item = h.find(QString::fromLatin1(name));
            return item && item->isVisible() ? item : nullptr;
        };
        QVERIFY(pumpUntil([&] { return shown("fanpageBreakdown") != nullptr; }));
        // The menu is built on the first tap, so its entries must not exist yet, not even hidden.
        QVERIFY(!h.find(QStringLiteral("period7")));
        // Invoking the signal by name runs its handlers without a simulated pointer, which makes
        // the test independent of layout and scrolling.
        QVERIFY(QMetaObject::invokeMethod(shown("dashboardPeriod"), "clicked"));
        QQuickItem *week = nullptr;
        QVERIFY(pumpUntil([&] { return (week = shown("period7")) != nullptr; }));
        QVERIFY(QMetaObject::invokeMethod(week, "triggered"));
        // Earlier requests stay in the record, so the newest one is polled until it carries the
        // chosen period.
        QVERIFY(pumpUntil([&] {
            return g.backend.requestsTo(dashboardPath).last().query.queryItemValue(QStringLiteral("days")) == u"7";
        }));
        // Checked again at the end, since the menu's QML runs long after loadInline() has
        // returned.
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    void aWrongScopeIsRefused()
    {
        // The empty capabilities ask for "personal" while the overview claims "workspace". The
        // funnel's scope is right, so the refusal stems from the overview alone.
        DashboardPage p(staff, {}, overview("workspace"), "personal");
        QVERIFY(p.settled());
        QCOMPARE(p.state->content(), DashboardScreenState::Content::Failed);
        QCOMPARE(widgets::Panels::errorText(p.state->error()), QStringLiteral("Chưa xác minh được phạm vi số liệu tổng quan."));
        // No figure of the refused answer may reach the tiles, not even next to the error.
        QCOMPARE(p.state->tiles()->rowCount(), 0);
    }

    void periodIsAskedFor()
    {
        DashboardPage p(staff, {}, overview("personal"), "personal");
        QVERIFY(p.settled());
        QCOMPARE(p.state->period(), 14);
        QCOMPARE(p.backend.requestsTo(dashboardPath).last().query.queryItemValue(QStringLiteral("days")), QStringLiteral("14"));
        // 5 is not an offered period: the call is ignored and the 14 stays.
        p.state->choosePeriod(5);
        QCOMPARE(p.state->period(), 14);
        p.state->choosePeriod(7);
        // The new request is awaited before settled(), which could otherwise still be true on
        // account of the previous answer.
        QVERIFY(pumpUntil([&] {
            return p.backend.requestsTo(dashboardPath).last().query.queryItemValue(QStringLiteral("days")) == u"7";
        }));
        QVERIFY(p.settled());
        // The funnel has to follow the period as well, or the two halves of the page would cover
        // different spans.
        QCOMPARE(p.backend.requestsTo(funnelPath).last().query.queryItemValue(QStringLiteral("days")), QStringLiteral("7"));
    }

    void directorWithoutTheBranchDashboardSeesOnlyTheOverview()
    {
        // The backend would answer the dashboard path, so the empty request list at the end shows
        // that the screen did not ask, not that an answer was lacking.
        DashboardPage p(director, directorCapabilities(), overview("personal"), "personal");
        QVERIFY(p.settled());
        QCOMPARE(p.state->content(), DashboardScreenState::Content::OverviewOnly);
        QVERIFY(!p.state->hasDataSource());
        // Refreshing and choosing a branch stay available even though there is no data source for
        // the figures.
        QVERIFY(p.state->refreshShown());
        QVERIFY(p.state->branchSelectorShown());
        QVERIFY(p.backend.requestsTo(dashboardPath).isEmpty());
    }
};

QTEST_MAIN(DashboardScreenStateTest)
#include "dashboard_screen_state_test.moc"
