// The desktop notification facility against a small notification server of ours on the private
// session bus that ctest starts for *_dbus_test files.

#include "plugins/desktop_notifications.h"
#include "support/notification_server.h"
#include "support/wait_for_task.h"

#include <QtTest>

using namespace vudar;
using vudar::testing::waitForTask;

namespace {

LocalNotificationSettings desktopSettings()
{
    return LocalNotificationSettings{DesktopNotificationSettings::standard(), false};
}

} // namespace

class DesktopNotificationsDbusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void withoutAServerItIsQuietlyUnavailable();
    void showsReplacesAndReportsActions();
    void refusesWhatItCannotDo();
    void outsideTextIsShownAsTyped_data();
    void outsideTextIsShownAsTyped();

private:
    void startServer() { QVERIFY(m_server.start()); }
    testing::NotificationServer m_server;
};

void DesktopNotificationsDbusTest::initTestCase()
{
    QString why;
    if (!testing::NotificationServer::canServe(&why))
        QSKIP(qPrintable(why));
}

void DesktopNotificationsDbusTest::withoutAServerItIsQuietlyUnavailable()
{
    auto notifications = std::make_shared<plugins::FreedesktopNotifications>();
    QVERIFY(!waitForTask(notifications->initialize(desktopSettings(), {})));
    QVERIFY(!notifications->isStarted());
    QVERIFY_THROWS_EXCEPTION(rt::StateError, waitForTask(notifications->show(LocalNotification{3, "DEZUR UVODE", "x"})));
}

void DesktopNotificationsDbusTest::showsReplacesAndReportsActions()
{
    startServer();
    auto notifications = std::make_shared<plugins::FreedesktopNotifications>();
    QList<NotificationResponse> responses;
    QVERIFY(waitForTask(notifications->initialize(desktopSettings(),
                                                  [&responses](const NotificationResponse &r) { responses << r; })));
    // Started once: a second start answers at once.
    QVERIFY(waitForTask(notifications->initialize(desktopSettings(), {})));

    LocalNotification toast;
    toast.id = 3;
    toast.title = QStringLiteral("DEZUR UVODE");
    toast.body = QStringLiteral("Inbox có cập nhật mới.");
    waitForTask(notifications->show(toast));
    toast.body = QStringLiteral("Inbox có cập nhật mới hơn.");
    waitForTask(notifications->show(toast));
    QCOMPARE(m_server.notified.size(), 2);
    const auto &first = m_server.notified.at(0);
    QCOMPARE(first.appName, QStringLiteral("DEZUR UVODE"));
    QCOMPARE(first.summary, QStringLiteral("DEZUR UVODE"));
    QCOMPARE(first.body, QStringLiteral("Inbox có cập nhật mới."));
    QCOMPARE(first.replacesId, 0u);
    QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("vn.zoviri.desktop"));
    QVERIFY(first.actions.isEmpty());
    // The same id replaces the toast on screen.
    QCOMPARE(m_server.notified.at(1).replacesId, 101u);

    LocalNotification rich;
    rich.id = 77;
    rich.title = QStringLiteral("Lan");
    rich.body = QStringLiteral("Chào anh");
    rich.payload = QStringLiteral(R"({"conversation_id":"12"})");
    rich.style = NotificationStyle::richConversation;
    rich.actions = {ConversationActions::reply, ConversationActions::read, ConversationActions::open};
    waitForTask(notifications->show(rich));
    const auto &shown = m_server.notified.last();
    QCOMPARE(shown.actions, (QStringList{"default", "Mở hội thoại", "kvo_read", "Đánh dấu đã đọc"}));

    const uint serverId = uint(m_server.notified.size() + 100);
    emit m_server.ActionInvoked(999, QStringLiteral("default")); // another application's
    emit m_server.ActionInvoked(serverId, QStringLiteral("kvo_read"));
    emit m_server.ActionInvoked(serverId, QStringLiteral("default"));
    QTRY_COMPARE(responses.size(), 2);
    QCOMPARE(responses.at(0).id, 77);
    QCOMPARE(responses.at(0).actionId, QStringLiteral("kvo_read"));
    QCOMPARE(responses.at(0).payload, rich.payload);
    QCOMPARE(responses.at(1).actionId, QString());

    waitForTask(notifications->cancel(77));
    QTRY_COMPARE(m_server.closed, QList<uint>{serverId});
}

void DesktopNotificationsDbusTest::refusesWhatItCannotDo()
{
    startServer();
    auto notifications = std::make_shared<plugins::FreedesktopNotifications>();
    // Mobile settings alone are an error here, as on every desktop.
    QVERIFY_THROWS_EXCEPTION(rt::StateError,
                             waitForTask(notifications->initialize(LocalNotificationSettings{std::nullopt, true}, {})));
    QVERIFY(!notifications->isStarted());
    m_server.capabilities = {QStringLiteral("body")};
    QVERIFY(waitForTask(notifications->initialize(desktopSettings(), {})));
    LocalNotification rich;
    rich.id = 5;
    rich.payload = QStringLiteral("{}");
    rich.actions = {ConversationActions::read};
    waitForTask(notifications->show(rich));
    // A server without actions gets none.
    QVERIFY(m_server.notified.last().actions.isEmpty());
}

void DesktopNotificationsDbusTest::outsideTextIsShownAsTyped_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    const QString markup = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:9/probe.png\"> & co");
    QTest::newRow("plain body") << QStringList{QStringLiteral("body")} << markup;
    // A server that reads markup in the body gets it escaped, so it shows what was typed.
    QTest::newRow("markup body") << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                 << QStringLiteral("&lt;b&gt;x&lt;/b&gt;&lt;img src=&quot;http://127.0.0.1:9/probe.png&quot;&gt; &amp; co");
}

void DesktopNotificationsDbusTest::outsideTextIsShownAsTyped()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    startServer();
    m_server.capabilities = capabilities;
    auto notifications = std::make_shared<plugins::FreedesktopNotifications>();
    QVERIFY(waitForTask(notifications->initialize(desktopSettings(), {})));
    LocalNotification toast;
    toast.id = 9;
    toast.title = QStringLiteral("<b>x</b> Lan");
    toast.body = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:9/probe.png\"> & co");
    waitForTask(notifications->show(toast));
    // The summary is plain text for every server.
    QCOMPARE(m_server.notified.last().summary, QStringLiteral("<b>x</b> Lan"));
    QCOMPARE(m_server.notified.last().body, body);
}

QTEST_GUILESS_MAIN(DesktopNotificationsDbusTest)
#include "desktop_notifications_dbus_test.moc"
