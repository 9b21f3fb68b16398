// From the month view's answer (the fake server's team view of last month: its days and a page of
// 30 requests) to the page's rows in its two models, beside the bare Boost.JSON parse of the same
// body. Prints the median per answer of several rounds and the ratio.

#include "core/network/api_client_core.h"
#include "features/attendance/own/attendance_list_models.h"
#include "features/attendance/own/attendance_month.h"
#include "support/bare_gets.h"
#include "support/fake_server/demo_server.h"
#include "support/fake_server/session_registry.h"
#include "support/median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <boost/json/parse.hpp>

#include <cstdio>

using namespace vudar;
using vudar::testing::median;
namespace json = boost::json;

namespace {

constexpr int rounds = 9;
constexpr int answersPerRound = 300;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::demo::ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    testing::demo::DemoServer server(options);
    const testing::demo::DemoUser *manager = server.data().userByLogin(QStringLiteral("quanly"));
    if (!manager) {
        std::fprintf(stderr, "the seed has no manager\n");
        return 1;
    }
    const auto &issued = server.sessions().issue(*manager, QStringLiteral("bench"), QStringLiteral("bench"), server.now());
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(7 * 3600).date();
    // Last month: a whole month of days.
    const QString month = QDate(today.year(), today.month(), 1).addMonths(-1).toString(QStringLiteral("yyyy-MM"));
    QByteArray body;
    QNetworkAccessManager manager_;
    testing::bareGets(manager_,
                      server.baseUrl().resolved(QUrl(QStringLiteral("/api/erp-mobile/v1/attendance?month=%1&scope=team&page=1&per_page=30").arg(month))),
                      1, issued.accessToken.toUtf8(), "bench", [&body](const QByteArray &answer) { body = answer; });
    const json::value parsed = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
    const json::object &data = parsed.as_object().at("data").as_object();
    std::printf("answer: %lld bytes, %zu daily records, %zu requests\n", qint64(body.size()),
                data.at("daily").as_array().size(), data.at("requests").as_array().size());

    std::vector<double> bare;
    std::vector<double> page;
    AttendanceDailyModel daily;
    AttendanceRequestModel requests;
    AttendanceRowContext context;
    context.team = true;
    context.actionsAllowed = true;
    context.today = today;
    std::size_t sink = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < answersPerRound; ++i) {
            const json::value value = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
            sink += value.as_object().size();
        }
        bare.push_back(double(timer.nsecsElapsed()) / answersPerRound / 1000.0);
        timer.restart();
        for (int i = 0; i < answersPerRound; ++i) {
            // What the page does with an answer: the client's decode as the month's call asks it
            // (one arena), the gateway's envelope, the month view, the rows.
            std::optional<json::value> value = apiclient::decodeJson(body, true);
            json::object *answer = value ? value->if_object() : nullptr;
            json::value *data = answer ? answer->if_contains("data") : nullptr;
            if (!data || !data->is_object())
                return 1;
            const auto month = std::make_shared<const json::object>(std::move(data->get_object()));
            const AttendanceMonthView view = AttendanceMonthView::fromJson(*month);
            // Emptied first, so that every answer fills the rows anew.
            daily.setRows({}, context);
            requests.setRows({}, context);
            daily.setRows(view.daily, context);
            requests.setRows(view.requests, context);
            sink += std::size_t(daily.rowCount() + requests.rowCount());
        }
        page.push_back(double(timer.nsecsElapsed()) / answersPerRound / 1000.0);
    }
    const double bareMedian = median(bare);
    const double pageMedian = median(page);
    std::printf("bare Boost.JSON parse:      %8.1f us per answer (median of %d rounds)\n", bareMedian, rounds);
    std::printf("answer to the page's rows:  %8.1f us per answer (median of %d rounds)\n", pageMedian, rounds);
    std::printf("ratio: %.2f (target at most 1.5)   [%zu]\n", pageMedian / bareMedian, sink % 10);
    return 0;
}
