// Paging through the officer list as a user does: 1,000 of the fake server's officers, 50 pages of
// 20, on loopback.
// 1. Per page, from the answer to the list's rows (the client's decode, the page record, the rows
//    with their status labels, in the list's model), beside a bare Boost.JSON parse of the body.
// 2. Per page, from "Trang sau" to the frame that shows the new rows on the real list page, beside a
//    bare GET of the same page plus a frame of a bare ListView of 20 rows of two texts.
// 3. The peak memory after page 50 beside the peak after page 1.
// Prints the medians and the ratios. Run it under Xvfb:
//     xvfb-run -s "-screen 0 1280x720x24" build/debug/bench/management_list/bench_management_list

#include "core/network/api_client_core.h"
#include "core/providers/graph_fixture.h"
#include "features/management/management_clock.h"
#include "features/management/management_list_state.h"
#include "support/fake_server/demo_server.h"
#include "support/fake_server/session_registry.h"
#include "support/paging_bench.h"
#include "support/scroll_bench.h"

#include <QGuiApplication>
#include <boost/json/parse.hpp>


using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

constexpr int kPages = 50;
constexpr int kOfficers = kPages * 20;
constexpr int kRounds = 200;

const QByteArray kPageView = R"(
import QtQuick
import Vudar.Widgets
import Vudar.Management
AppFrame {
    id: root
    required property ContainerHandle container
    required property var session
    themeAnimationDuration: 0
    homeProperties: ({ container: root.container, session: root.session, module: 0 })
    homePage: Component { ManagementListPage {} }
}
)";

ManagementListState *findState(QObject *root)
{
    return root->findChild<ManagementListState *>();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    demo::ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 4;
    options.managementOfficers = kOfficers;
    demo::DemoServer server(options);
    const demo::DemoUser *admin = server.data().userByLogin(QStringLiteral("quantri"));
    if (!admin)
        return 1;

    const auto url = [&server](int page) {
        return server.baseUrl().resolved(
            QUrl(QStringLiteral("/api/erp-mobile/v1/management/officers?page=%1&per_page=20").arg(page)));
    };

    // 1. The answer to the rows, page by page.
    const auto &issued = server.sessions().issue(*admin, QStringLiteral("bench"), QStringLiteral("bench"), server.now());
    QNetworkAccessManager network;
    std::vector<QByteArray> bodies;
    for (int page = 1; page <= kPages; ++page)
        bareGets(network, url(page), 1, issued.accessToken.toUtf8(), "bench", [&bodies](const QByteArray &body) { bodies.push_back(body); });
    PagingFigures f{.rowsName = "answer to the list's rows:", .bodyBytes = qint64(bodies.front().size())};
    ManagementRecordListModel model;
    for (int round = 0; round < kRounds / kPages + 1; ++round) {
        for (const QByteArray &body : bodies) {
            QElapsedTimer timer;
            timer.start();
            const json::value value = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
            f.sink += value.as_object().size();
            f.bare.push_back(double(timer.nsecsElapsed()) / 1000.0);
            timer.restart();
            std::optional<json::value> decoded = apiclient::decodeJson(body);
            const json::object &data = decoded->as_object().at("data").as_object();
            const ManagementPage page = ManagementPage::fromJson(data);
            model.setRows(managementListRows(page, ManagementModule::officers));
            f.sink += std::size_t(model.rowCount());
            f.rows.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
    }

    // 2. "Trang sau" to the frame, on the real page over the signed-in application graph.
    GraphFixture g{{rt::overrideWithValue(appConfigProvider,
                                          AppConfig::forTestingErp(server.backend().url(QStringLiteral("/api/v1")),
                                                                   server.backend().wsUrl(QStringLiteral("/api/v1/realtime"))))}};
    g.connectivity->set(true);
    g.restored();
    if (waitForTask(g.auth()->signInWithPassword(admin->login, admin->mfaCode, admin->password)))
        return 1;
    const AuthSessionPtr session = sessionOf(g.container->read(authControllerProvider));
    rt::ContainerHandle handle(*g.container);
    {
        QmlHarness h(QSize(1000, 1400));
        if (!h.loadInline(kPageView, {{QStringLiteral("container"), QVariant::fromValue(&handle)},
                                      {QStringLiteral("session"), QVariant::fromValue(session)}})) {
            std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
            return 1;
        }
        h.waitForFrame();
        ManagementListState *state = nullptr;
        pumpUntil([&] { return (state = findState(h.root())) && !state->loading(); }, std::chrono::seconds(10));
        if (!state || state->rows()->rowCount() != 20)
            return 1;
        nextFrame(h.window());
        f.peakFirst = peakKiB();
        f.paged = pageThrough(*state, h.window(), kPages);
        f.peakLast = peakKiB();
        if (state->page() != kPages)
            return 1;
    }
    f.baseline = barePaging(network, url, issued.accessToken.toUtf8(), kPages);
    printPagingFigures(f, kPages, "officers");
    return 0;
}
