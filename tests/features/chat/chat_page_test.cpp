// The chat page in real QML, offscreen, over the provider graph and the fake backend: read
// receipts from the geometry of the laid-out bubbles, the search, the photos of the bubbles
// through the media image provider, and the photo viewer.

#include "features/chat/chat_fixture.h"
#include "core/providers/feed_providers.h"
#include "core/theme/system_brightness.h"
#include "features/chat/chat_file_picker.h"
#include "features/chat/chat_photo_source.h"
#include "features/chat/chat_screen_state.h"
#include "runtime/container_handle.h"
#include "shared/widgets/lists/chat_list_geometry.h"

#include <QBuffer>
#include <QDir>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::chat::ChatScreenState;
using vudar::testing::DeferredResponse;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// The acknowledgement endpoint: Page's constructor answers it, and receipts() reads back what was
// posted to it.
const QString readPath = api(QStringLiteral("/conversations/42/read"));

// Builds a message as the server would send it. The minute is padded to two digits and wraps at
// 60, so 7 gives 00:07:00 and 61 would give the same time as 1; the tests stay at 50 or below to
// keep later messages later.
json::object message(int id, const QString &text, int minute, const char *direction = "inbound")
{
    return {{"id", std::to_string(id)},
            {"conversation_id", "42"},
            {"text", text.toStdString()},
            {"direction", direction},
            {"sent_at", QStringLiteral("2026-01-01T00:%1:00Z").arg(minute % 60, 2, 10, QLatin1Char('0')).toStdString()}};
}

// Encodes a plain picture as real PNG bytes in memory, so the image provider has something to
// decode and its size can be checked afterwards.
QByteArray png(int width, int height, QColor colour = QColor(80, 140, 200))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into bytes through the pointer, so bytes has to be declared
    // before it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A message with one picture attached. The attachment id is the one in the download path,
// /attachments/12 for 12, and is separate from the message id that names the bubble.
json::object photoMessage(int id, int attachmentId, int minute, const char *direction = "inbound")
{
    json::object photo = message(id, QStringLiteral("[Ảnh]"), minute, direction);
    photo["attachments"] =
        json::array{json::object{{"id", attachmentId}, {"mime_type", "image/png"}, {"original_name", "a.png"}}};
    return photo;
}

// What the file dialog answers in the tests that attach.
QString pickedFile;
// Ignores the parent and the filters and answers with pickedFile as it stands at the call, so a
// test must set that path before it attaches.
QCoro::Task<QStringList> pickTheFile(QObject *, QStringList)
{
    co_return QStringList{pickedFile};
}

// The closing slash limits mediaRequests() to paths below /attachments.
const QString attachmentsPrefix = api(QStringLiteral("/attachments/"));

// One loaded chat page with its server, graph and QML. Members are destroyed in reverse order: the
// harness and its items go first, then the container handle they point to, then the graph, and the
// server last.
struct Page {
    // The server's handlers outlive the graph's last request.
    ChatServer server;
    GraphFixture g;
    // These three refer to the server's own data, so what a test pushes here is what later
    // requests can read.
    json::array &messages = server.messages;
    json::array &notes = server.notes;
    json::object &conversation = server.conversation;
    std::unique_ptr<rt::ContainerHandle> handle;
    // The height matters to the receipt tests: a handful of short messages fits into 640 px, while
    // forty do not.
    QmlHarness h{QSize(420, 640)};

    // Overrides have to be passed in here because the graph is built with them before the chat
    // starts.
    explicit Page(std::vector<rt::ProviderOverride> overrides = {}) : g(std::move(overrides))
    {
        startChat(g, server);
        // Echoes the posted id as the acknowledged one. at() throws when the body lacks
        // through_message_id, so the handler depends on a well-formed receipt.
        g.backend.on("POST", readPath, [](const RecordedRequest &r) {
            const json::object body = r.json().value_or(json::value()).as_object();
            return Response::json(json::object{
                {"data", {{"acknowledged", true}, {"through_message_id", body.at("through_message_id")}}}});
        });
        // The page receives this handle as a raw pointer in load(), so the object must stay in
        // place for as long as the QML lives.
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
    }
    // The brightness object is shared by the whole process; without this reset, a dark run would
    // colour the tests after it.
    ~Page() { SystemBrightness::instance()->setOverride(std::nullopt); }

