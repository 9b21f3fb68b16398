// The chat's send path over the real provider graph and a loopback fake backend: from the send
// action to the pending (optimistic) row in the messages model, and to the confirmed row, against
// a bare QNetworkAccessManager POST of the same body to the same server. The kinds take turns and
// each is timed once what the one before left has settled. Prints medians of several runs and the
// ratio of the whole path to the bare request.

#include "features/chat/chat_fixture.h"
#include "features/chat/chat_messages_model.h"
#include "features/chat/chat_screen_state.h"
#include "core/repositories/repository_providers.h"
#include "runtime/container_handle.h"
#include "runtime/snack_bars.h"
#include "support/median.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>
#include <vector>

using namespace vudar;
using namespace vudar::testing;

namespace {

constexpr int kRuns = 60;

QString idOf(const chat::ChatMessagesModel &model, int row)
{
    return model.data(model.index(row), chat::ChatMessagesModel::MessageIdRole).toString();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    GraphFixture g;
    ChatServer server;
    startChat(g, server);
    g.backend.on("POST", messagesPath, [&server](const RecordedRequest &r) { return server.confirm(r, false); });

    rt::ContainerHandle handle(*g.container);
    rt::SnackBars bars;
    chat::ChatScreenState state;
    state.setContainer(&handle);
    state.setConversationValue(QVariant::fromValue(Conversation::fromJson(conversationMap())));
    state.setSnackBars(&bars);
    state.componentComplete();
    pumpUntil([&] { return state.pageStatus() == u"ready"; });
    const chat::ChatMessagesModel &model = *state.messages();

    const InboxRepository repository = g.container->read(inboxRepositoryProvider);
    QNetworkAccessManager manager;
    std::vector<double> optimisticMs, confirmedMs, repositoryMs, bareMs;
    // Timed where the model reports the rows, not where the loop below next looks.
    QElapsedTimer timer;
    int before = 0;
    double optimistic = -1;
    double confirmed = -1;
    const auto look = [&] {
        if (!timer.isValid() || model.rowCount() <= before)
            return;
        const bool local = idOf(model, 0).startsWith(u"local:");
        if (local && optimistic < 0)
            optimistic = timer.nsecsElapsed() / 1e6;
        if (!local && confirmed < 0)
            confirmed = timer.nsecsElapsed() / 1e6;
    };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, look);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, look);
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, look);
    // Lets what a send left behind (its reload of the first page) finish before the next timing.
    const auto settle = [] {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };

    // The three kinds take turns, so that the machine's load moves them alike.
    for (int run = 0; run < kRuns; ++run) {
        // The screen's send.
        before = model.rowCount();
        optimistic = confirmed = -1;
        const qsizetype reloads = g.backend.requestsTo(messagesPath, "GET").size();
        state.composerEdited(QStringLiteral("Dạ em gửi chị bảng giá, tin số %1").arg(run));
        pumpEvents();
        timer.start();
        state.send();
        if (!pumpUntil([&] { return confirmed >= 0; })) {
            std::fprintf(stderr, "send %d was not confirmed\n", run);
            return 1;
        }
        timer.invalidate();
        pumpUntil([&] { return !state.sending() && g.backend.requestsTo(messagesPath, "GET").size() > reloads; });
        settle();
        confirmedMs.push_back(confirmed);
        if (optimistic >= 0)
            optimisticMs.push_back(optimistic);
        const QByteArray body = g.backend.requestsTo(messagesPath, "POST").last().body;

        // The repository's own send, awaited directly: what the screen adds is the rest.
        QElapsedTimer direct;
        direct.start();
        waitForTask(repository.sendText(QStringLiteral("42"), false, QStringLiteral("Tin đo số %1").arg(run)));
        repositoryMs.push_back(direct.nsecsElapsed() / 1e6);
        settle();

        // The same body, bare, to the same server.
        QNetworkRequest request(g.backend.url(messagesPath));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Idempotency-Key", QByteArray::number(run));
        QElapsedTimer bareTimer;
        bareTimer.start();
        QNetworkReply *reply = manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        bareMs.push_back(bareTimer.nsecsElapsed() / 1e6);
        reply->deleteLater();
        settle();
    }

    const double bare = median(bareMs);
    const double whole = median(confirmedMs);
    std::printf("chat send, median of %d runs\n", kRuns);
    std::printf("  send -> optimistic row : %.2f ms (%zu of %d runs showed it before the confirmation)\n",
                optimisticMs.empty() ? 0.0 : median(optimisticMs), optimisticMs.size(), kRuns);
    std::printf("  send -> confirmed row  : %.2f ms\n", whole);
    std::printf("  repository sendText    : %.2f ms\n", median(repositoryMs));
    std::printf("  bare POST              : %.2f ms\n", bare);
    std::printf("  ratio whole / bare     : %.2f (target <= 1.2)\n", whole / bare);
    return 0;
}
