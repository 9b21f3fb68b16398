// What the paging benchmarks share: a bare list of 20 rows paged by bare GETs, the real page's
// "Trang sau" to the frame that shows the next rows, and the printed figures.
#pragma once

#include "core/network/api_client_core.h"
#include "core/providers/graph_fixture.h"
#include "support/bare_gets.h"
#include "support/fake_server/demo_server.h"
#include "support/median.h"
#include "support/page_host.h"
#include "support/qml_harness.h"
#include "support/scroll_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QStringListModel>
#include <boost/json/parse.hpp>

#include <cstdio>
#include <functional>
#include <vector>

namespace vudar::testing {

inline const QByteArray kBarePagedList = R"(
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

// Waits for the next frame the window swaps.
inline void nextFrame(QQuickWindow *window)
{
    bool swapped = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
    window->requestUpdate();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
}

// Pages 2 to `pages` of a list state (nextPage(), answerSerial()), each until the frame after its answer.
template <typename State>
std::vector<double> pageThrough(State &state, QQuickWindow *window, int pages)
{
    std::vector<double> times;
    for (int page = 2; page <= pages; ++page) {
        const int serial = state.answerSerial();
        QElapsedTimer timer;
        timer.start();
        state.nextPage();
        while (state.answerSerial() == serial)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        nextFrame(window);
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    return times;
}

// The same pages as bare GETs, each shown as 20 rows of two texts in a bare ListView.
inline std::vector<double> barePaging(QNetworkAccessManager &network, const std::function<QUrl(int)> &url,
                                      const QByteArray &token, int pages)
{
    std::vector<double> times;
    QmlHarness h(QSize(1000, 1400));
    QStringListModel list;
    if (!h.loadInline(kBarePagedList, {{QStringLiteral("rows"), QVariant::fromValue(&list)}}))
        return times;
    h.waitForFrame();
    for (int page = 2; page <= pages; ++page) {
        QElapsedTimer timer;
        timer.start();
        QStringList names;
        bareGets(network, url(page), 1, token, "bench", [&names](const QByteArray &body) {
            for (int i = 0; i < 20; ++i)
                names.push_back(QString::number(body.size() + i));
        });
        list.setStringList(names);
        nextFrame(h.window());
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    return times;
}

// The application graph signed in on the demo server, and a page view loaded over it with its
// `container` and `session`.
struct DemoPageGraph {
    GraphFixture g;
    AuthSessionPtr session;
    std::unique_ptr<rt::ContainerHandle> handle;

    explicit DemoPageGraph(demo::DemoServer &server)
        : g{{rt::overrideWithValue(appConfigProvider,
                                   AppConfig::forTestingErp(server.backend().url(QStringLiteral("/api/v1")),
                                                            server.backend().wsUrl(QStringLiteral("/api/v1/realtime"))))}}
    {
        g.connectivity->set(true);
        g.restored();
    }
    bool signIn(const demo::DemoUser &user)
    {
        if (waitForTask(g.auth()->signInWithPassword(user.login, user.mfaCode, user.password)))
            return false;
        session = sessionOf(g.container->read(authControllerProvider));
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        return bool(session);
    }
    bool load(QmlHarness &h, const QByteArray &view)
    {
        if (!h.loadInline(view, {{QStringLiteral("container"), QVariant::fromValue(handle.get())},
                                 {QStringLiteral("session"), QVariant::fromValue(session)}})) {
            std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
            return false;
        }
        h.waitForFrame();
        return true;
    }
    // A page in the application's frame, handed `session` besides the container.
    bool load(QmlHarness &h, HostedPage page)
    {
        page.frame.prepend("required property var session");
        page.handed.prepend("session");
        return load(h, hostedPageView(page));
    }
};

struct PagingFigures {
    const char *rowsName;
    qint64 bodyBytes = 0;
    std::vector<double> bare, rows, paged, baseline;
    qint64 peakFirst = 0;
    qint64 peakLast = 0;
    std::size_t sink = 0;
};

// The bodies of pages 1 to `pages`.
inline std::vector<QByteArray> fetchPages(QNetworkAccessManager &network, const std::function<QUrl(int)> &url,
                                          const QByteArray &token, int pages)
{
    std::vector<QByteArray> bodies;
    for (int page = 1; page <= pages; ++page)
        bareGets(network, url(page), 1, token, "bench", [&bodies](const QByteArray &body) { bodies.push_back(body); });
    return bodies;
}

// Each body `rounds` times: a bare parse, then the client's decode and `toRows` of its "data", which
// fills the list's model and gives its row count.
template <typename ToRows>
void timeAnswers(const std::vector<QByteArray> &bodies, int rounds, PagingFigures &f, ToRows toRows)
{
    namespace json = boost::json;
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray &body : bodies) {
            QElapsedTimer timer;
            timer.start();
            const json::value value = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
            f.sink += value.as_object().size();
            f.bare.push_back(double(timer.nsecsElapsed()) / 1000.0);
            timer.restart();
            std::optional<json::value> decoded = apiclient::decodeJson(body);
            f.sink += std::size_t(toRows(decoded->as_object().at("data").as_object()));
            f.rows.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
    }
}

// The real page's state once its first page shows `rows(state)` of 20, then pages 2 to `pages`, with
// the peak memory before and after; false when it never got there.
template <typename State, typename Rows>
bool pageTheRealList(QmlHarness &h, int pages, PagingFigures &f, Rows rows)
{
    State *state = nullptr;
    pumpUntil([&] { return (state = h.root()->findChild<State *>()) && !state->loading(); }, std::chrono::seconds(10));
    if (!state || rows(*state) != 20)
        return false;
    nextFrame(h.window());
    f.peakFirst = peakKiB();
    f.paged = pageThrough(*state, h.window(), pages);
    f.peakLast = peakKiB();
    return state->page() == pages;
}

inline void printPagingFigures(const PagingFigures &f, int pages, const char *noun)
{
    const double bareMedian = median(f.bare);
    const double rowsMedian = median(f.rows);
    const double pagedMedian = median(f.paged);
    const double baselineMedian = median(f.baseline);
    std::printf("answer: %lld bytes a page, %d pages of 20 %s\n", f.bodyBytes, pages, noun);
    std::printf("bare Boost.JSON parse:          %9.1f us per page (median)\n", bareMedian);
    std::printf("%-31s %9.1f us per page (median)\n", f.rowsName, rowsMedian);
    std::printf("ratio: %.2f (target at most 3)\n", rowsMedian / bareMedian);
    std::printf("bare GET and a bare list frame: %9.1f us per page (median)\n", baselineMedian);
    std::printf("\"Trang sau\" to its frame:       %9.1f us per page (median)\n", pagedMedian);
    std::printf("ratio: %.2f (target at most 1.5)\n", pagedMedian / baselineMedian);
    std::printf("peak memory after page 1: %lld KiB, after page %d: %lld KiB\n", f.peakFirst, pages, f.peakLast);
    std::printf("ratio: %.3f (target at most 1.2)   [%zu]\n", double(f.peakLast) / double(f.peakFirst), f.sink % 10);
}

} // namespace vudar::testing