    // The conversation is converted at the moment of the call, so changes to its JSON, such as a
    // messenger window, must be made before it. On false, the harness's errors() says why.
    bool load()
    {
        return loadHostedPage(h, handle.get(), chatPage,
                                    {{QStringLiteral("conversation"), QVariant::fromValue(Conversation::fromJson(conversation))}});
    }
    // Needs the chatScreen item to exist, so it is for use after load().
    ChatScreenState *state() const { return h.find<QQuickItem>(QStringLiteral("chatScreen"))->property("state").value<ChatScreenState *>(); }
    QQuickItem *list() const { return h.find(QStringLiteral("chatList")); }
    // Waits for a ready state and at least one row in the list. A page without messages never
    // satisfies it, so tests of failures wait on pageStatus() instead.
    bool ready() { return pumpUntil([&] { return state() && state()->pageStatus() == u"ready" && list()->property("count").toInt() > 0; }); }
    // Lists the acknowledged ids in the order they were posted, repeats included. Comparing with a
    // list of one id therefore also proves that it was sent only once.
    QStringList receipts() const
    {
        QStringList ids;
        for (const RecordedRequest &r : g.backend.requestsTo(readPath, "POST")) {
            // A copy: the answer's parsed body is a temporary.
            const json::value body = r.json().value_or(json::value());
            const json::value &id = body.as_object().at("through_message_id");
            // The id may be JSON text or a number; both become the same string, so "504" and 504
            // compare equal.
            ids << (id.is_string() ? QString::fromStdString(std::string(id.as_string())) : QString::number(id.to_number<qint64>()));
        }
        return ids;
    }
    // The Image of attachment `index` of a message's bubble.
    QQuickItem *photo(const QString &messageId, int index = 0) const
    {
        // Items are named by message and position, for example photo:901:0. The box carries the
        // photo's status, and the Image inside it carries the decoded size.
        QQuickItem *box = h.find(QStringLiteral("photo:") + messageId + u':' + QString::number(index));
        return box ? box->findChild<QQuickItem *>(QStringLiteral("chatPhoto")) : nullptr;
    }
    // Counts requests for attachments whatever their method or outcome, so zero means that no
    // download was even tried.
    int mediaRequests() const
    {
        int count = 0;
        for (const RecordedRequest &r : g.backend.requests())
            count += r.path.startsWith(attachmentsPrefix) ? 1 : 0;
        return count;
    }
    void screenshot(const QString &name)
    {
        // Without the variable nothing is drawn or waited for, so ordinary runs skip the half
        // second below.
        const QString dir = qEnvironmentVariable("VUDAR_SCREENS_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            h.waitForFrame();
            // Let a page transition finish; only the picture depends on it.
            QTest::qWait(500);
            h.grabToPng(dir + u'/' + name + QStringLiteral(".png"));
        }
    }
};

} // namespace

// Each test that shows a page builds its own Page, so messages, recorded requests and receipts
// start afresh every time.
class ChatPageTest : public QObject {
    Q_OBJECT

private slots:
    // All in view: the newest server message is acknowledged once; the note after it never counts.
    // The acknowledgement makes the inbox list and the dashboard read their counts again.
    void newestVisibleServerMessageIsAcknowledgedOnce()
    {
        Page p;
        for (int i = 1; i <= 4; ++i)
            p.messages.push_back(message(500 + i, QStringLiteral("Tin %1").arg(i), i));
        // The note's time, 00:30, is later than that of 504, 00:04. Were notes counted, the
        // receipt would name the note instead.
        p.notes.push_back(json::object{{"id", "note:9"}, {"conversation_id", "42"}, {"text", "Ghi chú"},
                                       {"direction", "internal_note"}, {"sent_at", "2026-01-01T00:30:00Z"}});
        const QString inboxPath = api(QStringLiteral("/conversations"));
        const QString dashboardPath = api(QStringLiteral("/analytics/dashboard"));
        p.g.backend.on("GET", inboxPath, Response::json(json::object{{"data", json::array{}}, {"meta", {{"scope", "assigned"}}}}));
        p.g.backend.on("GET", dashboardPath, Response::json(json::object{{"data", json::object{}}}));
        // What the inbox and the dashboard keep watching meanwhile.
        const rt::Subscription inbox =
            p.g.container->listen(conversationsProvider(ConversationQuery{}), [](const auto &) {}, {.onError = [](auto) {}});
        const rt::Subscription dashboard =
            p.g.container->listen(dashboardProvider(14), [](const auto &) {}, {.onError = [](auto) {}});
        // Both first reads must be finished before the page loads, so that a second read of either
        // can be put down to the acknowledgement.
        QVERIFY(pumpUntil([&] {
            return p.g.backend.requestsTo(inboxPath, "GET").size() == 1 && p.g.backend.requestsTo(dashboardPath, "GET").size() == 1;
        }));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready());
        QVERIFY(pumpUntil([&] { return p.receipts() == QStringList{QStringLiteral("504")}; }));
        // Four messages and the note make five rows: the note is shown although no receipt names
        // it.
        QVERIFY(pumpUntil([&] { return p.state()->messages()->rowCount() == 5; }));
        QVERIFY(pumpUntil([&] {
            return p.g.backend.requestsTo(inboxPath, "GET").size() == 2 && p.g.backend.requestsTo(dashboardPath, "GET").size() == 2;
        }));

