// The chat's send path over the real provider graph and a loopback fake backend: from the send
// action to the pending (optimistic) row in the messages model, and to the confirmed row, against
// a bare QNetworkAccessManager POST of the same body to the same server. Prints medians of
// several runs and the ratio of the whole path to the bare request.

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

constexpr int kRuns = 25;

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

    std::vector<double> optimisticMs, confirmedMs, bareMs;
    QByteArray lastBody;
    for (int run = 0; run < kRuns; ++run) {
        const int before = model.rowCount();
        state.composerEdited(QStringLiteral("Dạ em gửi chị bảng giá, tin số %1").arg(run));
        pumpEvents();
        QElapsedTimer timer;
        timer.start();
        state.send();
        double optimistic = -1;
        const bool done = pumpUntil([&] {
            if (optimistic < 0 && model.rowCount() > before && idOf(model, 0).startsWith(u"local:"))
                optimistic = timer.nsecsElapsed() / 1e6;
            return model.rowCount() > before && !idOf(model, 0).startsWith(u"local:");
        });
        const double confirmed = timer.nsecsElapsed() / 1e6;
        if (!done) {
            std::fprintf(stderr, "send %d was not confirmed\n", run);
            return 1;
        }
        pumpUntil([&] { return !state.sending(); });
        confirmedMs.push_back(confirmed);
        if (optimistic >= 0)
            optimisticMs.push_back(optimistic);
        lastBody = g.backend.requestsTo(messagesPath, "POST").last().body;
        pumpEvents(5);
    }

    // The repository's own send, awaited directly: what the screen adds is the rest.
    std::vector<double> repositoryMs;
    const InboxRepository repository = g.container->read(inboxRepositoryProvider);
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        waitForTask(repository.sendText(QStringLiteral("42"), false, QStringLiteral("Tin đo số %1").arg(run)));
        repositoryMs.push_back(timer.nsecsElapsed() / 1e6);
    }

    // The same body, bare, to the same server.
    QNetworkAccessManager manager;
    for (int run = 0; run < kRuns; ++run) {
        QNetworkRequest request(g.backend.url(messagesPath));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Idempotency-Key", QByteArray::number(run));
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = manager.post(request, lastBody);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
        reply->deleteLater();
    }

    const double bare = median(bareMs);
    const double whole = median(confirmedMs);
    std::printf("chat send, median of %d runs\n", kRuns);
    std::printf("  send -> optimistic row : %.2f ms (%zu of %d runs showed it before the confirmation)\n",
                optimisticMs.empty() ? 0.0 : median(optimisticMs), optimisticMs.size(), kRuns);
    std::printf("  send -> confirmed row  : %.2f ms\n", whole);
    std::printf("  repository sendText    : %.2f ms\n", median(repositoryMs));
    std::printf("  bare POST              : %.2f ms\n", bare);
    std::printf("  ratio whole / bare     : %.2f (target <= 1.5)\n", whole / bare);
    return 0;
}
