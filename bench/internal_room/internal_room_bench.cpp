// The company room. First, scrolling: a room of 2,000 messages served in pages of 50 by the fake
// backend and read by the room as it reads them, drawn by its own bubbles in the reversed list and
// scrolled from the newest to the oldest end over 5 s, beside the bare ListView of bench/inbox_scroll
// (as many rows of two Texts, 100 px high). Each kind runs in a process of its own several times;
// prints the median frame count and p95 frame time of both and the ratios. Then sending: from the
// composer's send to the confirmed bubble in the room's model, against a bare QNetworkAccessManager
// POST of the same body to the same server, taking turns, each waited for in a blocking event loop;
// prints the medians and the ratio, and the same POST through the room's REST client alone.
// Run it under Xvfb:
//     xvfb-run -s "-screen 0 1280x720x24" build/debug/bench/internal_room/bench_internal_room

#include "features/internal/internal_fixture.h"

#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"
#include "features/internal/company/internal_room_state.h"
#include "runtime/container_handle.h"
#include "support/median.h"
#include "support/qml_harness.h"
#include "support/scroll_bench.h"

#include <QCommandLineParser>
#include <boost/json/parse.hpp>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace vudar;
using namespace vudar::testing;

namespace {

constexpr int kRuns = 5;
constexpr int kScrollMs = 5000;
constexpr int kMessages = 2000;
constexpr int kSends = 30;

const QByteArray kRoomView = R"(
import QtQuick
import Vudar.Widgets
import Vudar.Internal
Item {
    id: root
    required property var rows
    required property var container
    ChatList {
        id: list
        anchors.fill: parent
        model: root.rows
        followLatest: false
        delegate: InternalRoomMessage { container: root.container }
    }
    // From the newest end (at the bottom) to the oldest.
    NumberAnimation { id: scroll; target: list; property: "contentY"; to: list.originY; duration: 5000 }
    function start() { scroll.from = list.contentY; scroll.start() }
}
)";

// A room of kMessages: replies, reactions, pins and files here and there, as in the demo.
void fillRoom(RoomServer &server)
{
    server.fill(100001, 100000 + kMessages);
    for (auto it = server.messages.begin(); it != server.messages.end(); ++it) {
        const qint64 id = it.key();
        json::object &m = it.value();
        m["text"] = QStringLiteral("Chào cả nhà, ca chiều nay cần thêm %1 công nhân đóng gói ở KCN.").arg(id % 40).toStdString();
        if (id % 9 == 3)
            m["reply_to_id"] = std::to_string(id - 2);
        if (id % 5 == 1)
            m["reactions"] = json::array{json::object{{"emoji", "👍"}, {"count", 2}, {"mine", id % 10 == 1}}};
        if (id % 13 == 8)
            m["attachments"] = json::array{json::object{{"id", id}, {"name", "bang-luong.pdf"}, {"mime", "application/pdf"},
                                                        {"url", "/api/v1/internal/chat/attachments/" + std::to_string(id)}}};
        if (id % 7 == 0)
            m["author_id"] = "7";
    }
}

struct Room {
    RoomServer server;
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<internal::InternalRoomState> state;

    Room()
    {
        startRoom(g, server);
        pumpUntil([&] { return g.container->read(verifiedCapabilitiesProvider).has_value(); });
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        state = std::make_unique<internal::InternalRoomState>();
        state->setContainer(handle.get());
        state->setActive(true);
        state->componentComplete();
    }
    ~Room() { state.reset(); }
};

// One scroll of one kind: "frames p50 p95" on stdout.
int scrollOnce(const QString &kind)
{
    Room room;
    fillRoom(room.server);
    QStringListModel bareRows;
    QObject *model = &bareRows;
    if (kind == u"room") {
        // Read in pages of 50, as the room reads older pages.
        pumpUntil([&] { return room.state->messages()->rowCount() == 50; }, std::chrono::seconds(20));
        while (room.state->hasMore()) {
            const int rows = room.state->messages()->rowCount();
            room.state->loadOlder();
            pumpUntil([&] { return room.state->messages()->rowCount() > rows && !room.state->loading(); }, std::chrono::seconds(20));
        }
        if (room.state->messages()->rowCount() != kMessages) {
            std::fprintf(stderr, "the room read %d messages\n", room.state->messages()->rowCount());
            return 1;
        }
        model = room.state->messages();
    } else {
        QStringList rows;
        for (const json::object &m : std::as_const(room.server.messages))
            rows << QString::fromUtf8(m.at("text").as_string().c_str());
        bareRows.setStringList(rows);
    }

    vudar::testing::QmlHarness h({520, 720});
    if (!h.loadInline(kind == u"room" ? kRoomView : vudar::testing::kBareScrollView,
                      {{QStringLiteral("rows"), QVariant::fromValue(model)},
                       {QStringLiteral("container"), QVariant::fromValue(room.handle.get())}})) {
        std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
        return 1;
    }
    h.waitForFrame();
    std::vector<double> frames;
    QElapsedTimer clock;
    const QMetaObject::Connection counting = QObject::connect(h.window(), &QQuickWindow::frameSwapped, h.window(), [&] {
        if (clock.isValid())
            frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    });
    QMetaObject::invokeMethod(h.root(), "start");
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < kScrollMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(counting);
    if (frames.empty())
        return 1;
    const std::size_t count = frames.size();
    std::sort(frames.begin(), frames.end());
    std::printf("%zu %.2f %.2f\n", count, frames[count / 2], frames[std::min(count - 1, count * 95 / 100)]);
    return 0;
}

