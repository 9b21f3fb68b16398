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
#include "support/bare_gets.h"
#include "support/fake_server/demo_server.h"
#include "support/fake_server/session_registry.h"
#include "support/median.h"
#include "support/qml_harness.h"
#include "support/scroll_bench.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QStringListModel>
#include <boost/json/parse.hpp>

#include <cstdio>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

constexpr int kPages = 50;
constexpr int kOfficers = kPages * 20;
constexpr int kRounds = 200;

const QByteArray kBareView = R"(
import QtQuick
ListView {
    id: list
    required property var rows
    model: rows
    reuseItems: true
    delegate: Column {
        required property string display
        width: ListView.view.width
        height: 64
        Text { text: display; font.pixelSize: 15 }
        Text { text: display; font.pixelSize: 13; color: "gray" }
    }
}
)";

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

// Waits for the next frame the window swaps.
void nextFrame(QQuickWindow *window)
{
    bool swapped = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
    window->requestUpdate();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
}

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

    // 1. The answer to the rows, page by page.
    const auto &issued = server.sessions().issue(*admin, QStringLiteral("bench"), QStringLiteral("bench"), server.now());
    QNetworkAccessManager network;
    std::vector<QByteArray> bodies;
    for (int page = 1; page <= kPages; ++page) {
        const QUrl url = server.baseUrl().resolved(
            QUrl(QStringLiteral("/api/erp-mobile/v1/management/officers?page=%1&per_page=20").arg(page)));
        bareGets(network, url, 1, issued.accessToken.toUtf8(), "bench", [&bodies](const QByteArray &body) { bodies.push_back(body); });
    }
    std::vector<double> bare, rows;
    ManagementRecordListModel model;
    std::size_t sink = 0;
    for (int round = 0; round < kRounds / kPages + 1; ++round) {
        for (const QByteArray &body : bodies) {
            QElapsedTimer timer;
            timer.start();
            const json::value value = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
            sink += value.as_object().size();
            bare.push_back(double(timer.nsecsElapsed()) / 1000.0);
            timer.restart();
            std::optional<json::value> decoded = apiclient::decodeJson(body);
            const json::object &data = decoded->as_object().at("data").as_object();
            const ManagementPage page = ManagementPage::fromJson(data);
            model.setRows(managementListRows(page, ManagementModule::officers));
            sink += std::size_t(model.rowCount());
            rows.push_back(double(timer.nsecsElapsed()) / 1000.0);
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
    std::vector<double> paged, baseline;
    qint64 peakFirst = 0;
    qint64 peakLast = 0;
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
        peakFirst = peakKiB();
        for (int page = 2; page <= kPages; ++page) {
            const int serial = state->answerSerial();
            QElapsedTimer timer;
            timer.start();
            state->nextPage();
            while (state->answerSerial() == serial)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            nextFrame(h.window());
            paged.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
        peakLast = peakKiB();
        if (state->page() != kPages)
            return 1;
    }
    {
        QmlHarness h(QSize(1000, 1400));
        QStringListModel list;
        if (!h.loadInline(kBareView, {{QStringLiteral("rows"), QVariant::fromValue(&list)}}))
            return 1;
        h.waitForFrame();
        for (int page = 2; page <= kPages; ++page) {
            const QUrl url = server.baseUrl().resolved(
                QUrl(QStringLiteral("/api/erp-mobile/v1/management/officers?page=%1&per_page=20").arg(page)));
            QElapsedTimer timer;
            timer.start();
            QStringList names;
            bareGets(network, url, 1, issued.accessToken.toUtf8(), "bench", [&names](const QByteArray &body) {
                for (int i = 0; i < 20; ++i)
                    names.push_back(QString::number(body.size() + i));
            });
            list.setStringList(names);
            nextFrame(h.window());
            baseline.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
    }

    const double bareMedian = median(bare);
    const double rowsMedian = median(rows);
    const double pagedMedian = median(paged);
    const double baselineMedian = median(baseline);
    std::printf("answer: %lld bytes a page, %d pages of 20 officers\n", qint64(bodies.front().size()), kPages);
    std::printf("bare Boost.JSON parse:          %9.1f us per page (median)\n", bareMedian);
    std::printf("answer to the list's rows:      %9.1f us per page (median)\n", rowsMedian);
    std::printf("ratio: %.2f (target at most 3)\n", rowsMedian / bareMedian);
    std::printf("bare GET and a bare list frame: %9.1f us per page (median)\n", baselineMedian);
    std::printf("\"Trang sau\" to its frame:       %9.1f us per page (median)\n", pagedMedian);
    std::printf("ratio: %.2f (target at most 1.5)\n", pagedMedian / baselineMedian);
    std::printf("peak memory after page 1: %lld KiB, after page %d: %lld KiB\n", peakFirst, kPages, peakLast);
    std::printf("ratio: %.3f (target at most 1.2)   [%zu]\n", double(peakLast) / double(peakFirst), sink % 10);
    return 0;
}
