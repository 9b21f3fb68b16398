// Scrolling the inbox list: the fake server's conversations (--conversations, 10,000 by default),
// read in pages as the inbox reads them, in the inbox's list model and rows, scrolled from top to
// bottom over 5 s, beside a bare ListView of as many rows of two Texts with the same row height;
// then the inbox opens a chat of 2,000 messages over its list, and the peak memory is taken with
// both held. Each kind runs in a process of its own (so peak memory is its own) several times;
// prints the median frame count, p50 and p95 frame times and peak memory of both, and the ratios.
// Run it under Xvfb:
//     xvfb-run -s "-screen 0 1280x720x24" build/debug/bench/inbox_scroll/bench_inbox_scroll

#include "core/repositories/inbox_repository_core.h"
#include "features/chat/chat_messages_model.h"
#include "features/inbox/conversations/conversation_list_model.h"
#include "support/fake_server/demo_data.h"
#include "support/qml_harness.h"
#include "support/scroll_bench.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStringListModel>

#include <cstdio>
#include <vector>

using namespace vudar;
using namespace vudar::testing::demo;

namespace {

constexpr int kRuns = 5;
constexpr int kScrollMs = 5000;
constexpr std::size_t kPageSize = 60;
constexpr int kChatMessages = 2000;
constexpr int kChatMs = 1000;

const QByteArray kInboxView = R"(
import QtQuick
import Vudar.Chat
import Vudar.Inbox
import Vudar.Widgets
Item {
    id: root
    required property var rows
    property var chatRows: null
    ListView {
        id: list
        anchors.fill: parent
        model: root.rows
        reuseItems: true
        delegate: ConversationTile { width: ListView.view.width }
    }
    NumberAnimation { id: scroll; target: list; property: "contentY"; from: 0; to: list.contentHeight - list.height; duration: 5000 }
    // The chat opened over the list, as a conversation page is.
    Loader {
        anchors.fill: parent
        active: root.chatRows !== null
        sourceComponent: Rectangle {
            color: AppTheme.surface
            ChatList {
                anchors.fill: parent
                model: root.chatRows
                delegate: ChatMessageBubble {}
            }
        }
    }
    function start() { scroll.start() }
}
)";

// A chat of `count` messages, both ways, a minute apart, laid out as the chat screen lays them out.
QList<chat::ChatRow> chatTimeline(int count, const QDateTime &now)
{
    QList<ChatMessage> messages;
    messages.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDateTime at = now.addSecs(60 * qint64(i - count));
        messages.append(ChatMessage::fromJson(boost::json::object{
            {"id", std::to_string(100000 + i)},
            {"conversation_id", "42"},
            {"direction", i % 3 == 0 ? "outbound" : "inbound"},
            {"text", QStringLiteral("Dạ chị ơi, em gửi chị thông tin số %1 ạ").arg(i).toStdString()},
            {"created_at", at.toString(Qt::ISODate).toStdString()}}));
    }
    QList<chat::ChatRow> rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < messages.size(); ++i) {
        chat::ChatRow row;
        row.message = messages.at(i);
        row.placement = chat::timelinePlacement(messages.at(i), i > 0 ? &messages.at(i - 1) : nullptr,
                                                i + 1 < messages.size() ? &messages.at(i + 1) : nullptr, now);
        rows.append(std::move(row));
    }
    return rows;
}

// One run of one kind: "frames p50 p95 peak" on stdout.
int runOnce(const QString &kind, int conversations)
{
    GenerateOptions options;
    options.conversations = conversations;
    options.now = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    DemoData data = DemoData::generate(DemoData::loadSeed(QStringLiteral(VUDAR_FAKE_SERVER_SEED)), options);

    inbox::ConversationListModel inboxRows;
    // Outlives the view that shows it.
    chat::ChatMessagesModel chatRows;
    QStringListModel bareRows;
    if (kind == u"inbox") {
        // Read as the inbox reads them: pages of 60, each decoded by the repository's page reader.
        QList<Conversation> rows;
        rows.reserve(qsizetype(data.conversations.size()));
        for (std::size_t first = 0; first < data.conversations.size(); first += kPageSize) {
            boost::json::array records;
            for (std::size_t i = first; i < std::min(first + kPageSize, data.conversations.size()); ++i)
                records.push_back(data.conversationRecord(data.conversations.at(i), options.now));
            rows.append(inbox::conversationPageOf(CachedRead(boost::json::object{{"data", std::move(records)}})).items);
        }
        inboxRows.setNow(options.now);
        inboxRows.setConversations(rows);
    } else {
        QStringList rows;
        for (const ConversationRow &row : data.conversations)
            rows << Conversation::fromJson(data.conversationRecord(row, options.now))->customerName;
        bareRows.setStringList(rows);
    }

    vudar::testing::QmlHarness h({420, 720});
    QObject *model = kind == u"inbox" ? static_cast<QObject *>(&inboxRows) : &bareRows;
    // BENCH_BARE_ROWS=1 shows the inbox's model through the bare rows: the records' share of the cost.
    const bool inboxView = kind == u"inbox" && qEnvironmentVariableIsEmpty("BENCH_BARE_ROWS");
    if (!h.loadInline(inboxView ? kInboxView : vudar::testing::kBareScrollView, {{QStringLiteral("rows"), QVariant::fromValue(model)}})) {
        std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
        return 1;
    }
    h.waitForFrame();
    const std::vector<double> frames = vudar::testing::scrollFrames(h.window(), h.root(), kScrollMs);
    if (frames.empty())
        return 1;
    // Then the inbox opens a chat; the peak is taken with both held.
    if (kind == u"inbox") {
        chatRows.setTimeline(chatTimeline(kChatMessages, options.now));
        h.root()->setProperty("chatRows", QVariant::fromValue(static_cast<QObject *>(&chatRows)));
    }
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < kChatMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    vudar::testing::printRun(frames);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("conversations"), QStringLiteral("How many conversations."), QStringLiteral("n"),
                      QStringLiteral("10000")});
    parser.addOption({QStringLiteral("run"), QStringLiteral("One run of one kind (inbox or bare)."), QStringLiteral("kind")});
    parser.process(app);
    const int conversations = parser.value(QStringLiteral("conversations")).toInt();
    if (parser.isSet(QStringLiteral("run")))
        return runOnce(parser.value(QStringLiteral("run")), conversations);

    std::printf("%d conversations, %d ms scroll, median of %d runs\n", conversations, kScrollMs, kRuns);
    return vudar::testing::compareWithBare(QStringLiteral("inbox"),
                                           {QStringLiteral("--conversations"), QString::number(conversations)}, kRuns, 60000,
                                           conversations);
}
