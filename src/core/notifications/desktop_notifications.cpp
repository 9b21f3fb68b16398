/*
 * Turns inbox activity into a single replaceable desktop toast. The time gate runs synchronously
 * in inboxChanged, which then hands the shared state to a coroutine that starts the facility when
 * needed and shows the text.
 */
#include "core/notifications/desktop_notifications.h"

#include <QLoggingCategory>

#include <exception>

namespace vudar {

namespace {
Q_LOGGING_CATEGORY(lcToast, "vudar.notifications.toast")
}

DesktopNotifications::DesktopNotifications(std::shared_ptr<LocalNotifications> facility, std::shared_ptr<rt::Clock> clock)
    : m_state(std::make_shared<State>())
{
    m_state->facility = std::move(facility);
    m_state->clock = clock ? std::move(clock) : rt::Clock::system();
}

QCoro::Task<void> DesktopNotifications::inboxChanged()
{
    // An attempt 11.9 seconds after the last counts as 11 and is skipped; at 12.0 it passes.
    const QDateTime now = m_state->clock->now();
    // Whole seconds, as the gate counts them.
    if (m_state->lastAttempt && m_state->lastAttempt->secsTo(now) < kGateSeconds)
        return []() -> QCoro::Task<void> { co_return; }();
    m_state->lastAttempt = now;
    return toast(m_state);
}

QCoro::Task<void> DesktopNotifications::toast(std::shared_ptr<State> state)
{
    try {
        // Only a successful start is remembered. The coroutine holds its own reference to the
        // state, so it can finish after the owner is gone.
        if (!state->initialized) {
            const LocalNotificationSettings settings{DesktopNotificationSettings::standard(), false};
            const bool started = co_await state->facility->initialize(settings, {});
            state->initialized = started;
            if (!started)
                co_return;
        }
        LocalNotification notification;
        // The fixed id makes a new toast replace the previous one.
        notification.id = kToastId;
        notification.title = QStringLiteral("DEZUR UVODE");
        notification.body = QStringLiteral("Inbox có cập nhật mới.");
        notification.style = NotificationStyle::plain;
        co_await state->facility->show(std::move(notification));
    } catch (const std::exception &e) {
        qCDebug(lcToast) << "The inbox toast was not shown:" << e.what();
    }
}

} // namespace vudar
