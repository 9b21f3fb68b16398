/*
 * Holds the one notification facility of the process and falls back to an inert one while none is
 * registered. It also supplies the desktop identity and the action labels.
 */
#include "core/notifications/local_notifications.h"

#include "runtime/errors.h"

namespace vudar {

namespace {

// Where no platform plugin registered a facility: nothing starts, nothing is shown.
class AbsentNotifications final : public LocalNotifications {
public:
    QCoro::Task<bool> initialize(LocalNotificationSettings, ResponseCallback) override { co_return false; }
    QCoro::Task<std::optional<NotificationResponse>> launchResponse() override { co_return std::nullopt; }
    QCoro::Task<void> show(LocalNotification) override
    {
        throw rt::StateError(QStringLiteral("Notifications are not available"));
        // Makes this a coroutine, so the error is delivered through the task instead of being
        // thrown at the call.
        co_return;
    }
    QCoro::Task<void> cancel(int) override { co_return; }
};

// Built on first use, so registration works during static initialisation too.
std::shared_ptr<LocalNotifications> &registered()
{
    static std::shared_ptr<LocalNotifications> facility;
    return facility;
}

} // namespace

DesktopNotificationSettings DesktopNotificationSettings::standard()
{
    return {QStringLiteral("DEZUR UVODE"), QStringLiteral("vn.zoviri.desktop"),
            QStringLiteral("5f0c7a52-3d1e-4b8a-9c61-2e7d4a90b3f5")};
}

void LocalNotifications::setPlatform(std::shared_ptr<LocalNotifications> facility)
{
    registered() = std::move(facility);
}

std::shared_ptr<LocalNotifications> LocalNotifications::platform()
{
    static const std::shared_ptr<LocalNotifications> absent = std::make_shared<AbsentNotifications>();
    // Looked up on each call; a caller that kept the fallback does not switch to a facility
    // registered later.
    return registered() ? registered() : absent;
}

QString ConversationActions::label(const QString &action)
{
    if (action == reply)
        return QStringLiteral("Trả lời");
    if (action == read)
        return QStringLiteral("Đánh dấu đã đọc");
    if (action == open)
        return QStringLiteral("Mở hội thoại");
    // Unknown ids, and the empty id of a plain tap, have no label.
    return {};
}

} // namespace vudar