int sends()
{
    Room room;
    room.server.fill(1001, 1050);
    pumpUntil([&] { return room.state->messages()->rowCount() == 50 && !room.state->loading(); });
    const internal::InternalMessagesModel &model = *room.state->messages();
    QNetworkAccessManager manager;
    std::vector<double> confirmedMs, bareMs, clientMs;
    QElapsedTimer timer;
    int before = 0;
    double confirmed = -1;
    QEventLoop waiting;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] {
        if (timer.isValid() && model.rowCount() > before && confirmed < 0) {
            confirmed = timer.nsecsElapsed() / 1e6;
            waiting.quit();
        }
    });
    const auto settle = [] {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    for (int run = 0; run < kSends; ++run) {
        before = model.rowCount();
        confirmed = -1;
        room.state->composerEdited(QStringLiteral("Chiều nay họp giao ban lúc 16 giờ, tin số %1").arg(run));
        pumpEvents();
        // Waited for as the bare POST is, in a blocking event loop: a loop that spins takes the
        // processor from the network's own thread on a busy machine.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &waiting, &QEventLoop::quit);
        limit.start(5000);
        timer.start();
        room.state->send();
        if (confirmed < 0)
            waiting.exec();
        if (confirmed < 0) {
            std::fprintf(stderr, "send %d was not confirmed\n", run);
            return 1;
        }
        timer.invalidate();
        pumpUntil([&] { return !room.state->sending(); });
        settle();
        confirmedMs.push_back(confirmed);
        const QByteArray body = room.g.backend.requestsTo(roomPath, "POST").last().body;

        QNetworkRequest request(room.g.backend.url(roomPath));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QElapsedTimer bareTimer;
        bareTimer.start();
        QNetworkReply *reply = manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        bareMs.push_back(bareTimer.nsecsElapsed() / 1e6);
        reply->deleteLater();
        settle();
        // The same body through the room's REST client alone: what of the difference is the client's.
        {
            const std::shared_ptr<ApiClient> client = room.g.container->read(apiClientProvider);
            const RequestBody json(boost::json::parse(body.toStdString()));
            QElapsedTimer clientTimer;
            clientTimer.start();
            bool done = false;
            QEventLoop clientLoop;
            QCoro::Task<ApiResponse> post = client->post(QStringLiteral("/internal/chat"), json);
            const auto finish = [&done, &clientLoop](const ApiResponse &) {
                done = true;
                clientLoop.quit();
            };
            post.then(finish);
            if (!done)
                clientLoop.exec();
            clientMs.push_back(clientTimer.nsecsElapsed() / 1e6);
        }
        settle();
    }
    const double whole = median(confirmedMs);
    const double bare = median(bareMs);
    std::printf("room send, median of %d turns\n", kSends);
    std::printf("  send -> confirmed bubble : %.2f ms\n", whole);
    std::printf("  bare POST                : %.2f ms\n", bare);
    std::printf("  REST client POST alone   : %.2f ms\n", median(clientMs));
    std::printf("  ratio whole / bare       : %.2f (target <= 1.2)\n", whole / bare);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("run"), QStringLiteral("One scroll of one kind (room or bare)."), QStringLiteral("kind")});
    parser.addOption({QStringLiteral("sends"), QStringLiteral("Only the sends (as a profiler runs them).")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("run")))
        return scrollOnce(parser.value(QStringLiteral("run")));
    if (parser.isSet(QStringLiteral("sends")))
        return sends();

    std::vector<double> frames[2], p50[2], p95[2];
    const QString kinds[2] = {QStringLiteral("bare"), QStringLiteral("room")};
    for (int run = 0; run < kRuns; ++run) {
        for (int k = 0; k < 2; ++k) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), kinds[k]});
            child.waitForFinished(120000);
            const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || values.size() != 3) {
                std::fprintf(stderr, "run %s failed: %s\n", qPrintable(kinds[k]), child.readAllStandardError().constData());
                return 1;
            }
            frames[k].push_back(values[0].toDouble());
            p50[k].push_back(values[1].toDouble());
            p95[k].push_back(values[2].toDouble());
        }
    }
    std::printf("%d messages, %d ms scroll, median of %d runs\n", kMessages, kScrollMs, kRuns);
    for (int k = 0; k < 2; ++k)
        std::printf("%-5s frames %6.0f  p50 %6.2f ms  p95 %6.2f ms\n", qPrintable(kinds[k]), median(frames[k]), median(p50[k]),
                    median(p95[k]));
    std::printf("ratios: frames %.3f (target >= 0.95)  p95 %.3f (target <= 1.2)\n", median(frames[1]) / median(frames[0]),
                median(p95[1]) / median(p95[0]));
    return sends();
}
