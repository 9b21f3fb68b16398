/*
 * Shows, replaces and closes notifications through the freedesktop service and turns its signals
 * back into responses. initialize must succeed before show; it fetches the server's capabilities,
 * which decide whether actions are sent and whether the body is escaped. Two maps tie the sides
 * together: m_serverIds leads from the caller's id to the server's, and m_shown from the server's
 * id back to the caller's id and payload. Showing, cancelling and the closed signal keep both in
 * step. The bus work runs in static coroutines that hold a shared pointer to the object.
 */
#include "plugins/desktop_notifications.h"

#include "runtime/errors.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace vudar::plugins {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a server invokes for a click on the notification itself.
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

#ifdef Q_OS_WIN
// The Windows notifier: started with the application name, its user model id and the activator
// GUID. Its native side is not part of this build, so it reports that it did not start.
class WindowsToastNotifications final : public LocalNotifications {
public:
    // Missing desktop settings throw here just as they do in the freedesktop class; otherwise the
    // callback is dropped and the answer is false.
    QCoro::Task<bool> initialize(LocalNotificationSettings settings, ResponseCallback) override
    {
        if (!settings.desktop)
            throw rt::StateError(QStringLiteral("Desktop notification settings are required"));
        co_return false;
    }
    QCoro::Task<std::optional<NotificationResponse>> launchResponse() override { co_return std::nullopt; }
    QCoro::Task<void> show(LocalNotification) override
    {
        throw rt::StateError(QStringLiteral("Notifications were not started"));
        co_return;
    }
    QCoro::Task<void> cancel(int) override { co_return; }
};
#endif

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus) : m_bus(std::move(bus)) {}

QCoro::Task<bool> FreedesktopNotifications::initialize(LocalNotificationSettings settings, ResponseCallback onResponse)
{
    if (!settings.desktop)
        throw rt::StateError(QStringLiteral("Desktop notification settings are required"));
    // Once started, later calls change nothing: the settings and callback of the successful start
    // stay in use.
    if (m_started)
        co_return true;
    // A start still running is joined, and the joining caller's settings and callback are not
    // used. One that has finished while m_started is still false did not succeed, so a new attempt
    // replaces it.
    if (m_start.isNull() || m_start.isReady())
        m_start = rt::Shared<bool>(start(shared_from_this(), *settings.desktop, std::move(onResponse)));
    // Each caller waits on its own copy, so another call that assigns m_start meanwhile does not
    // affect it.
    const rt::Shared<bool> starting = m_start;
    co_return co_await starting;
}

// self is held in the coroutine frame, which keeps the object alive while the bus call is pending
// even if every other owner lets go. showNow and cancelNow rely on the same thing.
QCoro::Task<bool> FreedesktopNotifications::start(std::shared_ptr<FreedesktopNotifications> self,
                                                  DesktopNotificationSettings settings, ResponseCallback onResponse)
{
    if (!self->m_bus.isConnected())
        co_return false;
    const QDBusMessage reply = co_await self->m_bus.asyncCall(call(QStringLiteral("GetCapabilities")));
    // No server answering on the bus: notifications are simply unavailable.
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return false;
    // State is stored only after the server has answered, and m_started is set last with no
    // suspension in between, so a caller that sees it true also finds the capabilities and
    // settings in place.
    self->m_capabilities = reply.arguments().value(0).toStringList();
    self->m_settings = std::move(settings);
    self->m_onResponse = std::move(onResponse);
    self->m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), self.get(),
                        SLOT(onActionInvoked(uint, QString)));
    self->m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), self.get(),
                        SLOT(onNotificationClosed(uint, uint)));
    self->m_started = true;
    co_return true;
}

QCoro::Task<std::optional<NotificationResponse>> FreedesktopNotifications::launchResponse()
{
    // The freedesktop service does not start applications from a notification.
    co_return std::nullopt;
}

QCoro::Task<void> FreedesktopNotifications::show(LocalNotification notification)
{
    if (!m_started)
        throw rt::StateError(QStringLiteral("Notifications were not started"));
    // shared_from_this needs the object to be owned by a shared_ptr already; otherwise it throws.
    co_await showNow(shared_from_this(), std::move(notification));
}

