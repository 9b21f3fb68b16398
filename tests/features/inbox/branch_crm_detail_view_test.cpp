// The branch CRM detail offscreen over the fake backend: a conversation with its composer, a
// director switching branch while it is open, a lead's stage change refused by a conflict, and the
// reassignment dialog's retry and its recovery from a failure that is not the ERP's.

#include "core/branch_crm/branch_crm_fixture.h"
#include "core/branch_crm/branch_crm_variant.h"
#include "core/management/management_branch_selection.h"
#include "core/platform/attachment_opener.h"
#include "core/platform/external_browser.h"
#include "features/chat/quick_reply_sheet.h"
#include "features/inbox/crm/branch_assignment_dialog_state.h"
#include "features/inbox/crm/branch_crm_detail_state.h"
#include "runtime/method_channel.h"
#include "support/page_host.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// The names agree in three places: frame declares the host's properties, handed lists those passed
// on to the page, and DetailView::load() supplies their values. A property added to one has to be
// added to the others. expectedLeadId has a default and is not required.
const HostedPage kView{.page = "BranchCrmConversationDetail {}",
                       .imports = {"Vudar.Inbox"},
                       .frame = {"required property var scope", "required property string conversationId",
                                 "required property string section", "property string expectedLeadId: \"\""},
                       .handed = {"scope", "conversationId", "section", "expectedLeadId"}};

// The messenger window expires in 2099, so the real clock does not close the composer while the
// tests run.
json::object conversation()
{
    return json::object{{"id", "501"},
                        {"contact_name", "Nguyễn Văn Tâm"},
                        {"page_name", "Việc làm Bình Dương"},
                        {"connector_key", "facebook"},
                        {"channel_type", "facebook_page"},
                        {"conversation_type", "direct"},
                        {"messenger_window", json::object{{"state", "open"}, {"expires_at", "2099-01-01T00:00:00Z"}}}};
}

// The version is the lock a stage change must send back. The default 3 is what
// stageConflictReloads() expects in its request; 4 stands for the lead after a change.
json::object lead(int version = 3)
{
    return json::object{{"id", "77"},          {"display_name", "Trần Thị Hoa"}, {"stage_key", "new"},
                        {"can_update_stage", true}, {"stage_conversation_id", 900}, {"stage_lock_version", version},
                        {"phone_normalized", "0912345678"}};
}

// Offers one stage, "contacted", which differs from the lead's "new", so the stage dialog has
// something to change to.
json::object leadMeta()
{
    return json::object{{"stages", json::array{json::object{{"stage_key", "contacted"}, {"stage_name", "Đã liên hệ"}}}}};
}

// Holds a signed-in director, the fake backend and the QML window. A test builds it, replaces the
// answers it cares about, then calls load() and ready(). The link fields come before g because the
// opener inside g writes to them through this, and h comes last so that the window is destroyed
// before the container it uses.
struct DetailView {
    // The links handed to the desktop, and whether it takes them.
    QStringList opened;
    // What the desktop replies when it is handed a link. False plays a desktop with no program for
    // it; the link is recorded in opened either way.
    bool opens = true;
    BranchDirectorGraph g{branchDirectorCapabilities(),
                          {rt::overrideWithValue(externalUrlOpenerProvider, ExternalUrlOpener([this](const QUrl &url) {
                              opened << url.toString();
                              return opens;
                          }))}};
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<QmlHarness> h;

    // Registers a conversation 501 with one message and a lead 77 as standing answers. Nothing is
    // requested yet, so a test can still register its own answer for the same path before load().
    DetailView()
    {
        g.backend.on("GET", api(QStringLiteral("/conversations/501")),
                     Response::json(branchAnswer(
                         json::object{{"conversation", conversation()},
                                      {"messages", json::array{json::object{{"id", "1"}, {"body", "Em muốn hỏi việc ạ"},
                                                                            {"sent_at", "2026-01-01T08:00:00Z"}}}}},
                         {{"can_reply_messenger", true}})));
        g.backend.on("GET", api(QStringLiteral("/vudar/77")), Response::json(branchAnswer(lead(), leadMeta())));
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        h = std::make_unique<QmlHarness>(QSize(420, 720));
    }
    // The record follows the section: "inbox" opens conversation 501, any other section opens lead
    // 77. An empty expectedLeadId means the conversation was not opened on behalf of a lead.
    bool load(const QString &section, const QString &expectedLeadId = QString())
    {
        return loadHostedPage(*h, handle.get(), kView,
                              {{QStringLiteral("scope"), branchCrmScopeToVariant(g.scope())},
                               {QStringLiteral("conversationId"), section == u"inbox" ? QStringLiteral("501") : QStringLiteral("77")},
                               {QStringLiteral("section"), section},
                               {QStringLiteral("expectedLeadId"), expectedLeadId}});
    }
    // The conversation without messages, answered with these rights in the meta.
    void answerEmptyConversation(json::object rights)
    {
        // The right to reply is added to whatever the caller passes, so the composer is there in
        // each variant. Call it before load(), since the detail takes its rights from the first
        // answer.
        rights["can_reply_messenger"] = true;
        g.backend.on("GET", api(QStringLiteral("/conversations/501")),
                     Response::json(branchAnswer(json::object{{"conversation", conversation()}, {"messages", json::array{}}}, rights)));
    }
    QQuickItem *find(const QString &name) const { return h->find<QQuickItem>(name); }
    // Looked up afresh on each call and null until the page has built it, which is why ready()
    // tests the pointer before the status.
    inbox::BranchCrmDetailState *state() const { return h->rootItem()->findChild<inbox::BranchCrmDetailState *>(); }
    bool ready() { return pumpUntil([&] { return state() && state()->status() == u"ready"; }); }
    // Sends a real mouse click to the middle of the item in window coordinates, so whatever lies
    // on top there receives it. The item must be found, visible and laid out beforehand.
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // An absent bar gives an empty string, so comparing with QString() also covers the case where
    // no message appeared.
    QString snack() const
    {
        QQuickItem *bar = find(QStringLiteral("snackBarText"));
        return bar ? bar->property("text").toString() : QString();
    }
};

