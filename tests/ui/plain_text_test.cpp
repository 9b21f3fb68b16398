// Server texts with markup in them: every name, title, summary, message and file name of the
// sample data starts with an image pointed at the fake server and a bold word. The screens that
// show them must fetch no image and format nothing: each text item that holds such a text reads it
// as plain text. The whole screen gallery runs once more the same way, over every account.

#include "support/fake_server/chat_samples.h"
#include "runtime/navigator.h"
#include "ui/gallery.h"

#include <QProcess>
#include <QQmlComponent>
#include <QTcpServer>
#include <QTcpSocket>

using namespace vudar;
using namespace vudar::testing;
using namespace vudar::testing::gallery;
namespace json = boost::json;

namespace {

QString markupPrefix(quint16 port)
{
    return QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><b>B</b>").arg(port);
}

void prefix(json::object &map, std::string_view key, const QString &markup)
{
    json::value *value = map.if_contains(key);
    if (value && value->is_string())
        *value = demo::jsonText(markup + QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size())));
}

void prefixFeed(std::vector<json::object> &feed, const QString &markup)
{
    for (json::object &item : feed)
        for (const char *key : {"summary", "title", "body"})
            prefix(item, key, markup);
}

// Every text of the data set that a person reads, with the markup in front.
void markUp(demo::DemoData &data, const QString &markup)
{
    data.branchName = markup + data.branchName;
    for (demo::DemoUser &user : data.users)
        user.name = markup + user.name;
    for (demo::DemoChannel &channel : data.channels)
        channel.name = markup + channel.name;
    for (demo::DemoStage &stage : data.stages)
        stage.name = markup + stage.name;
    for (demo::DemoEmployee &employee : data.employees)
        employee.name = markup + employee.name;
    for (demo::ConversationRow &row : data.conversations) {
        row.customerName = markup + row.customerName;
        row.lastMessage = markup + row.lastMessage;
        row.job = markup + row.job;
        row.updateSearchText();
    }
    for (auto *feeds : {&data.notifications, &data.internalNotifications, &data.attendanceEvents})
        for (std::vector<json::object> &feed : *feeds)
            prefixFeed(feed, markup);
    prefixFeed(data.bell, markup);
    for (demo::ConversationRow &row : data.conversations) {
        for (json::object &message : data.messages(row)) {
            prefix(message, "text", markup);
            if (json::value *attachments = message.if_contains("attachments"); attachments && attachments->is_array())
                for (json::value &a : attachments->get_array())
                    if (a.is_object())
                        prefix(a.get_object(), "original_name", markup);
        }
        for (json::object &note : data.notes(row.id))
            prefix(note, "text", markup);
    }
}

} // namespace

class PlainTextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Gallery> m_gallery;
    Gallery &v() { return *m_gallery; }

    QQuickItem *visible(const QString &name) const
    {
        return firstShown(m_gallery->h.window()->contentItem(),
                          [&](QQuickItem *item) { return item->objectName() == name && item->width() > 0; });
    }
    rt::Navigator *navigator() const { return m_gallery->h.root()->property("navigator").value<rt::Navigator *>(); }

    // Nothing formatted anywhere in the window, and no request for the image.
    void checkPlain(const char *where)
    {
        v().settle();
        const QStringList formatted = formattedTexts(v().h.window()->contentItem());
        QVERIFY2(formatted.isEmpty(), qPrintable(QString::fromLatin1(where) + u": "_qs + formatted.join(u"\n"_qs)));
        for (const RecordedRequest &request : v().server->backend().requests())
            QVERIFY2(!request.path.startsWith(u"/x"), where);
    }