QCoro::Task<void> FreedesktopNotifications::showNow(std::shared_ptr<FreedesktopNotifications> self,
                                                    LocalNotification notification)
{
    // The protocol takes a flat list of alternating keys and labels. With a payload and the
    // actions open, reply and one other, the list has four strings: the default key with the open
    // label, then the other action with its own.
    QStringList actions;
    if (self->m_capabilities.contains(QStringLiteral("actions"))) {
        // A click on the notification opens what its payload names.
        if (notification.payload)
            actions << kDefaultAction << ConversationActions::label(ConversationActions::open);
        for (const QString &action : notification.actions) {
            // The reply needs typed text, which this service cannot collect.
            if (action == ConversationActions::reply || action == ConversationActions::open)
                continue;
            actions << action << ConversationActions::label(action);
        }
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), self->m_settings.appId);
    if (notification.style == NotificationStyle::richConversation)
        hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // The summary is plain text by the protocol; a server with "body-markup" reads the body as
    // markup, where a customer's "<img src=…>" would be fetched: it gets the text escaped.
    const QString body = self->m_capabilities.contains(QStringLiteral("body-markup")) ? notification.body.toHtmlEscaped()
                                                                                       : notification.body;
    QDBusMessage message = call(QStringLiteral("Notify"));
    // The second argument is the server id to replace, 0 for a new notification; it must stay
    // unsigned to match the protocol's signature. The final -1 leaves the display time to the
    // server.
    message << self->m_settings.appName << self->m_serverIds.value(notification.id, 0u) << QString() << notification.title
            << body << actions << hints << -1;
    const QDBusMessage reply = co_await self->m_bus.asyncCall(message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw rt::StateError(QStringLiteral("The notification service refused the notification"));
    const uint serverId = reply.arguments().constFirst().toUInt();
    // Looked up again because the maps may have changed during the wait. If id 7 was shown as 41
    // and the server now answers 42, entry 41 is dropped, 7 leads to 42 and 42 leads back to 7.
    // When the server keeps 41, its entry is simply overwritten with the new payload.
    if (const uint previous = self->m_serverIds.value(notification.id, 0u); previous != 0 && previous != serverId)
        self->m_shown.remove(previous);
    self->m_serverIds.insert(notification.id, serverId);
    self->m_shown.insert(serverId, Shown{notification.id, notification.payload});
}

QCoro::Task<void> FreedesktopNotifications::cancel(int id)
{
    return cancelNow(shared_from_this(), id);
}

QCoro::Task<void> FreedesktopNotifications::cancelNow(std::shared_ptr<FreedesktopNotifications> self, int id)
{
    // Taken out before the bus call, so a second cancel of the same id finds 0 and returns without
    // sending anything. An id that was never shown ends the same way.
    const uint serverId = self->m_serverIds.take(id);
    if (!self->m_started || serverId == 0)
        co_return;
    // Forgotten before the server is asked, so a late click or the closed signal for this
    // notification is ignored.
    self->m_shown.remove(serverId);
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << serverId;
    co_await self->m_bus.asyncCall(message);
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString &actionKey)
{
    // The signal reaches every client of the server: only ours are answered.
    const auto shown = m_shown.constFind(serverId);
    if (shown == m_shown.constEnd() || !m_onResponse)
        return;
    NotificationResponse response;
    response.id = shown->id;
    // An empty actionId stands for a click on the notification itself; other keys pass through
    // unchanged.
    response.actionId = actionKey == kDefaultAction ? QString() : actionKey;
    response.payload = shown->payload;
    // The response holds copies and the iterator is not used afterwards, so the callback may show
    // or cancel notifications and thereby change m_shown.
    m_onResponse(response);
}

void FreedesktopNotifications::onNotificationClosed(uint serverId, uint reason)
{
    Q_UNUSED(reason);
    const auto shown = m_shown.find(serverId);
    if (shown == m_shown.end())
        return;
    // The mapping is removed only while it still names this server id, so an id that has moved on
    // to another notification keeps its entry. This must come before the erase, which invalidates
    // shown.
    if (m_serverIds.value(shown->id) == serverId)
        m_serverIds.remove(shown->id);
    m_shown.erase(shown);
}

void registerDesktopNotifications()
{
#ifdef Q_OS_WIN
    LocalNotifications::setPlatform(std::make_shared<WindowsToastNotifications>());
#else
    // Created through make_shared because initialize, show and cancel call shared_from_this.
    LocalNotifications::setPlatform(std::make_shared<FreedesktopNotifications>());
#endif
}

} // namespace vudar::plugins
