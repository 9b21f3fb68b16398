// The chat against the fake server's sample data, as someone trying the application opens the
// demo's conversations: the photos come through the media image provider, the document and the
// voice note show as cards, and the conversation outside the Messenger window says so.

#include "core/providers/auth_controller.h"
#include "features/chat/chat_fixture.h"
#include "features/chat/chat_screen_state.h"
#include "runtime/container_handle.h"
#include "support/fake_server/chat_samples.h"
#include "support/fake_server/demo_server.h"
#include "support/wait_for_task.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::chat::ChatScreenState;
using vudar::testing::demo::ConversationRow;
using vudar::testing::demo::DemoServer;
namespace json = boost::json;

namespace {

// A missing key and a value that is not a string both give an empty QString, so callers need no
// check of their own. The bytes are decoded as UTF-8 with their length.
QString textOf(const json::object &map, std::string_view key)
{
    const json::value *v = map.if_contains(key);
    return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size())) : QString();
}

// Each member needs the ones before it: the graph's configuration comes from the running server,
// and the handle wraps the graph's container. Destruction runs backwards, so the QML harness goes
// while the container and the server still exist.
struct Demo {
    std::unique_ptr<DemoServer> server = DemoServer::sample(60);
    GraphFixture g{{rt::overrideWithValue(appConfigProvider, server->testConfig())}};
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(*g.container);
    QmlHarness h{QSize(420, 720)};

    // The sample conversation that passes `test`, signed in as its assignee.
    ConversationRow *open(const std::function<bool(ConversationRow &)> &test)
    {
        ConversationRow *found = nullptr;
        // The first match wins and `test` is not called after it. The pointer leads into the
        // server's own data, so it lasts only as long as this Demo.
        for (ConversationRow &row : server->data().conversations)
            if (!found && test(row))
                found = &row;
        if (!found)
            return nullptr;
        // The row that `test` picks must have an assignee, since it is read here without a check.
        const auto *user = server->data().userById(found->assignee->id);
        g.restored();
        // A result that converts to true means the sign-in failed. Every failure in this method
        // gives null, which the tests report together with the harness's QML errors.
        if (!user || waitForTask(g.auth()->signInWithPassword(user->login, QString(), user->password)))
            return nullptr;
        pumpEvents();
        const Conversation conversation = Conversation::fromJson(server->data().conversationRecord(*found, server->now()));
        if (!loadHostedPage(h, handle.get(), chatPage,
                                  {{QStringLiteral("conversation"), QVariant::fromValue(conversation)}}))
            return nullptr;
        return found;
    }
    // Looked up anew at each call and null while the page is not there, so ready() tests it before
    // use.
    ChatScreenState *state() const
    {
        QQuickItem *page = h.find<QQuickItem>(QStringLiteral("chatScreen"));
        return page ? page->property("state").value<ChatScreenState *>() : nullptr;
    }
    bool ready()
    {
        // The page can be ready before it has rows, so both are awaited; the tests go on to read
        // the messages.
        return pumpUntil([&] { return state() && state()->pageStatus() == u"ready" && state()->messages()->rowCount() > 0; });
    }
};

} // namespace

class ChatDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void samplePhotosFilesAndVoiceNoteShow()
    {
        Demo d;
        // Picks a conversation that has notes and whose customer wrote within the last hour, 3600
        // seconds.
        const ConversationRow *row = d.open([&d](ConversationRow &r) { return !d.server->data().notes(r.id).empty() && r.lastCustomerInboundAt > d.server->now().addSecs(-3600); });
        QVERIFY2(row, qPrintable(d.h.errors()));
        QVERIFY(d.ready());
        QStringList photos;
        // The expected photos are taken from the server's data rather than from the page, so a
        // photo the page dropped is noticed. Only the first attachment of a message is looked at.
        for (const json::object &message : d.server->data().messages(*d.server->data().conversation(row->id))) {
            const json::value *attachments = message.if_contains("attachments");
            if (attachments && textOf(attachments->as_array().front().as_object(), "mime_type").startsWith(u"image/"))
                photos << textOf(message, "id");
        }
        QCOMPARE(photos.size(), 2);
        for (const QString &id : photos) {
            QQuickItem *photo = nullptr;
            // The item is named after the message id and the attachment's position, 0 being the
            // first. It may be created later than the row, and its image loads later still, hence
            // the two waits.
            QVERIFY(pumpUntil([&] { return (photo = d.h.find(QStringLiteral("photo:") + id + QStringLiteral(":0"))) != nullptr; }));
            QVERIFY2(pumpUntil([&] { return photo->property("status").toString() == u"ready"; }), qPrintable(id));
        }
        QStringList kinds;
        for (int i = 0; i < d.state()->messages()->rowCount(); ++i)
            for (const QVariant &a : d.state()->messages()->data(d.state()->messages()->index(i), chat::ChatMessagesModel::AttachmentsRole).toList())
                kinds << a.toMap().value(QStringLiteral("kind")).toString();
        // The model's order follows time, so the kinds are sorted to compare them as a set with
        // repeats: two images, one pdf, one voice note.
        kinds.sort();
        QCOMPARE(kinds, (QStringList{QStringLiteral("image"), QStringLiteral("image"), QStringLiteral("pdf"), QStringLiteral("voice")}));
        QVERIFY2(d.h.errors().isEmpty(), qPrintable(d.h.errors()));
    }

    void conversationOutsideTheMessengerWindowSaysSo()
    {
        Demo d;
        QVERIFY2(d.open([&d](ConversationRow &r) {
            // Messenger allows replies for 24 hours after the customer's last message; 25 hours is
            // clearly past that. The isValid() test is needed because Qt orders an invalid time
            // before valid ones, so a conversation without a customer message would match too.
            return r.channel->connectorKey == u"facebook" && r.lastCustomerInboundAt.isValid() &&
                   r.lastCustomerInboundAt < d.server->now().addSecs(-25 * 3600) && !d.server->data().notes(r.id).empty();
        }), qPrintable(d.h.errors()));
        QVERIFY(d.ready());
        QCOMPARE(d.state()->messengerState(), QStringLiteral("expired"));
        // The expired window must also block sending, not just change the notice.
        QVERIFY(!d.state()->sendEnabled());
        QVERIFY2(d.h.errors().isEmpty(), qPrintable(d.h.errors()));
    }
};

QTEST_MAIN(ChatDemoServerTest)
#include "chat_demo_server_test.moc"
