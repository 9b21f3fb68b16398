#pragma once

#include "core/notifications/local_notifications.h"
#include "runtime/shared.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <memory>

namespace vudar::plugins {

// The desktop notification facility over the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), with actions where the server offers them.
// It starts once per process; a desktop without a notification service leaves it quietly not
// started. Every call to the bus is asynchronous, so a slow server never holds the window.
class FreedesktopNotifications final : public QObject,
                                       public LocalNotifications,
                                       public std::enable_shared_from_this<FreedesktopNotifications> {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<bool> initialize(LocalNotificationSettings settings, ResponseCallback onResponse) override;
    QCoro::Task<std::optional<NotificationResponse>> launchResponse() override;
    QCoro::Task<void> show(LocalNotification notification) override;
    QCoro::Task<void> cancel(int id) override;

    bool isStarted() const { return m_started; }

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    struct Shown {
        int id = 0;
        std::optional<QString> payload;
    };
    static QCoro::Task<bool> start(std::shared_ptr<FreedesktopNotifications> self, DesktopNotificationSettings settings,
                                   ResponseCallback onResponse);
    static QCoro::Task<void> showNow(std::shared_ptr<FreedesktopNotifications> self, LocalNotification notification);
    static QCoro::Task<void> cancelNow(std::shared_ptr<FreedesktopNotifications> self, int id);

    QDBusConnection m_bus;
    bool m_started = false;
    // The start in progress, shared by callers that come meanwhile.
    rt::Shared<bool> m_start;
    DesktopNotificationSettings m_settings;
    ResponseCallback m_onResponse;
    QStringList m_capabilities;
    QHash<int, uint> m_serverIds;
    QHash<uint, Shown> m_shown;
};

// Makes the platform's facility the process's (LocalNotifications::platform()): the freedesktop
// service here, the Windows notifier on Windows.
void registerDesktopNotifications();

} // namespace vudar::plugins