// Global because the channel handler below is a free function. It outlives a single test, so the
// test that uses it clears it first.
QList<QVariantMap> g_launched;

// Stands in for the desktop's file opener. It records the arguments of "openFile" and reports
// success; any other method fails as if no plugin were there. Being a coroutine, it hands that
// exception over through its task and does not throw at the call.
QCoro::Task<QVariant> recordLaunch(QString method, QVariant arguments)
{
    if (method != u"openFile")
        throw rt::MissingPluginException();
    g_launched.append(arguments.toMap());
    co_return QVariant(true);
}

} // namespace

// Most tests follow one path: register answers, load the detail, wait for ready(), act through a
// click or directly on the state, then compare the state, the QML items and the requests the
// backend recorded. QTRY macros wait for what should happen; pumpEvents() gives the event loop a
// chance where nothing should change.
class BranchCrmDetailViewTest : public QObject {
    Q_OBJECT

    // The attachment cache lives under the temporary directory: this test's own.
    QTemporaryDir m_temp;

private slots:
    // Runs once before the first test. Qt reads TMPDIR on Unix when it looks for the temporary
    // directory, so it has to be set before any attachment is opened.
    void initTestCase() { qputenv("TMPDIR", m_temp.path().toLocal8Bit()); }
    // Runs after each test, failed ones included. The lifecycle and the channel registry belong to
    // the whole process, so a state or a handler left behind would reach the next test.
    void cleanup()
    {
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        rt::ChannelRegistry::instance().removeHandler(AttachmentOpener::channelName);
    }

    // A file opened a second time is asked for again, not launched from the cached copy: a right
    // withdrawn meanwhile is seen and nothing is opened.
    void aReopenedFileIsReadAgain()
    {
        DetailView v;
        g_launched.clear();
        rt::ChannelRegistry::instance().setHandler(AttachmentOpener::channelName, recordLaunch);
        const QString path = QStringLiteral("/attachments/70");
        // The answer is a bare file and not a branchAnswer(), so the header names the branch, 12,
        // which is the branch of the director's scope.
        v.g.backend.on("GET", api(path),
                       Response::bytes("%PDF-1.4 cv", "application/pdf").withHeader("X-VUR-Branch-Crm-Scope", "12"));
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        v.state()->openAttachment(path, QStringLiteral("application/pdf"), QStringLiteral("cv.pdf"));
        // Waits for the launch and for the end of the download, so the second opening does not
        // begin while the first is still under way.
        QVERIFY(pumpUntil([&] { return g_launched.size() == 1 && !v.state()->downloading(); }));

        v.g.backend.on("GET", api(path), Response::json(json::object{{"message", "Không có quyền xem tệp."}}, 403));
        v.state()->openAttachment(path, QStringLiteral("application/pdf"), QStringLiteral("cv.pdf"));
        QVERIFY(pumpUntil([&] { return !v.state()->downloading(); }));
        // Two requests show that the cached copy did not answer the second opening; the launch
        // count, still 1, shows that the refused file was not handed over.
        QCOMPARE(v.g.backend.requestsTo(api(path)).size(), 2);
        QTRY_VERIFY(v.snack().startsWith(QStringLiteral("Không thể mở tệp: ")));
        QCOMPARE(g_launched.size(), 1);
    }