        // A reload of the same page sends nothing more: 504 is acknowledged.
        p.state()->sync();
        // Seeing the second read proves that the reload reached the server; the events pumped
        // after it give an unwanted second receipt time to show up.
        QVERIFY(pumpUntil([&] { return p.g.backend.requestsTo(messagesPath, "GET").size() >= 2; }));
        pumpEvents(20);
        QCOMPARE(p.receipts(), QStringList{QStringLiteral("504")});
        QCOMPARE(p.g.backend.requestsTo(inboxPath, "GET").size(), 2);
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    // Nothing is sent while the search is open, however much is visible.
    void searchHoldsReceiptsBack()
    {
        Page p;
        p.messages.push_back(message(601, QStringLiteral("Chào em"), 1));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        // Set before waiting for the page to be ready. Once the messages are laid out with the
        // search closed, the receipt for 601 could already have gone out.
        p.state()->setSearching(true);
        QVERIFY(p.ready());
        pumpEvents(20);
        QVERIFY(p.receipts().isEmpty());
        // Closing the search is enough to release the receipt; no scrolling and no new message is
        // needed.
        p.state()->setSearching(false);
        QVERIFY(pumpUntil([&] { return p.receipts() == QStringList{QStringLiteral("601")}; }));
    }

    // A bubble cut off at the bottom by more than a pixel does not count; once scrolled fully
    // into view, it does.
    void bubbleBelowTheViewportDoesNotCount()
    {
        Page p;
        for (int i = 1; i <= 40; ++i)
            p.messages.push_back(message(700 + i, QStringLiteral("Tin nhắn số %1 của khách hàng").arg(i), i));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready());
        // The receipt for 740, the last of forty, shows that the page opens at the newest message.
        QVERIFY(pumpUntil([&] { return p.receipts() == QStringList{QStringLiteral("740")}; }));

