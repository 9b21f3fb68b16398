// The chat screen's state over the real provider graph, the fake backend and a real in-memory
// database: sending with retries under one idempotency key, the Messenger reply window, drafts
// across reopening, and a change of account while the chat is open.

#include "features/chat/chat_fixture.h"
#include "features/chat/chat_screen_state.h"
#include "runtime/container_handle.h"
#include "runtime/snack_bars.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::chat::ChatScreenState;
using vudar::testing::DeferredResponse;
using vudar::testing::Fault;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

struct Screen {
    rt::ContainerHandle handle;
    rt::SnackBars bars;
    std::unique_ptr<ChatScreenState> state = std::make_unique<ChatScreenState>();
    std::unique_ptr<QAbstractItemModelTester> tester;

    Screen(GraphFixture &g, const Conversation &conversation) : handle(*g.container)
    {
        state->setContainer(&handle);
        state->setConversationValue(QVariant::fromValue(conversation));
        state->setSnackBars(&bars);
        tester = std::make_unique<QAbstractItemModelTester>(state->messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->componentComplete();
    }
    ~Screen()
    {
        tester.reset();
        state.reset();
        pumpEvents();
    }
    bool loaded()
    {
        const bool ready = pumpUntil([&] { return state->pageStatus() == u"ready"; });
        if (!ready)
            qWarning() << "page" << state->pageStatus() << state->errorText();
        return ready;
    }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < state->messages()->rowCount(); ++i)
            out << state->messages()->data(state->messages()->index(i), chat::ChatMessagesModel::TextRole).toString();
        return out;
    }
    QString rowId(int row) const
    {
        return state->messages()->data(state->messages()->index(row), chat::ChatMessagesModel::MessageIdRole).toString();
    }
    bool canRetry(int row) const
    {
        return state->messages()->data(state->messages()->index(row), chat::ChatMessagesModel::CanRetryRole).toBool();
    }
    bool sendText(const QString &text)
    {
        state->composerEdited(text);
        state->send();
        return pumpUntil([&] { return state->sending(); }) && pumpUntil([&] { return !state->sending(); });
    }
};

Conversation opened(const json::object &map = conversationMap())
{
    return Conversation::fromJson(map);
}

} // namespace

