// The overview of a company administrator, in a real window (run it under Xvfb):
// 1. from the dashboard's answers (the overview of 30 days, the funnel, today's attendance, the
//    recruitment KPI and the honour board) to what every card shows: the decode, the checks, the
//    figures, beside a bare Boost.JSON parse of the same bodies;
// 2. the whole page: its refresh until every card holds the new answers (served on loopback), then
//    to the first frame that shows them, against a frame of the same page with nothing changed,
//    which is what the window costs whatever the answers;
// 3. the trend chart's paint of 90 days at the page's size, against one frame at 60 Hz.
// Each figure is the median of several rounds.

#include "core/attendance/team_attendance_summary.h"
#include "core/management/erp_management_api.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "features/dashboard/cards/dashboard_attendance.h"
#include "features/dashboard/overview/dashboard_figures.h"
#include "features/dashboard/overview/dashboard_screen_state.h"
#include "features/dashboard/cards/recruitment_cards.h"
#include "features/dashboard/overview/trend_chart.h"
#include "support/median.h"
#include "support/qml_harness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdio>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Part 1 takes rounds medians of answersPerRound repetitions each; part 2 times single refreshes,
// pageRounds of them, since each is long enough to time alone; part 3 uses rounds again with
// paintsPerRound paints in each.
constexpr int rounds = 9;
constexpr int answersPerRound = 200;
constexpr int pageRounds = 15;
constexpr int paintsPerRound = 50;
// A fixed day keeps the bodies the same on every run. The attendance body spells this date out as
// text and the KPI bodies name its month, so they have to change together with it.
const QDate today(2026, 1, 1);

// Wraps data the way the backend answers: {"ok": true, "data": {...}}. figures() reads every body
// through "data", so a body built without this wrapper would make its at("data") throw.
QByteArray envelope(json::object data)
{
    return QByteArray::fromStdString(json::serialize(json::object{{"ok", true}, {"data", std::move(data)}}));
}

// Rows numbered from 0 with values falling from 40, so they arrive already in descending order: 12
// rows run from 40 down to 29. Values stay positive for up to 40 rows.
json::array labelled(int rows, const char *prefix)
{
    json::array out;
    for (int i = 0; i < rows; ++i)
        out.push_back(json::object{{"label", std::string(prefix) + std::to_string(i)}, {"value", 40 - i}});
    return out;
}

// One row per day, oldest first, ending on today. With gaps, days whose distance from today leaves
// 5 when divided by 11 are left out: for 30 days these are 5, 16 and 27 days back, so 27 rows
// remain. Part 3 turns the gaps off to get all 90 points.
json::array trend(int days, bool gaps = true)
{
    json::array rows;
    for (int i = days - 1; i >= 0; --i) {
        const QDate day = today.addDays(-i);
        if (gaps && i % 11 == 5)
            continue;
        // The day of the month varies the values within fixed bounds: conversations stay within 8
        // to 20 and replies within 30 to 46. Day 3 gives 8 + 21 % 13 = 16 and 30 + 15 % 17 = 45.
        rows.push_back(json::object{{"date", day.toString(Qt::ISODate).toStdString()},
                                    {"conversations", 8 + day.day() * 7 % 13},
                                    {"replies", 30 + day.day() * 5 % 17}});
    }
    return rows;
}

// The five answers, built once, so that building them is never part of a timing. The backend
// serves these while stamp is 0; the static builders make the numbered variants for the refresh
// rounds.
struct Bodies {
    QByteArray overview = envelope(json::object{
        {"scope", "workspace"}, {"conversations_today", 12}, {"unanswered", 37}, {"new_vudar", 4}, {"over_sla", 3},
        {"processing_conversations", 14}, {"waiting_customer", 6}, {"online_employees", 6}, {"offline_employees", 2},
        {"converted_vudar", 21}, {"vudar_with_phone", 38}, {"created_today_supported", true},
        {"over_sla_filter", "inbox-overdue-v1"}, {"first_response_seconds", 754}, {"response_rate", 92.4},
        {"conversion_rate", 18.6}, {"trend", trend(30)}, {"fanpages", labelled(10, "Fanpage ")},
        {"statuses", labelled(6, "state")}, {"employees", labelled(12, "Nhân viên ")}});
    QByteArray funnel = funnelBody(5);
    QByteArray attendance = envelope(json::object{
        {"today", "2026-01-01"}, {"date", "2026-01-01"}, {"items", json::array{}},
        {"branches", json::array{json::object{{"id", 3}, {"name", "Chi nhánh Bình Dương"}}, json::object{{"id", 4}, {"name", "Chi nhánh Thủ Đức"}}}},
        {"counts", json::object{{"employees", 80}, {"arrived", 71}, {"departed", 12}, {"needs_review", 3}}}});
    QByteArray kpi = kpiBody(69);
    QByteArray ranking = rankingBody(18);

