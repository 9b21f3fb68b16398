// Reading the document library's pages of 12 from the fake server on loopback: per page, from the
// answer to the list's rows (the client's decode, the strict page parse, the rows the list shows),
// beside a bare Boost.JSON parse of the same body. Prints the medians and the ratio.
//     build/debug/bench/document_library/bench_document_library

#include "core/network/api_client_core.h"
#include "features/management/library/document_library_state.h"
#include "support/bare_gets.h"
#include "support/fake_server/demo_server.h"
#include "support/fake_server/session_registry.h"
#include "support/median.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <boost/json/parse.hpp>

#include <cstdio>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

constexpr int kRounds = 2000;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    demo::ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 4;
    demo::DemoServer server(options);
    const demo::DemoUser *admin = server.data().userByLogin(QStringLiteral("quantri"));
    if (!admin)
        return 1;
    const auto &issued = server.sessions().issue(*admin, QStringLiteral("bench"), QStringLiteral("bench"), server.now());
    QNetworkAccessManager network;
    std::vector<std::pair<qint64, QByteArray>> bodies;
    for (int page = 1; page <= 2; ++page) {
        const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/erp-mobile/v1/documents?q=&page=%1&per_page=12").arg(page)));
        bareGets(network, url, 1, issued.accessToken.toUtf8(), "bench",
                 [&bodies, page](const QByteArray &body) { bodies.push_back({page, body}); });
    }
    if (bodies.size() != 2)
        return 1;

    std::vector<double> bare, rows;
    std::size_t sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto &[page, body] = bodies[std::size_t(round % 2)];
        QElapsedTimer timer;
        timer.start();
        const json::value value = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
        sink += value.as_object().size();
        bare.push_back(double(timer.nsecsElapsed()) / 1000.0);
        timer.restart();
        std::optional<json::value> decoded = apiclient::decodeJson(body);
        const DocumentLibraryPage parsed = DocumentLibraryPage::parse(decoded->as_object().at("data"), page);
        sink += std::size_t(documentLibraryRows(parsed).size());
        rows.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    const double bareMedian = median(bare);
    const double rowsMedian = median(rows);
    std::printf("answer: %lld bytes for the first page of 12 documents\n", qint64(bodies.front().second.size()));
    std::printf("bare Boost.JSON parse:     %9.1f us per page (median)\n", bareMedian);
    std::printf("answer to the list's rows: %9.1f us per page (median)\n", rowsMedian);
    std::printf("ratio: %.2f (target at most 3)   [%zu]\n", rowsMedian / bareMedian, sink % 10);
    return 0;
}
