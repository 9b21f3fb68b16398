// Paging through "Lao động 360°" as a user does: 1,000 of the fake server's workers, 50 pages of 20,
// on loopback.
// 1. Per page, from the answer to the cards (the client's decode, the rows, each card, in the list's
//    model), beside a bare Boost.JSON parse of the body.
// 2. Per page, from "Trang sau" to the frame that shows the new cards on the real page, beside a bare
//    GET of the same page plus a frame of a bare ListView of 20 rows of two texts.
// 3. The peak memory after page 50 beside the peak after page 1.
// Prints the medians and the ratios. Run it under Xvfb:
//     xvfb-run -s "-screen 0 1280x720x24" build/release/bench/workers_list/bench_workers_list

#include "features/management/workers/workers_list_state.h"
#include "support/fake_server/session_registry.h"
#include "support/paging_bench.h"

#include <QGuiApplication>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

constexpr int kPages = 50;
constexpr int kRounds = 200;

const HostedPage kPage{.page = "WorkersPage {}", .imports = {"Vudar.Management"}};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    demo::ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 4;
    options.managementWorkers = kPages * 20;
    demo::DemoServer server(options);
    const demo::DemoUser *admin = server.data().userByLogin(QStringLiteral("quantri"));
    if (!admin)
        return 1;
    const auto url = [&server](int page) {
        return server.baseUrl().resolved(QUrl(QStringLiteral("/api/erp-mobile/v1/workers?page=%1&per_page=20").arg(page)));
    };

    // 1. The answer to the cards, page by page.
    const auto &issued = server.sessions().issue(*admin, QStringLiteral("bench"), QStringLiteral("bench"), server.now());
    const QByteArray token = issued.accessToken.toUtf8();
    QNetworkAccessManager network;
    const std::vector<QByteArray> bodies = fetchPages(network, url, token, kPages);
    PagingFigures f{.rowsName = "answer to the cards:", .bodyBytes = qint64(bodies.front().size())};
    ManagementWorkerCardModel model;
    timeAnswers(bodies, kRounds / kPages + 1, f, [&model](const json::object &data) {
        model.setCards(workerCards(data));
        return model.rowCount();
    });

    // 2. "Trang sau" to the frame, on the real page over the signed-in application graph.
    DemoPageGraph graph(server);
    if (!graph.signIn(*admin))
        return 1;
    {
        QmlHarness h(QSize(1000, 1400));
        if (!graph.load(h, kPage))
            return 1;
        if (!pageTheRealList<ManagementWorkersState>(h, kPages, f, [](auto &s) { return s.cards()->rowCount(); }))
            return 1;
    }
    f.baseline = barePaging(network, url, token, kPages);
    printPagingFigures(f, kPages, "workers");
    return 0;
}