    // The page's refresh asks again; answers that carry a number of their own show when each
    // new one has reached its card.
    static QByteArray funnelBody(int overdue)
    {
        // Only followups.overdue changes with the argument; the page shows it at the end of the
        // funnel's figures text, where answered looks for it.
        return envelope(json::object{
            {"scope", "workspace"},
            {"funnel", json::object{{"new", 48}, {"consulted", 36}, {"phone_captured", 29}, {"appointment", 17}, {"arrived", 12},
                                    {"working", 9}, {"follow_up", 6}, {"rejected", 4}, {"unsuitable", 3}}},
            {"summary", json::object{{"with_phone", 29}, {"working", 9}}},
            {"followups", json::object{{"overdue", overdue}}}});
    }
    static QByteArray kpiBody(int recruited)
    {
        return envelope(json::object{{"period", "2026-01"},
                                     {"recruitment", json::object{{"actual", recruited}, {"target", 90}}},
                                     {"customers", json::object{{"actual", 426}, {"target", 480}}}});
    }
    static QByteArray rankingBody(int topRecruited)
    {
        // Row i gets topRecruited - i, so only the first row carries the number itself: 100 gives
        // 100, 99, 98, 97, 96. Later rows repeat numbers of earlier rounds and cannot tell which
        // answer arrived.
        json::array items;
        for (int i = 0; i < 5; ++i)
            items.push_back(json::object{{"id", 50 + i}, {"name", "Nhân viên " + std::to_string(i)}, {"position", "Chuyên viên tuyển dụng"},
                                         {"recruited", topRecruited - i}, {"active", 15 - i}, {"target", 20}});
        return envelope(json::object{{"period", "2026-01"}, {"items", std::move(items)}});
    }
    // Pointers into this object, valid only as long as it lives. bareParse walks this list, so a
    // body added to figures() has to be added here too, or the two sides of the ratio no longer
    // parse the same input.
    QList<const QByteArray *> all() const { return {&overview, &funnel, &attendance, &kpi, &ranking}; }
};

// The view carries its own length and the parsed value owns its data, so the body need not outlive
// it. Malformed input throws.
json::value parsed(const QByteArray &body)
{
    return json::parse(std::string_view(body.constData(), std::size_t(body.size())));
}