        // The customer writes again while the user looks further up.
        QQuickItem *list = p.list();
        // As a drag that ended 30 px above the newest message leaves it.
        list->setProperty("followLatest", false);
        // A smaller contentY shows earlier content, so the view ends 30 px higher than before.
        list->setProperty("contentY", list->property("contentY").toReal() - 30);
        QVERIFY(p.h.waitForFrame());
        p.messages.push_back(message(741, QStringLiteral("Tin mới"), 50));
        p.state()->sync();
        QVERIFY(pumpUntil([&] { return p.state()->messages()->rowCount() == 41; }));
        // The bubble must exist and be laid out before it is measured, hence the wait for the item
        // and then for a frame.
        QVERIFY(pumpUntil([&] { return p.h.find(QStringLiteral("bubble:741")) != nullptr; }));
        QVERIFY(p.h.waitForFrame());
        pumpEvents(20);
        // Starts as true so that a missing bubble fails the check below instead of passing it
        // unmeasured.
        bool newestCounts = true;
        QQuickItem *newest = p.h.find(QStringLiteral("bubble:741"));
        if (newest) {
            // The row names the item that is measured for receipts. Its rectangle is mapped to
            // scene coordinates because the viewport it is compared with is not in the bubble's
            // own.
            QQuickItem *bubble = newest->property("receiptItem").value<QQuickItem *>();
            newestCounts = widgets::ChatListGeometry::countsAsVisible(
                bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height())),
                widgets::ChatListGeometry::viewport(list));
        }
        QVERIFY(!newestCounts);
        QCOMPARE(p.receipts(), QStringList{QStringLiteral("740")});

        // No real gesture takes place here, so the end of the movement is reported by hand, after
        // the jump, for the list to be judged at its new position.
        QMetaObject::invokeMethod(list, "scrollToLatest");
        QMetaObject::invokeMethod(list, "settled");
        QVERIFY(pumpUntil([&] { return p.receipts() == (QStringList{QStringLiteral("740"), QStringLiteral("741")}); }));
    }

    // Messages that arrive while another page covers the chat are in view when it comes back, and
    // the newest stays in view when the list loses height.
    void coveredChatComesBackToTheNewest()
    {
        Page p;
        for (int i = 1; i <= 30; ++i)
            p.messages.push_back(message(800 + i, QStringLiteral("Tin nhắn số %1 của khách hàng").arg(i), i));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready());
        QQuickItem *page = p.h.find(QStringLiteral("chatScreen"));
        // Hiding the screen stands for another page lying over it; the state keeps running and
        // takes in the four new messages.
        page->setVisible(false);
        for (int i = 31; i <= 34; ++i)
            p.messages.push_back(message(800 + i, QStringLiteral("Tin mới %1, dài hơn một dòng để bong bóng cao hơn").arg(i), i));
        p.state()->sync();
        QVERIFY(pumpUntil([&] { return p.state()->messages()->rowCount() == 34; }));
        pumpEvents(20);
        page->setVisible(true);
        // Looks the bubble up again at every poll, as the list may create or replace its rows
        // meanwhile. A missing or hidden bubble counts as not yet in view, so the wait goes on.
        const auto newestInView = [&] {
            QQuickItem *newest = p.h.find(QStringLiteral("bubble:834"));
            if (!newest || !newest->isVisible())
                return false;
            QQuickItem *bubble = newest->property("receiptItem").value<QQuickItem *>();
            return widgets::ChatListGeometry::countsAsVisible(
                bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height())),
                widgets::ChatListGeometry::viewport(p.list()));
        };
        QVERIFY(pumpUntil(newestInView));
        // And when something above the list takes some of its height, as the offline banner does.
        p.list()->setHeight(p.list()->height() - 120);
        // The list is now 120 px shorter, so the same bubble passes only if the content has moved
        // with the lower edge.
        QVERIFY(pumpUntil(newestInView));
    }

    // A bubble's photo comes through the media image provider, decoded to the thumbnail's width,
    // with the signed-in session's token; once another account signs in, the same address gives
    // nothing and nothing is fetched for it.
    void bubblePhotoComesFromTheProviderAndNotUnderAnotherSignIn()
    {
        Page p;
        p.messages.push_back(photoMessage(901, 12, 1));
        p.g.backend.on("GET", api(QStringLiteral("/attachments/12")), Response::bytes(png(640, 400), "image/png"));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready());
        QVERIFY(pumpUntil([&] { return p.photo(QStringLiteral("901")) != nullptr; }));
        QQuickItem *image = p.photo(QStringLiteral("901"));
        // Status 1 is Image.Ready in Qt Quick, and 3, used further down, is Image.Error.
        QVERIFY(pumpUntil([&] { return image->property("status").toInt() == 1; }));
        const QUrl address = image->property("source").toUrl();
        QVERIFY(address.toString().startsWith(u"image://media/"));
        // 640 × 400 decoded to 240 wide: the thumbnail's width at a ratio of 1.
        QCOMPARE(image->property("implicitWidth").toReal(), 240.0);
        // The ratio is kept: 400 × 240 / 640 = 150.
        QCOMPARE(image->property("implicitHeight").toReal(), 150.0);
        const auto fetched = p.g.backend.requestsTo(api(QStringLiteral("/attachments/12")), "GET");
        QCOMPARE(fetched.size(), 1);
        QVERIFY(fetched.first().header("Authorization").startsWith("Bearer access-7-"));

        TestUser other;
        other.id = QStringLiteral("8");
        QVERIFY(p.g.signIn(other));
        // The emptied list shows that the change of account has reached the page; only then is the
        // old address tried.
        QVERIFY(pumpUntil([&] { return p.state()->messages()->rowCount() == 0; }));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
        // A bare Image in the same engine reaches the same image provider. Its cache is off so
        // that Qt cannot answer with the picture it decoded earlier.
        QQmlComponent component(&p.h.engine());
        component.setData("import QtQuick\nImage { asynchronous: true; cache: false; sourceSize.width: 240 }", QUrl());
        std::unique_ptr<QObject> stale(component.create());
        QVERIFY2(stale, qPrintable(component.errorString()));
        stale->setProperty("source", address);
        QVERIFY(pumpUntil([&] { return stale->property("status").toInt() == 3; }));
        // Still the one request from before: the old address was refused without asking the
        // server.
        QCOMPARE(p.g.backend.requestsTo(api(QStringLiteral("/attachments/12")), "GET").size(), 1);
    }

    // The photo of a file still being sent is the staged copy in the outbox folder: it shows
    // without any download.
    void stagedPhotoIsReadFromTheOutboxFolder()
    {
        // Declared before the page, so the picked file stays on disk until the page is gone.
        QTemporaryDir dir;
        pickedFile = dir.filePath(QStringLiteral("anh-moi.png"));
        QFile file(pickedFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(480, 320, QColor(30, 150, 110)));
        // Closing writes the buffered bytes out, so the whole picture is on disk before the page
        // attaches it.
        file.close();
        Page p({rt::overrideWithValue(chat::chatFilePickerProvider, chat::FilePicker(pickTheFile))});
        p.messages.push_back(message(911, QStringLiteral("Gửi ảnh giúp mình"), 1));
        // The upload is held: the message stays local, with its staged copy, while it is sent.
        auto upload = std::make_shared<DeferredResponse>();
        p.g.backend.queue("POST", messagesPath, Response::later(upload));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready());
        p.state()->attach(QStringLiteral("image"));
        // From here the upload is known to be waiting for its answer, so what follows looks at a
        // message that is still being sent.
        QVERIFY(upload->waitForRequest());
        p.state()->sync();
        QString localId;
        // The local id is made up during the send, so the rows are searched for its prefix. The
        // wait ends when that row's photo exists as well.
        QVERIFY(pumpUntil([&] {
            for (int row = 0; row < p.state()->messages()->rowCount(); ++row) {
                const QString id = p.state()->messages()->data(p.state()->messages()->index(row),
                                                               chat::ChatMessagesModel::MessageIdRole).toString();
                if (id.startsWith(u"local:"))
                    localId = id;
            }
            return !localId.isEmpty() && p.photo(localId) != nullptr;
        }));
        QQuickItem *image = p.photo(localId);
        QVERIFY(pumpUntil([&] { return image->property("status").toInt() == 1; }));
        QVERIFY(image->property("source").toString().contains(u"/staged:"));
        // The staged copy is decoded to the thumbnail's width too: 480 px become 240.
        QCOMPARE(image->property("implicitWidth").toReal(), 240.0);
        QCOMPARE(p.mediaRequests(), 0);
        // The held request is answered at last, with a refusal, so that the send ends before the
        // page is taken down.
        upload->respond(Response::json(json::object{{"message", "Tệp không hợp lệ."}}, 422));
        QVERIFY(pumpUntil([&] { return !p.state()->sending(); }));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    // A photo that cannot be had shows "Ảnh chưa tải được" as a thumbnail, without a way to
    // reload; at full size "Tải lại ảnh" fetches it again.
    void unavailablePhotoReloadsOnlyAtFullSize()
    {
        Page p;
        p.messages.push_back(photoMessage(921, 13, 1));
        const QString photoPath = api(QStringLiteral("/attachments/13"));
        p.g.backend.on("GET", photoPath, Response::json(json::object{{"message", "Bảo trì"}}, 503));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready());
        QVERIFY(pumpUntil([&] { return p.photo(QStringLiteral("921")) != nullptr; }));
        QQuickItem *thumbnail = p.h.find(QStringLiteral("photo:921:0"));
        // This is the status of the box around the Image, a word and not Qt's number.
        QVERIFY(pumpUntil([&] { return thumbnail->property("status").toString() == u"failed"; }));
        QVERIFY(!thumbnail->findChild<QQuickItem *>(QStringLiteral("photoReload"))->isVisible());

        p.state()->openAttachment(QStringLiteral("921"), 0);
        QVERIFY(pumpUntil([&] { return p.h.find(QStringLiteral("chatPhotoViewer")) != nullptr; }));
        QQuickItem *page = nullptr;
        // The assignment inside the condition is intended: it keeps the item found by the poll
        // that succeeds.
        QVERIFY(pumpUntil([&] { return (page = p.h.find(QStringLiteral("viewerPhoto:0"))) != nullptr; }));
        QQuickItem *reload = page->findChild<QQuickItem *>(QStringLiteral("photoReload"));
        QVERIFY(pumpUntil([&] { return reload->isVisible(); }));
        // Taken just before the click, because the thumbnail and the viewer have already asked for
        // the photo; the last check then needs exactly one more request.
        const qsizetype asked = p.g.backend.requestsTo(photoPath, "GET").size();
        // The good answer must be in place before the click, or the reload would meet the 503
        // again.
        p.g.backend.on("GET", photoPath, Response::bytes(png(320, 200), "image/png"));
        QMetaObject::invokeMethod(reload, "clicked");
        QVERIFY(pumpUntil([&] { return !reload->isVisible(); }));
        QVERIFY(pumpUntil([&] { return page->property("status").toString() == u"ready"; }));
        QCOMPARE(p.g.backend.requestsTo(photoPath, "GET").size(), asked + 1);
    }

    void decodeWidths_data()
    {
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("screenWidth");
        QTest::addColumn<int>("width");
        // Thumbnails are 240 px wide times the pixel ratio, so 1.5 gives 360. The screen's width
        // is the same in all three rows.
        QTest::newRow("thumbnail") << true << 1.0 << 1280.0 << 240;
        QTest::newRow("thumbnail at 1.5") << true << 1.5 << 1280.0 << 360;
        // 240 × 5 would be 1200; the limit is 960.
        QTest::newRow("thumbnail capped") << true << 5.0 << 1280.0 << 960;
        // These rows fit twice the screen's width times the ratio: 1000 × 1 × 2 = 2000.
        QTest::newRow("full size") << false << 1.0 << 1000.0 << 2000;
        // 200 × 2 is only 400, so the lower limit of 640 applies.
        QTest::newRow("full size of a narrow screen") << false << 1.0 << 200.0 << 640;
        // 1000 × 2 × 2 = 4000 is cut to 2560.
        QTest::newRow("full size capped") << false << 2.0 << 1000.0 << 2560;
    }
    void decodeWidths()
    {
        QFETCH(bool, thumbnail);
        QFETCH(qreal, ratio);
        QFETCH(qreal, screenWidth);
        QFETCH(int, width);
        QCOMPARE(chat::ChatPhotoSource::decodeWidthFor(thumbnail, ratio, screenWidth), width);
    }

    // The page as it looks in light and dark: text, a note, photos, files, a failed send and the
    // Messenger notice; and the photo viewer over the conversation's photos.
    // A snack bar rises above the composer instead of lying over it.
    void snackBarStaysAboveTheComposer()
    {
        Page p;
        p.messages.push_back(message(801, QStringLiteral("Chào shop"), 1));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready());
        // The function belongs to the QML root and is called by name; its untyped parameters have
        // to be passed as QVariant.
        QMetaObject::invokeMethod(p.h.root(), "showSnackBar", Q_ARG(QVariant, QStringLiteral("Chưa gửi được tin nhắn.")),
                                  Q_ARG(QVariant, 4000), Q_ARG(QVariant, QString()), Q_ARG(QVariant, QVariant()));
        QQuickItem *bar = p.h.find(QStringLiteral("snackBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QQuickItem *composer = p.h.find(QStringLiteral("chatComposer"));
        QVERIFY(composer && composer->isVisible());
        // Scene y grows downwards, so the bar's lower edge must not be below the composer's upper
        // edge. The check is repeated because the bar may still be moving.
        QTRY_VERIFY(bar->mapToScene(QPointF(0, bar->height())).y() <= composer->mapToScene(QPointF(0, 0)).y());
    }

    // A page that fails to load shows the failure's own text, with a padlock for a refusal.
    void failedPageShowsTheFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("icon");
        // Both rows send the same code, "forbidden", in the body, so the icon is shown to follow
        // the HTTP status.
        QTest::newRow("refused") << 403 << QStringLiteral("lock");
        QTest::newRow("server error") << 500 << QStringLiteral("cloud_off");
    }
    void failedPageShowsTheFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, icon);
        Page p;
        // Replaces the usual answer for the messages, so it has to come before load().
        p.g.backend.on("GET", messagesPath,
                       Response::json(json::object{{"ok", false}, {"code", "forbidden"}, {"message", "Không có quyền"}}, status));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(pumpUntil([&] { return p.state() && p.state()->pageStatus() == u"error"; }));
        QQuickItem *text = p.h.find(QStringLiteral("errorPanelText"));
        QVERIFY(text && text->isVisible());
        // Without this check, two empty texts would compare equal below.
        QVERIFY(!p.state()->errorText().isEmpty());
        QCOMPARE(text->property("text").toString(), p.state()->errorText());
        QCOMPARE(p.h.find(QStringLiteral("errorPanelIcon"))->property("iconName").toString(), icon);
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    void looksOfThePage_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void looksOfThePage()
    {
        QFETCH(bool, dark);
        Page p;
        SystemBrightness::instance()->setOverride(dark ? Brightness::Dark : Brightness::Light);
        // Half an hour is left by the graph's clock, not the system's; the page is expected to
        // call that "expiring".
        p.conversation["messenger_window"] = json::object{
            {"state", "open"}, {"expires_at", p.g.clock->now().addSecs(1800).toString(Qt::ISODate).toStdString()},
            {"last_customer_message_at", "2026-01-01T00:00:00Z"}};
        p.messages.push_back(message(801, QStringLiteral("Chào shop, cho mình hỏi giá gói này"), 1));
        p.messages.push_back(message(802, QStringLiteral("Dạ em gửi chị bảng giá ạ"), 2, "outbound"));
        json::object file = message(803, QStringLiteral("bang-gia.pdf"), 3, "outbound");
        file["attachments"] = json::array{json::object{{"id", 11}, {"mime_type", "application/pdf"}, {"original_name", "bang-gia.pdf"}}};
        p.messages.push_back(file);
        json::object photo = message(804, QStringLiteral("[Ảnh]"), 4);
        photo["attachments"] = json::array{json::object{{"id", 12}, {"mime_type", "image/png"}, {"original_name", "a.png"}}};
        p.messages.push_back(photo);
        json::object failed = message(805, QStringLiteral("Tin chưa gửi được"), 5, "outbound");
        failed["delivery_status"] = "failed";
        p.messages.push_back(failed);
        p.notes.push_back(json::object{{"id", "note:7"}, {"conversation_id", "42"}, {"text", "Khách hẹn chiều gọi lại"},
                                       {"direction", "internal_note"}, {"sent_at", "2026-01-01T00:06:00Z"}});
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor(80, 140, 200));
        // This local hides the png() helper for the rest of the function.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        p.g.backend.on("GET", api(QStringLiteral("/attachments/12")), Response::bytes(png, "image/png"));

        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready());
        // Five messages and one note.
        QVERIFY(pumpUntil([&] { return p.state()->messages()->rowCount() == 6; }));
        QCOMPARE(p.state()->messengerState(), QStringLiteral("expiring"));
        p.screenshot(QStringLiteral("chat-") + QString::fromLatin1(dark ? "dark" : "light"));

        QVERIFY(pumpUntil([&] { return p.h.find(QStringLiteral("bubble:804")) != nullptr; }));
        p.state()->openAttachment(QStringLiteral("804"), 0);
        QVERIFY(pumpUntil([&] { return p.h.find(QStringLiteral("chatPhotoViewer")) != nullptr; }));
        QQuickItem *title = p.h.find(QStringLiteral("viewerTitle"));
        QVERIFY(title);
        // "Photo 1 of 1": the PDF of message 803 is an attachment too but is not among the
        // viewer's photos, and so there is no next one to offer.
        QCOMPARE(title->property("text").toString(), QStringLiteral("Ảnh 1/1"));
        QVERIFY(!p.h.find(QStringLiteral("viewerNext"))->isVisible());
        p.screenshot(QStringLiteral("chat-photo-viewer-") + QString::fromLatin1(dark ? "dark" : "light"));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }
};

// Supplies main() with a GUI application, which QML needs. The moc file follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(ChatPageTest)
#include "chat_page_test.moc"