    // A director switching branch while the detail is open: the body becomes the closed panel,
    // the composer and its draft go, and switching back does not reopen it.
    void branchSwitchClosesTheDetail()
    {
        DetailView v;
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        QTRY_COMPARE(v.find(QStringLiteral("branchDetailTitle"))->property("text").toString(), QStringLiteral("Nguyễn Văn Tâm"));
        QTRY_VERIFY(v.find(QStringLiteral("branchComposer")));
        // Gives the switch something to discard: without a draft, the empty draft checked below
        // would prove nothing.
        v.state()->setDraft(QStringLiteral("Chào anh"));

        const auto selection = v.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(v.g.session, ManagementBranchChoice{44, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QTRY_VERIFY(v.find(QStringLiteral("branchCrmClosed"))->isVisible());
        QCOMPARE(v.state()->status(), QStringLiteral("closed"));
        QCOMPARE(v.state()->draft(), QString());
        QTRY_VERIFY(!v.find(QStringLiteral("branchComposer")));

        // Back to branch 12, where the detail was opened.
        selection->select(v.g.session, ManagementBranchChoice{12, QStringLiteral("Chi nhánh"), true});
        pumpEvents();
        // Checked first so that the next line means something: the scope is valid for branch 12
        // again, and the detail is closed all the same.
        QCOMPARE(v.g.container->read(branchCrmScopeProvider)->branchId, 12);
        QCOMPARE(v.state()->status(), QStringLiteral("closed"));
        QVERIFY(v.find(QStringLiteral("branchCrmClosed"))->isVisible());
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // "Xem tin nhắn cũ hơn", an outlined button, puts the older page first; a page that gives back
    // the cursor it was asked with ends the paging and the button goes.
    void olderMessages()
    {
        DetailView v;
        const auto message = [](const char *id, const char *at) {
            return json::object{{"id", id}, {"body", id}, {"sent_at", at}};
        };
        // The detail opens with message 2 and cursor "c1". The older page brings message 1 and
        // "c1" once more, so asking again would fetch the same page without end.
        v.g.backend.on("GET", api(QStringLiteral("/conversations/501")),
                       Response::json(branchAnswer(json::object{{"conversation", conversation()},
                                                                {"messages", json::array{message("2", "2026-01-01T08:05:00Z")}},
                                                                {"next_message_cursor", "c1"}})));
        v.g.backend.on("GET", api(QStringLiteral("/conversations/501/messages")),
                       Response::json(branchAnswer(json::array{message("1", "2026-01-01T08:00:00Z")}, {{"next_cursor", "c1"}})));
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        QTRY_VERIFY(v.find(QStringLiteral("branchDetailOlder")) && v.find(QStringLiteral("branchDetailOlder"))->isVisible());
        // The pointer is kept to the end of the test: the button is expected to be hidden, not
        // destroyed, when paging is over.
        QQuickItem *older = v.find(QStringLiteral("branchDetailOlder"));
        // A type defined in QML gets a generated suffix on its class name, so the beginning is
        // compared.
        QVERIFY(QString::fromLatin1(older->metaObject()->className()).startsWith(u"OutlinedButton"));
        v.click(older);
        QTRY_COMPARE(v.state()->messages()->rowCount(), 2);
        QCOMPARE(v.g.backend.requestsTo(api(QStringLiteral("/conversations/501/messages"))).first().queryValue(QStringLiteral("message_cursor")),
                 QStringLiteral("c1"));
        // Row 0 is the message that arrived last, which shows the older page was put before the
        // one already there.
        QCOMPARE(v.state()->messages()->index(0).data(inbox::BranchCrmMessagesModel::MessageIdRole).toString(), QStringLiteral("1"));
        QTRY_VERIFY(!older->isVisible());
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // The photos of the messages come through the branch client in the chat's bubble; a tapped one
    // opens the viewer on it among all photos, in message order, a repeated one counted once.
    // Attachments that are not branch attachments with a type are neither shown nor opened.
    void photosOfTheMessages()
    {
        DetailView v;
        // A real picture is needed, however small: the bubble must decode it before its status
        // becomes "ready".
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Attachment 62 gets no answer on purpose. It has no type, so it must not be requested,
        // and the test checks that below.
        for (const char *id : {"61", "63"})
            v.g.backend.on("GET", api(u"/attachments/"_qs + QLatin1String(id)),
                           Response::bytes(png, "image/png").withHeader("X-VUR-Branch-Crm-Scope", "12"));
        // Gives each braced list the type json::object explicitly, so its pairs are read as keys
        // and values inside the array.
        const auto attachment = [](json::object a) { return a; };
        const json::array messages{
            json::object{{"id", "1"}, {"body", "Ảnh CV"}, {"sent_at", "2026-01-01T08:00:00Z"},
                         {"attachments", json::array{attachment({{"id", 61}, {"mime_type", "image/png"}}),
                                                     attachment({{"media_url", "https://example.com/x.png"}, {"mime_type", "image/png"}}),
                                                     attachment({{"id", 62}})}}},
            json::object{{"id", "2"}, {"sent_at", "2026-01-01T08:05:00Z"},
                         {"attachments", json::array{attachment({{"id", 63}, {"mime_type", "image/png"}}),
                                                     attachment({{"id", 61}, {"mime_type", "image/png"}})}}}};
        v.g.backend.on("GET", api(QStringLiteral("/conversations/501")),
                       Response::json(branchAnswer(json::object{{"conversation", conversation()}, {"messages", messages}})));
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        const QModelIndex first = v.state()->messages()->index(0);
        // Message 1 has three attachments and one is kept: 61. The second has a link but no id,
        // and 62 has no type.
        QCOMPARE(first.data(inbox::BranchCrmMessagesModel::AttachmentsRole).toList().size(), 1);
        // Over both messages the order is 61, 63, 61. The repeat is dropped, so two photos remain
        // and index 1 is 63.
        QCOMPARE(v.state()->photos().size(), 2);
        QCOMPARE(v.state()->photos().at(1).toMap().value(QStringLiteral("path")).toString(), QStringLiteral("/attachments/63"));
        QTRY_VERIFY(v.find(QStringLiteral("branchPhoto:/attachments/61")));
        QTRY_COMPARE(v.find(QStringLiteral("branchPhoto:/attachments/61"))->property("status").toString(), QStringLiteral("ready"));
        QCOMPARE(v.g.backend.requestsTo(api(QStringLiteral("/attachments/61"))).last().header("X-VUR-Branch-Crm-Scope"),
                 QByteArray("12"));
        QVERIFY(v.g.backend.requestsTo(api(QStringLiteral("/attachments/62"))).isEmpty());

        // The second attachment of message 2 is photo 61 again. Its place among all photos is 0,
        // so the viewer must start there and not at the position inside the message.
        v.state()->openAttachmentOf(QStringLiteral("2"), 1);
        QTRY_VERIFY(v.find(QStringLiteral("branchPhotoViewer")));
        QCOMPARE(v.find(QStringLiteral("branchPhotoViewer"))->property("startIndex").toInt(), 0);
        QTRY_VERIFY(v.find(QStringLiteral("viewerBuiltPhoto:1")));
        QCOMPARE(v.find(QStringLiteral("viewerTitle"))->property("text").toString(), QStringLiteral("Ảnh 1/2"));

        // The viewer outliving the scope shows only the closed panel.
        v.g.connectivity->set(false);
        QTRY_VERIFY(!v.find(QStringLiteral("viewerTitle")));
        // Searched inside the viewer, because the detail underneath uses the same object name for
        // its own closed panel.
        QVERIFY(v.find(QStringLiteral("branchPhotoViewer"))->findChild<QQuickItem *>(QStringLiteral("branchCrmClosed"))->isVisible());
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // A reload of the director's rights, as on every return to the window, keeps an open detail
    // and its draft.
    void reloadedRightsKeepTheDetail()
    {
        DetailView v;
        // The conversation of the lead it was opened for: the inbox right stands behind it.
        json::object chat = conversation();
        chat["contact_id"] = "77";
        json::object itsLead = lead();
        itsLead["conversation_id"] = "501";
        // The conversation names contact 77, the lead names conversation 501, and the detail is
        // loaded with 77 as the expected lead, so the two records point at each other.
        v.g.backend.on("GET", api(QStringLiteral("/conversations/501")),
                       Response::json(branchAnswer(json::object{{"conversation", chat}, {"messages", json::array{}}},
                                                   {{"can_reply_messenger", true}})));
        v.g.backend.on("GET", api(QStringLiteral("/vudar/77")), Response::json(branchAnswer(itsLead, leadMeta())));
        QVERIFY2(v.load(QStringLiteral("inbox"), QStringLiteral("77")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        v.state()->setDraft(QStringLiteral("Chào anh"));
        // Holding the answer keeps the reload half done. The rights have been invalidated and the
        // new ones have not arrived, which is the moment when an open detail could be closed by
        // mistake.
        auto held = v.g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        v.g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(held->waitForRequest());
        pumpEvents();
        QCOMPARE(v.state()->status(), QStringLiteral("ready"));
        // The same rights come back, so nothing about the detail may change: it stays ready and
        // the draft is still there.
        held->respond(Response::json(branchDirectorCapabilities()));
        waitForSettled(*v.g.container, mobileCapabilitiesProvider);
        pumpEvents();
        QCOMPARE(v.state()->status(), QStringLiteral("ready"));
        QCOMPARE(v.state()->draft(), QStringLiteral("Chào anh"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // A reply whose echo is imperfect is refused; the same reply sent again carries the same id,
    // an edited one a new id.
    void replyKeepsItsClientId()
    {
        DetailView v;
        QList<QString> ids;
        // The handler notes the id of each reply and answers with the client id "other". The
        // request itself succeeds, yet the echo does not match what was sent, so the app must not
        // take the reply as confirmed.
        v.g.backend.on("POST", api(QStringLiteral("/conversations/501/messages")), [&ids](const RecordedRequest &r) {
            const QString id = QString::fromStdString(std::string(r.json()->at("client_message_id").as_string()));
            ids << id;
            return Response::json(branchAnswer(json::object{{"message_id", 41}, {"messages", json::array{json::object{{"client_message_id", "other"}}}}},
                                               {{"conversation_id", 501}}));
        });
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        // The spaces around the text show that a refused reply leaves the draft exactly as it was
        // typed.
        v.state()->setDraft(QStringLiteral("  Chào anh  "));
        v.state()->sendReply();
        QTRY_COMPARE(v.state()->replyError(), QStringLiteral("ERP chưa xác nhận phạm vi chi nhánh."));
        QTRY_VERIFY(!v.state()->sending());
        QCOMPARE(v.state()->draft(), QStringLiteral("  Chào anh  "));
        // The draft has not changed since the refusal, so this is the same reply: a server that
        // had stored the first one can recognise it by its id.
        v.state()->sendReply();
        QTRY_COMPARE(ids.size(), 2);
        QTRY_VERIFY(!v.state()->sending());
        QCOMPARE(ids[0], ids[1]);
        // Different text is a different message. Under the old id, a server that had stored the
        // first text could take the new one for a repeat.
        v.state()->setDraft(QStringLiteral("Chào anh ạ"));
        v.state()->sendReply();
        QTRY_COMPARE(ids.size(), 3);
        QVERIFY(ids[2] != ids[1]);
        // Spaces only send nothing.
        QTRY_VERIFY(!v.state()->sending());
        // The reply before this has to be over first; otherwise a send still running, and not the
        // blank text, could be why no fourth request is made.
        v.state()->setDraft(QStringLiteral("   "));
        v.state()->sendReply();
        pumpEvents();
        QCOMPARE(ids.size(), 3);
    }

    // A reply file of exactly 25 MiB is taken; one byte more is refused.
    void replyFileLimit()
    {
        DetailView v;
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        QTemporaryDir dir;
        // Sets the size without writing any content. The file is closed when f goes out of scope,
        // before the path is used.
        const auto file = [&dir](const QString &name, qint64 size) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.resize(size);
            return f.fileName();
        };
        // 25 x 1024 x 1024 is 26,214,400 bytes, the last size accepted.
        QVERIFY(v.state()->chooseReplyFile(file(QStringLiteral("du.pdf"), 26'214'400)));
        QCOMPARE(v.state()->replyFileName(), QStringLiteral("du.pdf"));
        QVERIFY(!v.state()->chooseReplyFile(file(QStringLiteral("qua.pdf"), 26'214'401)));
        QCOMPARE(v.state()->replyError(), QStringLiteral("Hãy chọn tệp hợp lệ, tối đa 25 MB."));
        // The refused file does not push out the one chosen before it.
        QCOMPARE(v.state()->replyFileName(), QStringLiteral("du.pdf"));
    }

    // A template goes after the draft and a blank line; the draft with it counts user-perceived
    // characters, 4,000 at most.
    void templateInsertion()
    {
        DetailView v;
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        // With an empty draft the template stands alone, without a blank line before it.
        QVERIFY(v.state()->insertTemplateText(QStringLiteral("Mẫu A")));
        QCOMPARE(v.state()->draft(), QStringLiteral("Mẫu A"));
        v.state()->setDraft(QStringLiteral("Chào anh   "));
        // The three spaces at the end of the draft are removed before the blank line, so no stray
        // spaces are left in the middle of the text.
        QVERIFY(v.state()->insertTemplateText(QStringLiteral("Mẫu B")));
        QCOMPARE(v.state()->draft(), QStringLiteral("Chào anh\n\nMẫu B"));

        // "é" written as a letter and its accent is one character: 3,996 of them, two line breaks
        // and two more make 4,000.
        const QString accented = QStringLiteral("e\u0301");
        v.state()->setDraft(QString());
        // Each character takes two UTF-16 units, so the text has 7,992 units but counts as 3,996.
        // A limit measured with QString::size() would refuse it.
        QVERIFY(v.state()->insertTemplateText(accented.repeated(3996)));
        QVERIFY(v.state()->insertTemplateText(QStringLiteral("ab")));
        QCOMPARE(inbox::BranchCrmDetailState::perceivedLength(v.state()->draft()), 4000);
        v.state()->setDraft(QString());
        QVERIFY(v.state()->insertTemplateText(accented.repeated(3996)));
        // One letter more than before: 3,996 + 2 + 3 is 4,001, so the call returns false and sets
        // the error checked next.
        QVERIFY(!v.state()->insertTemplateText(QStringLiteral("abc")));
        QCOMPARE(v.state()->replyError(), QStringLiteral("Bản nháp cùng mẫu trả lời vượt quá 4.000 ký tự."));
    }

    // The composer's "+" menu has no voice or internal-note row, and its quick-reply row only
    // where templates may be used; a file is picked among the chosen kind's extensions.
    void composerActions_data()
    {
        QTest::addColumn<bool>("quickReplies");
        QTest::newRow("with quick replies") << true;
        QTest::newRow("without") << false;
    }
    void composerActions()
    {
        QFETCH(bool, quickReplies);
        DetailView v;
        v.answerEmptyConversation({{"can_use_quick_replies", quickReplies}});
        QStringList asked;
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        // Replaces the file dialog, which nobody could answer here. It notes the extensions it was
        // asked for and returns no file, as if the user had cancelled.
        v.state()->setFilePicker([&asked](QObject *, QStringList extensions) -> QCoro::Task<QStringList> {
            asked = extensions;
            co_return QStringList();
        });
        QTRY_VERIFY(v.find(QStringLiteral("composerPlus")));
        v.click(v.find(QStringLiteral("composerPlus")));
        QTRY_VERIFY(v.find(QStringLiteral("actionVideo")) && v.find(QStringLiteral("actionVideo"))->isVisible());
        // The voice and internal-note rows exist in the menu but are hidden, so they are found and
        // checked for visibility.
        QVERIFY(!v.find(QStringLiteral("actionVoice"))->isVisible());
        QVERIFY(!v.find(QStringLiteral("actionInternalNote"))->isVisible());
        QCOMPARE(v.find(QStringLiteral("actionQuickReply"))->isVisible(), quickReplies);
        v.click(v.find(QStringLiteral("actionVideo")));
        QTRY_COMPARE(asked, (QStringList{QStringLiteral("mp4"), QStringLiteral("mov")}));
        // The first pick has to be finished before another action is run.
        QTRY_VERIFY(!v.state()->picking());
        v.state()->runComposerAction(QStringLiteral("image"));
        QTRY_COMPARE(asked.first(), QStringLiteral("jpg"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // A template comes through the quick-reply sheet scoped to this conversation, filled by the
    // server for it. Without the right to manage templates the sheet offers no editing; with it,
    // a template is deleted in the branch scope and the list read again.
    void templatesThroughTheScopedSheet_data()
    {
        QTest::addColumn<bool>("manage");
        QTest::newRow("use only") << false;
        QTest::newRow("manage") << true;
    }
    void templatesThroughTheScopedSheet()
    {
        QFETCH(bool, manage);
        DetailView v;
        v.answerEmptyConversation({{"can_use_quick_replies", true}, {"can_manage_quick_replies", manage}});
        int lists = 0;
        // The first request gets template 5 and later ones an empty list, so a list read again
        // after the deletion can be told from the old one. The row allows editing and deleting in
        // both variants; what differs is the conversation's right to manage.
        v.g.backend.on("GET", api(QStringLiteral("/quick-replies")), [&lists](const RecordedRequest &) {
            const json::array rows = lists++ == 0 ? json::array{json::object{{"id", "5"}, {"title", "Chào"}, {"body", "Chào {name}"},
                                                                             {"can_edit", true}, {"can_delete", true}}}
                                                  : json::array{};
            return Response::json(branchAnswer(json::object{{"quick_replies", rows}}, {{"conversation_id", 501}}));
        });
        // The text returned here differs from the "Chào {name}" in the list, so the draft shows
        // whether the server's filled version was used.
        v.g.backend.on("POST", api(QStringLiteral("/quick-replies/5/use")),
                       Response::json(branchAnswer(json::object{{"id", 5}, {"body", "Chào anh Tâm"}}, {{"conversation_id", 501}})));
        v.g.backend.on("DELETE", api(QStringLiteral("/quick-replies/5")),
                       Response::json(branchAnswer(json::object{{"id", 5}}, {{"conversation_id", 501}})));
        QVERIFY2(v.load(QStringLiteral("inbox")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        // The two spaces at the end must be gone when the template is added: "Dạ", a blank line,
        // then the template.
        v.state()->setDraft(QStringLiteral("Dạ  "));
        v.state()->runComposerAction(QStringLiteral("quickReply"));
        QTRY_VERIFY(v.find(QStringLiteral("quickReply_5")));
        // The open sheet counts as picking; the flag is cleared again once a template has been
        // taken.
        QVERIFY(v.state()->picking());
        QCOMPARE(v.g.backend.requestsTo(api(QStringLiteral("/quick-replies"))).first().queryValue(QStringLiteral("conversation_id")),
                 QStringLiteral("501"));
        QCOMPARE(v.find(QStringLiteral("quickReplyAdd"))->isVisible(), manage);
        QQuickItem *menu = v.find(QStringLiteral("quickReplyMenu_5"));
        QCOMPARE(menu && menu->isVisible(), manage);
        // Without the right to manage, the test uses the template and ends here. The rest is the
        // deletion.
        if (!manage) {
            v.click(v.find(QStringLiteral("quickReply_5")));
            QTRY_COMPARE(v.state()->draft(), QStringLiteral("Dạ\n\nChào anh Tâm"));
            QTRY_VERIFY(!v.find(QStringLiteral("quickReplySheet")));
            QVERIFY(!v.state()->picking());
            QCOMPARE(v.g.backend.requestsTo(api(QStringLiteral("/quick-replies/5/use"))).first().json()->at("conversation_id").as_int64(), 501);
            QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
            return;
        }
        // The sheet's state is read from the item's property so that remove() can be called
        // directly, without going through the row's menu.
        auto *sheet = v.find(QStringLiteral("quickReplySheet"))->property("sheet").value<chat::QuickReplySheetState *>();
        QVERIFY(sheet);
        // Does not delete at once: a dialog asks first, and the request goes out after it has been
        // accepted.
        sheet->remove(QStringLiteral("5"));
        QTRY_VERIFY(v.find(QStringLiteral("appDialogAccept")));
        v.click(v.find(QStringLiteral("appDialogAccept")));
        QTRY_COMPARE(v.g.backend.requestsTo(api(QStringLiteral("/quick-replies/5")), "DELETE").size(), 1);
        const json::object body = v.g.backend.requestsTo(api(QStringLiteral("/quick-replies/5")), "DELETE").first().json()->as_object();
        QCOMPARE(body.at("conversation_id").as_int64(), 501);
        // The list read again is empty: its panel shows the quick-reply bolt.
        QTRY_VERIFY(v.find(QStringLiteral("quickReplyEmpty")) && v.find(QStringLiteral("quickReplyEmpty"))->isVisible());
        QCOMPARE(v.find(QStringLiteral("quickReplyEmpty"))->property("icon").toString(), QStringLiteral("bolt"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // The call and Zalo buttons read the lead again: a changed number is not dialled, and a link
    // the desktop does not take is told with the action's label in lower case.
    void contactReadsTheLeadAgain_data()
    {
        // "fresh" is the number the lead has when it is read the second time. An empty "link"
        // means nothing may be opened, an empty "snack" that no message may appear.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("snack");
        QTest::newRow("call") << "call" << "0912345678" << true << "tel:0912345678" << "";
        QTest::newRow("zalo") << "zalo" << "0912345678" << true << "https://zalo.me/0912345678" << "";
        QTest::newRow("call not taken") << "call" << "0912345678" << false << "tel:0912345678" << "Không mở được gọi điện.";
        QTest::newRow("zalo not taken") << "zalo" << "0912345678" << false << "https://zalo.me/0912345678"
                                        << "Không mở được mở zalo.";
        // The lead was shown with 0912345678 and now has 0987654321. Neither number is dialled;
        // the user is told to refresh.
        QTest::newRow("changed") << "call" << "0987654321" << true << "" << "SĐT đã thay đổi. Làm mới Lead rồi thử lại.";
    }
    void contactReadsTheLeadAgain()
    {
        QFETCH(QString, action);
        QFETCH(QString, fresh);
        QFETCH(bool, opens);
        QFETCH(QString, link);
        QFETCH(QString, snack);
        DetailView v;
        v.opens = opens;
        QVERIFY2(v.load(QStringLiteral("vudar")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        json::object changed = lead();
        changed["phone_normalized"] = fresh.toStdString();
        // Queued once the detail is ready, so the first load has shown the original number and
        // this answer goes to the reading that contact() makes.
        v.g.backend.queue("GET", api(QStringLiteral("/vudar/77")), Response::json(branchAnswer(changed, leadMeta())));
        v.state()->contact(action);
        // True as soon as contact() returns, before the lead has been read, so the interface can
        // show the action as running.
        QVERIFY(v.state()->contacting());
        QTRY_VERIFY(!v.state()->contacting());
        // A link the desktop does not take is still recorded, since it was offered; the message is
        // what tells those rows apart.
        QCOMPARE(v.opened, link.isEmpty() ? QStringList() : QStringList{link});
        QTRY_COMPARE(v.snack(), snack);
    }

    // A contact goes ahead only from the topmost route, and only while that route still shows the
    // very detail it began on.
    void contactOnlyFromTheDetailShown()
    {
        DetailView v;
        QVERIFY2(v.load(QStringLiteral("vudar")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        rt::Navigator *navigator = rt::Navigator::of(v.state());
        QVERIFY(navigator);
        // A starting count, so that the check further down does not depend on how many times the
        // lead was read while loading.
        const qsizetype reads = v.g.backend.requestsTo(api(QStringLiteral("/vudar/77")), "GET").size();
        navigator->showDialog(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                              {{QStringLiteral("title"), QStringLiteral("Trên cùng")}}));
        QTRY_VERIFY(v.find(QStringLiteral("appDialog")));
        v.state()->contact(QStringLiteral("call"));
        // Refused straight away: with a dialog on top, contact() does not even begin.
        QVERIFY(!v.state()->contacting());
        navigator->pop();
        QTRY_VERIFY(!v.find(QStringLiteral("appDialog")));

        // Holds the lead's answer for the contact, so that the detail can be reloaded while the
        // contact is waiting.
        auto held = v.g.backend.hold("GET", api(QStringLiteral("/vudar/77")));
        v.state()->contact(QStringLiteral("call"));
        QVERIFY(held->waitForRequest());
        v.state()->retry();
        // Two more readings than before: the held one of the contact and the one of retry(), which
        // gets the standing answer.
        QTRY_COMPARE(v.g.backend.requestsTo(api(QStringLiteral("/vudar/77")), "GET").size(), reads + 2);
        QVERIFY(v.ready());
        // The number is unchanged, so the answer alone would let the call go ahead. It must still
        // be dropped, because the detail was reloaded after the contact began.
        held->respond(Response::json(branchAnswer(lead(), leadMeta())));
        QTRY_VERIFY(!v.state()->contacting());
        // A few rounds of the event loop give a late opening or message the time to show itself
        // before both are checked for absence.
        pumpEvents(5);
        QVERIFY(v.opened.isEmpty());
        QCOMPARE(v.snack(), QString());
    }

    // A conflict shows its fixed text, not the server's, and reloads the lead.
    void stageConflictReloads()
    {
        DetailView v;
        v.g.backend.on("PATCH", api(QStringLiteral("/vudar/77")),
                       Response::json(json::object{{"message", "Phiên bản cũ"}}, 409));
        QVERIFY2(v.load(QStringLiteral("vudar")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        QTRY_VERIFY(v.find(QStringLiteral("branchLeadStageButton")));
        QTRY_VERIFY(v.find(QStringLiteral("branchLeadStageButton"))->isVisible());
        // Counted just before the change, so the one extra reading expected below is the reload
        // after the conflict.
        const qsizetype reads = v.g.backend.requestsTo(api(QStringLiteral("/vudar/77")), "GET").size();
        v.click(v.find(QStringLiteral("branchLeadStageButton")));
        QTRY_VERIFY(v.find(QStringLiteral("branchStageDialog")));
        // "Lưu giai đoạn" waits for a choice.
        QVERIFY(!v.find(QStringLiteral("branchStageSave"))->isEnabled());
        // Closes the dialog with the chosen stage as its result, in place of a choice and a click
        // on save. The argument is a QVariant because functions written in QML take their untyped
        // parameters that way.
        QMetaObject::invokeMethod(v.find(QStringLiteral("branchStageDialog")), "close", Q_ARG(QVariant, QStringLiteral("contacted")));
        QTRY_COMPARE(v.snack(), QStringLiteral("Giai đoạn Lead đã thay đổi. Đang tải lại dữ liệu ERP."));
        QTRY_COMPARE(v.g.backend.requestsTo(api(QStringLiteral("/vudar/77")), "GET").size(), reads + 1);
        QVERIFY(v.ready());
        // The request carries version 3, the one in the lead on screen. That number lets the
        // server notice that somebody else changed the stage.
        const std::optional<json::value> sent = v.g.backend.requestsTo(api(QStringLiteral("/vudar/77")), "PATCH").last().json();
        QCOMPARE(sent->at("stage_lock_version").as_int64(), 3);
    }

    // The dialog follows the detail: Escape closes it unless a submission runs, and once the scope
    // goes it says so and offers only "Đóng".
    void theAssignmentDialogFollowsTheDetail()
    {
        DetailView v;
        v.g.backend.on("GET", api(QStringLiteral("/vudar/77/assignment")),
                       Response::json(branchAnswer(json::object{{"lead_id", 77}, {"conversation_id", 900}, {"assignment_lock_version", 2},
                                                                {"assigned_user_id", 21},
                                                                {"candidates", json::array{json::object{{"id", 22}, {"name", "Minh"}}}}})));
        // Keeps the submission running for as long as the test needs, so Escape and the loss of
        // the scope can both be tried in the middle of it.
        auto held = v.g.backend.hold("PATCH", api(QStringLiteral("/vudar/77/assignment")));
        QVERIFY2(v.load(QStringLiteral("vudar")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        QTRY_VERIFY(v.find(QStringLiteral("branchLeadAssign")));
        // Empty while there is no dialog. The title is searched inside this dialog, as other
        // dialogs use the same object name for theirs.
        const auto title = [&v] {
            QQuickItem *dialog = v.find(QStringLiteral("branchAssignmentDialog"));
            QQuickItem *label = dialog ? dialog->findChild<QQuickItem *>(QStringLiteral("appDialogTitle")) : nullptr;
            return label ? label->property("text").toString() : QString();
        };
        v.click(v.find(QStringLiteral("branchLeadAssign")));
        QTRY_COMPARE(title(), QStringLiteral("Phân công Lead"));
        QTest::keyClick(v.h->window(), Qt::Key_Escape);
        QTRY_VERIFY(!v.find(QStringLiteral("branchAssignmentDialog")));
        // The detail has to be done with the first dialog before the button is pressed again.
        QTRY_VERIFY(!v.state()->assigning());

        v.click(v.find(QStringLiteral("branchLeadAssign")));
        QTRY_COMPARE(title(), QStringLiteral("Phân công Lead"));
        auto *form = v.find(QStringLiteral("branchAssignmentDialog"))->findChild<inbox::BranchAssignmentDialogState *>();
        // The reason field counts code points: 500 emoji go in, nothing more.
        QQuickItem *reason = v.find(QStringLiteral("branchAssignmentReason"));
        // This emoji is one code point but two UTF-16 units, so 500 of them make a string of size
        // 1,000. A limit counted in units would cut the text short.
        const QString emoji = QString::fromUcs4(U"\U0001F600", 1).repeated(500);
        QMetaObject::invokeMethod(reason, "insert", Q_ARG(int, 0), Q_ARG(QString, emoji));
        QCOMPARE(reason->property("text").toString(), emoji);
        // Inserted at the very end, position 1,000 in units. The field is full, so the text must
        // stay as it was.
        QMetaObject::invokeMethod(reason, "insert", Q_ARG(int, int(emoji.size())), Q_ARG(QString, QStringLiteral("a")));
        QCOMPARE(reason->property("text").toString(), emoji);
        QVERIFY(form->choose(22));
        form->setReason(QStringLiteral("Khách đổi ca"));
        QTRY_COMPARE(reason->property("text").toString(), QStringLiteral("Khách đổi ca"));
        form->submit();
        QVERIFY(held->waitForRequest());
        // The dialog must survive Escape here, since the outcome of the submission is not known
        // yet.
        QTest::keyClick(v.h->window(), Qt::Key_Escape);
        pumpEvents(5);
        QVERIFY(v.find(QStringLiteral("branchAssignmentDialog")));

        // Going offline takes the scope away while the request is still open.
        v.g.connectivity->set(false);
        QTRY_COMPARE(title(), QStringLiteral("Quyền hoặc kết nối đã thay đổi."));
        QVERIFY(!v.find(QStringLiteral("branchAssignmentSubmit"))->isVisible());
        // The late answer ends the submission. A 503 can normally be submitted again, as
        // reassignment() shows, but without a scope canSubmit() stays false.
        held->respond(Response::json(json::object{{"message", "Bận"}}, 503));
        QTRY_VERIFY(!form->submitting());
        QVERIFY(!form->canSubmit());
        QVERIFY(v.find(QStringLiteral("branchAssignmentClose"))->isEnabled());
        QTest::keyClick(v.h->window(), Qt::Key_Escape);
        QTRY_VERIFY(!v.find(QStringLiteral("branchAssignmentDialog")));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // A lead whose timeline is not a list is an answer the branch scope does not prove: the detail
    // shows the scope failure, and a stage change answered so ends saving with it.
    void leadOfTheWrongShapeIsTheScopeFailure()
    {
        DetailView v;
        // Version 4 and the new stage look like a successful change. The timeline, a string where
        // a list belongs, is the one thing wrong with it.
        json::object changed = lead(4);
        changed["stage_key"] = "contacted";
        changed["timeline"] = "hôm nay";
        v.g.backend.on("PATCH", api(QStringLiteral("/vudar/77")), Response::json(branchAnswer(changed, leadMeta())));
        QVERIFY2(v.load(QStringLiteral("vudar")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        QTRY_VERIFY(v.find(QStringLiteral("branchLeadStageButton")));
        QTRY_VERIFY(v.find(QStringLiteral("branchLeadStageButton"))->isVisible());
        v.click(v.find(QStringLiteral("branchLeadStageButton")));
        QTRY_VERIFY(v.find(QStringLiteral("branchStageDialog")));
        QMetaObject::invokeMethod(v.find(QStringLiteral("branchStageDialog")), "close", Q_ARG(QVariant, QStringLiteral("contacted")));
        QTRY_COMPARE(v.snack(), QStringLiteral("ERP chưa xác nhận phạm vi chi nhánh."));
        QTRY_VERIFY(!v.state()->savingStage());
        // The refused answer does not replace the lead on screen: the detail is still ready with
        // what it had.
        QVERIFY(v.ready());

        json::object broken = lead();
        // Another wrong shape, an object this time, and now in the answer to the reading itself,
        // so the whole detail fails and not just one action.
        broken["timeline"] = json::object{{"note", "gọi lại"}};
        v.g.backend.on("GET", api(QStringLiteral("/vudar/77")), Response::json(branchAnswer(broken, leadMeta())));
        v.state()->retry();
        QTRY_COMPARE(v.state()->errorText(), QStringLiteral("ERP chưa xác nhận phạm vi chi nhánh."));
        // The answer registered above does not ask for a 403; the state reports that status for an
        // answer whose scope is not proven.
        QCOMPARE(v.state()->errorStatus(), 403);
    }

    // After a 503 the retry carries the same request id; a failure that is not the ERP's never
    // leaves the dialog submitting.
    void reassignment()
    {
        DetailView v;
        v.g.backend.on("GET", api(QStringLiteral("/vudar/77/assignment")),
                       Response::json(branchAnswer(json::object{{"lead_id", 77}, {"conversation_id", 900}, {"assignment_lock_version", 2},
                                                                {"assigned_user_id", 21},
                                                                {"candidates", json::array{json::object{{"id", 21}, {"name", "Lan"}},
                                                                                           json::object{{"id", 22}, {"name", "Minh"}}}}})));
        // The queued 503 is served once, to the first submission. The handler registered next
        // answers the second one and returns the request id it received.
        v.g.backend.queue("PATCH", api(QStringLiteral("/vudar/77/assignment")), Response::json(json::object{{"message", "Bận"}}, 503));
        v.g.backend.on("PATCH", api(QStringLiteral("/vudar/77/assignment")), [](const RecordedRequest &r) {
            const json::object body = r.json()->as_object();
            return Response::json(branchAnswer(json::object{{"lead_id", 77}, {"conversation_id", 900}, {"assigned_user_id", nullptr},
                                                            {"assignment_lock_version", 3}, {"client_request_id", body.at("client_request_id")},
                                                            {"result", "replayed"}}));
        });
        QVERIFY2(v.load(QStringLiteral("vudar")), qPrintable(v.h->errors()));
        QVERIFY(v.ready());
        QTRY_VERIFY(v.find(QStringLiteral("branchLeadAssign")));
        v.click(v.find(QStringLiteral("branchLeadAssign")));
        QTRY_VERIFY(v.find(QStringLiteral("branchAssignmentDialog")));
        auto *form = v.find(QStringLiteral("branchAssignmentDialog"))->findChild<inbox::BranchAssignmentDialogState *>();
        QVERIFY(form);
        QTRY_VERIFY(form->editable());
        // The current assignee is no choice; the queue is one.
        QVERIFY(!form->choose(21));
        // 0 stands for the queue in the form and goes out as a null assignee, which is checked in
        // the second request below.
        QVERIFY(form->choose(0));
        // Two characters, one fewer than the minimum. The form refuses it without a request: just
        // two PATCH requests are counted at the end, the 503 and its repeat.
        form->setReason(QStringLiteral("ab"));
        form->submit();
        QCOMPARE(form->reasonError(), QStringLiteral("Nhập lý do từ 3 đến 500 ký tự."));
        // The spaces at both ends are removed before sending; the request carries "Khách đổi ca".
        form->setReason(QStringLiteral("  Khách đổi ca  "));
        form->submit();
        QTRY_VERIFY(form->retryable());
        QVERIFY(!form->submitting());
        QCOMPARE(form->error(), QStringLiteral("Bận"));
        // Nothing was edited since the failure, so the request id is kept. If the first attempt
        // had gone through after all, the server could recognise the second as its repeat.
        form->submit();
        QTRY_VERIFY(!v.find(QStringLiteral("branchAssignmentDialog")));
        const QList<RecordedRequest> sent = v.g.backend.requestsTo(api(QStringLiteral("/vudar/77/assignment")), "PATCH");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].json()->at("client_request_id"), sent[1].json()->at("client_request_id"));
        QVERIFY(sent[1].json()->at("assigned_user_id").is_null());
        QCOMPARE(sent[1].json()->at("reason").as_string(), "Khách đổi ca");
        QTRY_COMPARE(v.snack(), QStringLiteral("Đã cập nhật người phụ trách Lead."));
        // The first assignment must be finished before the button opens a new dialog.
        QTRY_VERIFY(!v.state()->assigning());

        // A failure of another kind: the dialog stops submitting and offers nothing again.
        v.click(v.find(QStringLiteral("branchLeadAssign")));
        QTRY_VERIFY(v.find(QStringLiteral("branchAssignmentDialog")));
        // The second dialog has its own state object. The old pointer belongs to the closed dialog
        // and must not be used any more.
        form = v.find(QStringLiteral("branchAssignmentDialog"))->findChild<inbox::BranchAssignmentDialogState *>();
        QTRY_VERIFY(form->editable());
        // There is no co_await or co_return in this lambda, so it is a plain function and the
        // exception is thrown at the call itself, before any task exists. The dialog has to handle
        // that as well.
        form->setSubmitAction([](std::optional<qint64>, QString, QString) -> QCoro::Task<> {
            throw std::runtime_error("not the ERP's");
        });
        QVERIFY(form->choose(22));
        form->setReason(QStringLiteral("Đổi người"));
        form->submit();
        QTRY_VERIFY(!form->error().isEmpty());
        QVERIFY(!form->submitting());
        // Unlike after the 503, the form cannot be submitted again, although an assignee and a
        // valid reason are filled in.
        QVERIFY(!form->canSubmit());
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }
};

// The detail is shown in a real window with mouse and key events, so a full GUI application is
// needed.
QTEST_MAIN(BranchCrmDetailViewTest)
#include "branch_crm_detail_view_test.moc"