class ChatScreenStateTest : public QObject {
    Q_OBJECT

private slots:
    // A message whose post gets no answer at all stays in the timeline as failed; "Gửi lại" sends
    // it again under the same key, and it shows once, confirmed, in the row the pending one had.
    void sendWithoutAnswerThenRetryArrivesOnceUnderTheSameKey()
    {
        // The server's handlers outlive the graph's last request.
        ChatServer server;
        GraphFixture g;
        startChat(g, server);
        bool unreachable = true;
        g.backend.on("POST", messagesPath, [&](const RecordedRequest &r) {
            return unreachable ? Response::drop(Fault::DropAfterBody) : server.confirm(r, false);
        });
        Screen s(g, opened());
        QVERIFY(s.loaded());

        QVERIFY(s.sendText(QStringLiteral("Dạ em chào chị")));
        QCOMPARE(s.bars.text(), QStringLiteral("Nội dung đã lưu; ứng dụng sẽ đối soát và thử lại an toàn."));
        QVERIFY(pumpUntil([&] { return s.state->messages()->rowCount() == 1 && s.canRetry(0); }));
        QVERIFY(s.rowId(0).startsWith(u"local:"));
        QCOMPARE(s.state->composerText(), QString());

        const qsizetype attempts = g.backend.requestsTo(messagesPath, "POST").size();
        unreachable = false;
        s.state->retry(s.rowId(0));
        QVERIFY(pumpUntil([&] { return s.state->messages()->rowCount() == 1 && !s.rowId(0).startsWith(u"local:"); }));
        QCOMPARE(s.texts(), QStringList{QStringLiteral("Dạ em chào chị")});
        const QList<RecordedRequest> posts = g.backend.requestsTo(messagesPath, "POST");
        QCOMPARE(posts.size(), attempts + 1);
        QVERIFY(!posts[0].header("Idempotency-Key").isEmpty());
        for (const RecordedRequest &post : posts)
            QCOMPARE(post.header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
        QCOMPARE(server.messages.size(), std::size_t(1));
    }

    // A send shows its pending row before it is posted and its confirmed row in that place; pages
    // read before the server had it (a refresh already under way, or the send's own reload
    // sharing such a request) never take either off the timeline, and no step resets the list.
    void ownSendSurvivesPagesReadBeforeItsConfirmation()
    {
        // The server's handlers outlive the graph's last request.
        ChatServer server;
        GraphFixture g;
        server.messages.push_back(json::object{{"id", "501"}, {"text", "Tin của khách"}, {"sent_at", "2026-01-01T00:00:00Z"}});
        startChat(g, server);
        // Every page from here on is one read before the send.
        const json::array before = server.messages;
        g.backend.on("GET", messagesPath, [&before](const RecordedRequest &) {
            return Response::json(json::object{{"data", before}, {"meta", json::object{}}});
        });
        Screen s(g, opened());
        QVERIFY(s.loaded());
        QSignalSpy resets(s.state->messages(), &QAbstractItemModel::modelReset);
        const QStringList shown{QStringLiteral("Dạ em gửi chị"), QStringLiteral("Tin của khách")};

        const auto post = g.backend.hold("POST", messagesPath);
        s.state->composerEdited(QStringLiteral("Dạ em gửi chị"));
        s.state->send();
        QVERIFY(post->waitForRequest());
        QCOMPARE(s.texts(), shown);
        QVERIFY(s.rowId(0).startsWith(u"local:"));
        const qsizetype reads = g.backend.requestsTo(messagesPath, "GET").size();
        s.state->sync();
        QVERIFY(pumpUntil([&] { return g.backend.requestsTo(messagesPath, "GET").size() > reads; }));
        pumpEvents(10);
        QCOMPARE(s.texts(), shown);

        post->respond(server.confirm(*post->request(), false));
        QVERIFY(pumpUntil([&] { return s.rowId(0) == u"901" && !s.state->sending(); }));
        QVERIFY(pumpUntil([&] { return g.backend.requestsTo(messagesPath, "GET").size() > reads + 1; }));
        pumpEvents(10);
        QCOMPARE(s.texts(), shown);
        QCOMPARE(s.rowId(0), QStringLiteral("901"));
        QCOMPARE(resets.size(), 0);
    }

    // A note refused with 429 is kept for a retry; the one retry goes under the same key.
    void noteRefusedWith429IsRetriedOnceUnderTheSameKey()
    {
        // The server's handlers outlive the graph's last request.
        ChatServer server;
        GraphFixture g;
        startChat(g, server);
        g.backend.queue("POST", notesPath,
                        Response::json(json::object{{"message", "Chậm lại một chút."}, {"code", "rate_limited"}}, 429));
        g.backend.on("POST", notesPath, [&server](const RecordedRequest &r) { return server.confirm(r, true); });
        Screen s(g, opened());
        QVERIFY(s.loaded());
        s.state->setInternalNote(true);

        QVERIFY(s.sendText(QStringLiteral("Khách hẹn gọi lại")));
        QCOMPARE(s.bars.text(), QStringLiteral("Nội dung đã lưu; ứng dụng sẽ đối soát và thử lại an toàn."));
        // A failed note keeps note mode for the next text.
        QVERIFY(s.state->internalNote());
        QVERIFY(pumpUntil([&] { return s.state->messages()->rowCount() == 1 && s.canRetry(0); }));

        s.state->retry(s.rowId(0));
        QVERIFY(pumpUntil([&] { return s.state->messages()->rowCount() == 1 && !s.rowId(0).startsWith(u"local:"); }));
        QCOMPARE(s.texts(), QStringList{QStringLiteral("Khách hẹn gọi lại")});
        const QList<RecordedRequest> posts = g.backend.requestsTo(notesPath, "POST");
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
        QCOMPARE(server.notes.size(), std::size_t(1));
    }

    // An expired window blocks messages (not notes); a refusal by the server blocks too, until a
    // refetch shows a customer message newer than the one known at the refusal.
    void messengerWindowBlocksAndUnblocksSends()
    {
        // The server's handlers outlive the graph's last request.
        ChatServer server;
        GraphFixture g;
        const QDateTime later = g.clock->now().addSecs(3 * 3600);
        server.conversation = conversationMap(windowMap("open", later, "2025-12-31T20:00:00Z"));
        startChat(g, server);
        g.backend.queue("POST", messagesPath,
                        Response::json(json::object{{"message", "Hết hạn gửi."}, {"code", "messenger_window_expired"}}, 422));
        g.backend.on("POST", messagesPath, [&server](const RecordedRequest &r) { return server.confirm(r, false); });
        Screen s(g, opened(server.conversation));
        QVERIFY(s.loaded());
        QCOMPARE(s.state->messengerState(), QStringLiteral("open"));
        QVERIFY(s.state->sendEnabled());

        QVERIFY(s.sendText(QStringLiteral("Chị ơi")));
        QCOMPARE(s.bars.text(), QStringLiteral("Messenger chưa cho gửi. Bản nháp được giữ và không tự gửi lại."));
        QCOMPARE(s.state->composerText(), QStringLiteral("Chị ơi"));
        QCOMPARE(s.state->messengerState(), QStringLiteral("expired"));
        QVERIFY(!s.state->sendEnabled());
        // Nothing goes out while blocked.
        s.state->send();
        pumpEvents();
        QCOMPARE(g.backend.requestsTo(messagesPath, "POST").size(), 1);

        // Open again, but without a newer customer message: still blocked.
        s.state->sync();
        QVERIFY(pumpUntil([&] { return g.backend.requestsTo(conversationPath, "GET").size() >= 3; }));
        pumpEvents(10);
        QVERIFY(!s.state->sendEnabled());

        // The customer wrote again.
        server.conversation = conversationMap(windowMap("open", later, "2026-01-01T00:00:10Z"));
        s.state->sync();
        QVERIFY(pumpUntil([&] { return s.state->sendEnabled(); }));
        QCOMPARE(s.state->messengerState(), QStringLiteral("open"));
        QVERIFY(s.sendText(QStringLiteral("Chị ơi")));
        QCOMPARE(g.backend.requestsTo(messagesPath, "POST").size(), 2);
        QCOMPARE(s.state->composerText(), QString());
    }

    void expiredWindowShowsItsNoticeAndStillTakesNotes()
    {
        // The server's handlers outlive the graph's last request.
        ChatServer server;
        GraphFixture g;
        server.conversation = conversationMap(windowMap("open", g.clock->now().addSecs(-60), "2025-12-31T00:00:00Z"));
        startChat(g, server);
        g.backend.on("POST", notesPath, [&server](const RecordedRequest &r) { return server.confirm(r, true); });
        Screen s(g, opened(server.conversation));
        QVERIFY(s.loaded());
        QCOMPARE(s.state->messengerNotice(), QStringLiteral("Hết hạn gửi Messenger. Khách cần nhắn lại để mở hạn gửi mới."));
        QVERIFY(!s.state->sendEnabled());
        QVERIFY(!s.state->composerActions().value(QStringLiteral("canAttach")).toBool());

        s.state->setInternalNote(true);
        QVERIFY(s.state->sendEnabled());
        QVERIFY(s.sendText(QStringLiteral("Ghi chú")));
        QCOMPARE(g.backend.requestsTo(notesPath, "POST").size(), 1);
        QVERIFY(!s.state->internalNote());
    }

    void draftIsRestoredAfterReopening()
    {
        // The server's handlers outlive the graph's last request.
        ChatServer server;
        GraphFixture g;
        startChat(g, server);
        {
            Screen s(g, opened());
            QVERIFY(s.loaded());
            s.state->composerEdited(QStringLiteral("Em gửi chị báo giá"));
            pumpEvents(10);
        }
        Screen again(g, opened());
        QVERIFY(pumpUntil([&] { return again.state->composerText() == u"Em gửi chị báo giá"; }));
    }

    // An answer that arrives after another user signed in is dropped, and nothing of the old
    // user stays on the screen.
    void changeOfAccountDropsLateAnswers()
    {
        // The server's handlers outlive the graph's last request.
        ChatServer server;
        GraphFixture g;
        server.messages.push_back(json::object{{"id", "501"}, {"text", "Tin của khách"}, {"sent_at", "2026-01-01T00:00:00Z"}});
        startChat(g, server);
        auto held = std::make_shared<DeferredResponse>();
        g.backend.queue("GET", messagesPath, Response::later(held));
        Screen s(g, opened());
        QVERIFY(held->waitForRequest());
        s.state->composerEdited(QStringLiteral("bản nháp"));

        g.signIn(TestUser{QStringLiteral("8")}, QStringLiteral("t2"));
        QVERIFY(pumpUntil([&] { return s.state->locked(); }));
        held->respond(Response::json(json::object{{"data", server.messages}, {"meta", json::object{}}}));
        pumpEvents(20);
        QCOMPARE(s.state->messages()->rowCount(), 0);
        QCOMPARE(s.state->composerText(), QString());
        QCOMPARE(s.state->pageStatus(), QStringLiteral("loading"));
    }
};

QTEST_MAIN(ChatScreenStateTest)
#include "chat_screen_state_test.moc"