// What the page derives from the answers for its cards, without drawing them.
std::size_t figures(const Bodies &b, const AuthSessionPtr &admin)
{
    // Every result's size is added to sink, so that each derived value is used. Each body is
    // parsed again in here, so the time contains the bare parse and the ratio reads as one plus
    // the deriving: 260 us against 200 us is 1.30.
    std::size_t sink = 0;
    const json::value overview = parsed(b.overview);
    const json::object &data = overview.as_object().at("data").as_object();
    for (const char *key : {"conversations_today", "unanswered", "new_vudar", "over_sla", "processing_conversations",
                            "waiting_customer", "online_employees", "offline_employees", "converted_vudar", "vudar_with_phone"})
        sink += std::size_t(counterText(data, key).size());
    sink += std::size_t(trendPoints(data.if_contains("trend")).size());
    sink += std::size_t(breakdownBars(data.if_contains("fanpages")).size());
    // The statuses alone are given a label function; the fanpages and employees are passed with
    // their labels as sent.
    sink += std::size_t(breakdownBars(data.if_contains("statuses"), conversationStateLabel).size());
    sink += std::size_t(breakdownBars(data.if_contains("employees")).size());
    sink += std::size_t(durationText(data.if_contains("first_response_seconds")).size());
    sink += std::size_t(percentText(data.if_contains("response_rate")).size() + percentText(data.if_contains("conversion_rate")).size());
    const json::value funnel = parsed(b.funnel);
    sink += std::size_t(funnelStages(funnel.as_object().at("data").as_object()).size());
    sink += std::size_t(funnelFigures(funnel.as_object().at("data").as_object()).size());
    const json::value attendance = parsed(b.attendance);
    const json::object &report = attendance.as_object().at("data").as_object();
    // The summary is checked against a query owned by the signed-in administrator, before any
    // figure is taken from it.
    TeamSummaryQuery query;
    query.owner = admin;
    validateTeamSummary(report, query);
    sink += std::size_t(dashboardAttendanceFigures(report, false)->chips.size());
    // The recruitment answers' checks are the management interface's; the cards' texts are these.
    const json::value kpi = parsed(b.kpi);
    const json::object &overviewData = kpi.as_object().at("data").as_object();
    for (const char *key : {"recruitment", "customers"}) {
        const json::object &pair = overviewData.at(key).as_object();
        // at() throws on a missing key and as_int64() on a number that is not a signed integer, so
        // the KPI bodies must keep whole numbers here.
        const RecruitmentFigures f{pair.at("actual").as_int64(), pair.at("target").as_int64()};
        sink += std::size_t(recruitmentMetric(QString::fromUtf8(key), f).line.size());
    }
    const json::value ranking = parsed(b.ranking);
    for (const json::value &row : ranking.as_object().at("data").as_object().at("items").as_array()) {
        const json::object &r = row.as_object();
        // The fields are filled by position: active, name, position, recruited, target. Three of
        // them are plain integers, so swapping two would still compile and only show in the line's
        // text.
        const RecruitmentRankingRow entry{r.at("active").as_int64(), QString::fromStdString(std::string(r.at("name").as_string())),
                                          QString::fromStdString(std::string(r.at("position").as_string())),
                                          r.at("recruited").as_int64(), r.at("target").as_int64()};
        sink += std::size_t(recruitmentRankingLine(entry).size());
    }
    return sink;
}

double bareParse(const Bodies &b)
{
    QElapsedTimer timer;
    timer.start();
    std::size_t sink = 0;
    for (int i = 0; i < answersPerRound; ++i)
        for (const QByteArray *body : b.all())
            sink += parsed(*body).as_object().size();
    // Microseconds for one set of all five bodies, not for one body: 40 ms for 200 sets gives 200
    // us. figures() is timed per set as well, which makes the two comparable.
    const double us = double(timer.nsecsElapsed()) / answersPerRound / 1000.0;
    return sink ? us : us;
}

// The container is a required property, so loading succeeds only when the caller hands it over.
// The object name "screen" is what main looks up to reach the screen's state.
const QByteArray page = R"(
import QtQuick
import Vudar.Widgets
import Vudar.Dashboard
Item {
    id: root
    required property ContainerHandle container
    DashboardScreen { objectName: "screen"; anchors.fill: parent; container: root.container; active: true }
}
)";

} // namespace