private slots:
    void initTestCase()
    {
        LoggedWarnings::install();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
    }

    void cleanup()
    {
        if (m_gallery) {
            const QString errors = m_gallery->h.errors();
            m_gallery.reset();
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
        }
        LoggedWarnings::take();
    }

    // The bold word in the fixture is read as markup by a label left as it comes, and its image
    // is fetched: what the check below would see.
    void theCheckSeesMarkup()
    {
        m_gallery = std::make_unique<Gallery>();
        QmlHarness &h = v().h;
        const QString markup = markupPrefix(v().server->backend().port());
        QVERIFY2(h.loadInline(QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
Label { width: 200; height: 40; text: '%1' }
)")
                                  .arg(markup)
                                  .toUtf8()),
                 qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        QCOMPARE(formattedTexts(h.window()->contentItem()).size(), 1);
        QTRY_VERIFY(!v().server->backend().requestsTo(QStringLiteral("/x.png")).isEmpty());
    }

    // The whole screen gallery, every account's screens and open dialogs, run again with markup
    // in front of every text the fake server serves (names, titles, messages, file names,
    // options, checklist items), its image on a port of this test: the gallery survives, checks
    // on every picture that no text item reads markup (the open drop-down lists' included), and
    // nothing ever asks that port for the image.
    void everyScreenOfEveryAccountShowsServerTextsAsTyped()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        int fetches = 0;
        connect(&probe, &QTcpServer::newConnection, &probe, [&] {
            while (QTcpSocket *socket = probe.nextPendingConnection()) {
                ++fetches;
                socket->abort();
                socket->deleteLater();
            }
        });
        QProcess gallery;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VUDAR_MARKUP_PROBE_PORT"), QString::number(probe.serverPort()));
        gallery.setProcessEnvironment(environment);
        gallery.setProcessChannelMode(QProcess::ForwardedChannels);
        gallery.start(QStringLiteral(VUDAR_SCREEN_GALLERY_PATH), {});
        QVERIFY(gallery.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return gallery.state() == QProcess::NotRunning; }, 840000));
        QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gallery.exitCode(), 0);
        // A fetch that reached the port while the gallery ran is counted now at the latest.
        QCoreApplication::processEvents();
        QCOMPARE(fetches, 0);
    }

    // The administrator's screens: the shell and its bell, the notification centre, the inbox
    // with its tiles, summary pane and filter sheet, a chat with notes and a file, and the chat as
    // a page of its own.
    void screensShowServerTextsAsTyped()
    {
        m_gallery = std::make_unique<Gallery>();
        const QString markup = markupPrefix(v().server->backend().port());
        demo::DemoData &data = v().server->data();
        markUp(data, markup);
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(v().shows(QStringLiteral("loginScreen")), 10000);
        v().signIn(QStringLiteral("quantri"));
        if (QTest::currentTestFailed())
            return;
        checkPlain("dashboard");

        v().click(visible(QStringLiteral("notificationsAction")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("notificationsList")), 10000);
        checkPlain("notification centre");
        v().click(visible(QStringLiteral("notificationsBack")));
        QTRY_VERIFY(!visible(QStringLiteral("notificationsScreen")));

        v().key(Qt::Key_2, Qt::ControlModifier);
        QQuickItem *firstTile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((firstTile = firstShown(v().h.window()->contentItem(), [](QQuickItem *item) {
                                      return item->objectName().startsWith(u"conversationTile_") && item->width() > 0;
                                  })),
                                 10000);
        const QString tile = firstTile->objectName();
        // Its chat gets a file whose name is markup too.
        demo::ConversationRow *row = data.conversation(tile.mid(QStringLiteral("conversationTile_").size()));
        QVERIFY(row);
        data.addMessage(*row, true, markup + QStringLiteral("Gửi anh hồ sơ"), v().server->now(),
                        json::array{json::object{{"id", std::to_string(demo::kSamplePdf)},
                                                 {"mime_type", "application/pdf"},
                                                 {"original_name", demo::jsonText(markup + QStringLiteral("ho-so.pdf"))}}});
        checkPlain("inbox");
        QMetaObject::invokeMethod(visible(tile), "activated");
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("chatList")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("leadSummary")), 10000);
        checkPlain("inbox with its chat");

        v().click(visible(QStringLiteral("inboxFilters")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("inboxFilterSheet")), 10000);
        checkPlain("filter sheet");
        v().key(Qt::Key_Escape);
        QTRY_VERIFY(!visible(QStringLiteral("inboxFilterSheet")) && !visible(QStringLiteral("modalBottomSheet")));

        v().h.window()->resize(1000, 720);
        QTRY_VERIFY(!visible(QStringLiteral("inboxScreen"))->property("wide").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(visible(tile), 10000);
        navigator()->popUntilRoot();
        QTRY_VERIFY_WITH_TIMEOUT(visible(tile), 10000);
        const int depth = navigator()->depth();
        // What a press on the row does (a press can be lost to a refresh of the list).
        QMetaObject::invokeMethod(visible(tile), "activated");
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("chatScreen")) && navigator()->depth() > depth, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("chatList")), 10000);
        checkPlain("chat page");
        navigator()->popUntilRoot();
        QTRY_VERIFY(!visible(QStringLiteral("chatScreen")));
    }
};

QTEST_MAIN(PlainTextTest)
#include "plain_text_test.moc"
