// The inbox toast through the real desktop notification facility, against a notification server
// of ours on the private session bus that ctest starts for this file; time from the test clock.

#include "core/notifications/desktop_notifications.h"
#include "plugins/desktop_notifications.h"
#include "support/notification_server.h"
#include "support/wait_for_task.h"

#include <QtTest>

using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::waitForTask;

class InboxToastDbusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        if (!testing::NotificationServer::canServe(&why))
            QSKIP(qPrintable(why));
    }

    // Runs first: the server, once on the bus, stays for the other cases.
    void aFacilityThatDidNotStartIsTriedAgainAtTheNextToast()
    {
        auto clock = std::make_shared<rt::ManualClock>();
        DesktopNotifications toasts(std::make_shared<plugins::FreedesktopNotifications>(), clock);
        waitForTask(toasts.inboxChanged());
        QVERIFY(m_server.notified.isEmpty());

        QVERIFY(m_server.start());
        clock->advance(12s);
        waitForTask(toasts.inboxChanged());
        QCOMPARE(m_server.notified.size(), 1);
    }

    void atMostOneToastIn12Seconds()
    {
        auto clock = std::make_shared<rt::ManualClock>();
        DesktopNotifications toasts(std::make_shared<plugins::FreedesktopNotifications>(), clock);
        m_server.notified.clear();
        waitForTask(toasts.inboxChanged());
        clock->advance(5s);
        waitForTask(toasts.inboxChanged());
        clock->advance(5s);
        waitForTask(toasts.inboxChanged());
        QCOMPARE(m_server.notified.size(), 1);
        const auto first = m_server.notified.first();
        QCOMPARE(first.appName, QStringLiteral("DEZUR UVODE"));
        QCOMPARE(first.summary, QStringLiteral("DEZUR UVODE"));
        QCOMPARE(first.body, QStringLiteral("Inbox có cập nhật mới."));
        QVERIFY(first.actions.isEmpty());

        // 12 s after the first: the second toast replaces the first on screen.
        clock->advance(2s);
        waitForTask(toasts.inboxChanged());
        QCOMPARE(m_server.notified.size(), 2);
        QCOMPARE(m_server.notified.at(1).replacesId, uint(101));
        // Less than 12 whole seconds after that one (11.999 s): nothing.
        clock->advance(11999ms);
        waitForTask(toasts.inboxChanged());
        QCOMPARE(m_server.notified.size(), 2);
    }

    void eventsThatComeTogetherMakeOneToast()
    {
        auto clock = std::make_shared<rt::ManualClock>();
        DesktopNotifications toasts(std::make_shared<plugins::FreedesktopNotifications>(), clock);
        m_server.notified.clear();
        // Neither waits for the other: the gate is passed before the facility starts.
        QCoro::Task<void> first = toasts.inboxChanged();
        QCoro::Task<void> second = toasts.inboxChanged();
        waitForTask(std::move(first));
        waitForTask(std::move(second));
        QCOMPARE(m_server.notified.size(), 1);
    }

private:
    testing::NotificationServer m_server;
};

QTEST_GUILESS_MAIN(InboxToastDbusTest)
#include "desktop_notifications_dbus_test.moc"