int main(int argc, char **argv)
{
    // A platform already chosen in the environment is kept. Otherwise a display selects xcb and
    // none selects offscreen. Both variables have to be set before QGuiApplication is constructed,
    // which reads the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsSet("DISPLAY") ? "xcb" : "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QGuiApplication app(argc, argv);
    const Bodies bodies;

    GraphFixture g({}, BackendProfile::company, TestErp::onTestOrigin);
    g.connectivity->set(true);
    const TestUser admin{.id = QStringLiteral("10"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};
    g.answerCapabilities(json::object{{"role_code", "admin"}, {"view_workspace", true}, {"read_scope", "workspace"},
                                      {"view_staff_metrics", true}, {"view_inbox", true}});
    g.backend.on("GET", api(QStringLiteral("/analytics/dashboard")), Response::rawJson(bodies.overview));
    // Selects what the backend serves: 0 gives the fixed bodies, any other value gives bodies
    // carrying that number. The handlers hold it by reference, so a change applies from the next
    // request on.
    int stamp = 0;
    g.backend.on("GET", api(QStringLiteral("/analytics/lead-360")),
                 [&](const RecordedRequest &) { return Response::rawJson(stamp ? Bodies::funnelBody(stamp) : bodies.funnel); });
    g.backend.on("GET", QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-summary"), Response::rawJson(bodies.attendance));
    g.backend.on("GET", QStringLiteral("/api/erp-mobile/v1/management/kpi-targets"), [&](const RecordedRequest &r) {
        // The KPI summary and the ranking share one path; only the view parameter tells them
        // apart, and any request without view=summary gets the ranking.
        if (r.queryValue(QStringLiteral("view")) == u"summary")
            return Response::rawJson(stamp ? Bodies::kpiBody(stamp) : bodies.kpi);
        return Response::rawJson(stamp ? Bodies::rankingBody(stamp) : bodies.ranking);
    });
    const AuthSessionPtr session = g.signIn(admin);
    // The page is built only after the capabilities have settled, so it starts with the
    // administrator's rights already known.
    waitForSettled(*g.container, mobileCapabilitiesProvider);
    rt::ContainerHandle handle(*g.container);

    // 1. Answers to figures, against the bare parse.
    std::vector<double> bare;
    std::vector<double> derived;
    std::size_t sink = 0;
    // Both kinds are timed within each round, so that a change in the machine's load touches them
    // alike.
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(bareParse(bodies));
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < answersPerRound; ++i)
            sink += figures(bodies, session);
        derived.push_back(double(timer.nsecsElapsed()) / answersPerRound / 1000.0);
    }
    const double bareMedian = median(bare);
    const double derivedMedian = median(derived);
    std::printf("five answers: %lld bytes\n", qint64(bodies.overview.size() + bodies.funnel.size() + bodies.attendance.size()
                                                        + bodies.kpi.size() + bodies.ranking.size()));
    std::printf("bare Boost.JSON parse of the five bodies:   %9.1f us (median of %d rounds)\n", bareMedian, rounds);
    std::printf("answers to every card's figures:            %9.1f us (median of %d rounds)\n", derivedMedian, rounds);
    std::printf("ratio: %.2f (target at most 1.5)\n", derivedMedian / bareMedian);

    // 2. The real page: refresh to the first frame with every card.
    QmlHarness h(QSize(1280, 720));
    if (!h.loadInline(page, {{QStringLiteral("container"), QVariant::fromValue(&handle)}})) {
        std::printf("page did not load: %s\n", qPrintable(h.errors()));
        return 1;
    }
    auto *screen = h.find<QQuickItem>(QStringLiteral("screen"));
    auto *state = screen->property("screenState").value<DashboardScreenState *>();
    // The cards are looked up on every call, because early calls run before they exist and find
    // null. Being visible is not proof of new data: during a refresh the old cards stay up, which
    // is why answered adds the stamp.
    const auto everyCard = [&] {
        QQuickItem *kpi = h.find<QQuickItem>(QStringLiteral("recruitmentKpiBranch"));
        QQuickItem *ranking = h.find<QQuickItem>(QStringLiteral("rankingBranch"));
        QQuickItem *attendance = h.find<QQuickItem>(QStringLiteral("dashboardAttendanceLine"));
        return !state->refreshing() && state->content() == DashboardScreenState::Content::Full
               && state->funnelState() == DashboardScreenState::Funnel::FunnelReady && kpi && kpi->isVisible()
               && ranking && ranking->isVisible() && attendance && attendance->isVisible();
    };
    // The extra frame keeps the page's first drawing out of the unchanged frames timed below.
    if (!pumpUntil(everyCard, std::chrono::seconds(10)) || !h.waitForFrame()) {
        std::printf("the cards did not all show\n");
        return 1;
    }
    // A frame with nothing changed: what the window costs whatever the answers.
    const auto nextFrame = [&] {
        // The signal is connected before update() asks for a frame, so the swap cannot be missed.
        // update() is needed because an unchanged scene would otherwise draw nothing. The
        // connection is cut before returning, since its lambda refers to the local swapped. The
        // wait ends after 5 s at the latest.
        bool swapped = false;
        const auto connection = QObject::connect(h.window(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
        h.window()->update();
        pumpUntil([&] { return swapped; }, std::chrono::seconds(5));
        QObject::disconnect(connection);
    };
    std::vector<double> idleFrames;
    for (int round = 0; round < pageRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        nextFrame();
        idleFrames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // A refresh keeps the cards shown: the round ends when its own answers have reached them.
    auto *kpiCard = h.find(QStringLiteral("dashboardRecruitmentKpi"))->property("cardState").value<DashboardRecruitmentKpiState *>();
    auto *rankingCard
        = h.find(QStringLiteral("dashboardRecruitmentRanking"))->property("board").value<DashboardRecruitmentRankingState *>();
    if (!kpiCard || !rankingCard) {
        std::printf("the cards' states are missing\n");
        return 1;
    }
    QAbstractItemModel *ranked = rankingCard->rows();
    // True once the three stamped answers show this round's number. The separators around it
    // demand the whole number: stamp 100 needs a funnel text ending in ": 100" and a KPI line with
    // " 100 / ". The overview and attendance answers are the same every round, so for them
    // everyCard has to do.
    const auto answered = [&] {
        const QString n = QString::number(stamp);
        return everyCard() && state->funnelFiguresText().endsWith(QStringLiteral(": ") + n)
               && kpiCard->recruitmentLine().contains(QStringLiteral(" ") + n + QStringLiteral(" / "))
               && ranked->rowCount() > 0
               && ranked->index(0, 0).data(RecruitmentRankingModel::LineRole).toString().contains(QStringLiteral("Tuyển được ") + n + QStringLiteral(" /"));
    };
    std::vector<double> answerTimes;
    std::vector<double> frameTimes;
    for (int round = 0; round < pageRounds; ++round) {
        // Runs from 100 to 114: never 0, which would serve the fixed bodies, and never a number
        // shown before, such as the first answers' 5, 69 and 18. It has to be set before refresh()
        // sends the requests.
        stamp = 100 + round;
        QElapsedTimer timer;
        timer.start();
        state->refresh();
        // Right after refresh() the page may not be marked as refreshing yet. The result is not
        // checked, because the stamp in answered decides whether the round is complete.
        pumpUntil([&] { return state->refreshing(); }, std::chrono::seconds(1));
        if (!pumpUntil(answered, std::chrono::seconds(10))) {
            std::printf("round %d: the new answers did not all reach their cards\n", round);
            return 1;
        }
        // Splits one running timer in two: if the answers are in at 40 ms and the frame is out at
        // 47 ms, the round gives 40 ms for the state and 7 ms for the frame.
        const qint64 applied = timer.nsecsElapsed();
        nextFrame();
        answerTimes.push_back(double(applied) / 1e6);
        frameTimes.push_back(double(timer.nsecsElapsed() - applied) / 1e6);
    }
    const double idleMedian = median(idleFrames);
    const double answerMedian = median(answerTimes);
    const double frameMedian = median(frameTimes);
    std::printf("refresh to every card's state (loopback HTTP): %9.2f ms (median of %d rounds)\n", answerMedian, pageRounds);
    std::printf("then to the first frame with every card:       %9.2f ms\n", frameMedian);
    std::printf("a frame of the same page with nothing changed: %9.2f ms\n", idleMedian);
    // A refresh's first frame against a frame of the same page: what the new figures cost to show.
    std::printf("ratio first frame / unchanged frame: %.2f (target at most 1.2)\n", frameMedian / idleMedian);

    // 3. The trend chart of 90 days.
    TrendChart chart;
    const json::value ninety = json::value(trend(90, false));
    TrendPoints points = trendPoints(&ninety);
    chart.setDays(90);
    chart.setTrend(points);
    chart.setSize(QSizeF(1220, 120));
    // The same size as the chart, so nothing is clipped or left over, in a premultiplied format
    // that Qt's raster painter handles efficiently.
    QImage target(1220, 120, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < paintsPerRound; ++i) {
            // Cleared every time, so that paints do not pile up on each other; the clearing is
            // part of the measured time. The painter ends with each pass, before the image is
            // filled again.
            target.fill(Qt::transparent);
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            chart.paint(&painter);
        }
        paints.push_back(double(timer.nsecsElapsed()) / paintsPerRound / 1e6);
    }
    const double paintMedian = median(paints);
    std::printf("trend chart paint of %lld points, 1220x120: %7.3f ms (median of %d rounds)\n", qint64(points.size()),
                paintMedian, rounds);
    // A frame at 60 Hz lasts 1000 / 60 = 16.667 ms, so a paint of 2 ms would print a ratio of
    // 0.120. The last digit of sink is printed so that part 1's results have a visible use.
    std::printf("one frame at 60 Hz:                        %7.3f ms; ratio %.3f (target at most 1)   [%zu]\n", 1000.0 / 60,
                paintMedian / (1000.0 / 60), sink % 10);
    return 0;
}
