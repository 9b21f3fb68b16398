#include "core/notifications/push_messaging.h"

#include "runtime/errors.h"

namespace vudar {

namespace {

// No push app is held by a desktop platform, so its start fails and nothing else is reached.
class DesktopPushMessaging final : public PushMessaging {
public:
    QCoro::Task<void> startApp() override
    {
        throw rt::StateError(QStringLiteral("No default push app exists on this platform"));
        // Makes the function a coroutine, so the error above travels in the task and surfaces when
        // it is awaited, not at the call.
        co_return;
    }
    void setBackgroundHandler(BackgroundHandler) override {}
    QCoro::Task<PushAuthorizationState> notificationSettings() override { co_return PushAuthorizationState::denied; }
    QCoro::Task<void> requestPermission() override { co_return; }
    QCoro::Task<std::optional<QString>> currentToken() override { co_return std::nullopt; }
    QCoro::Task<std::optional<PushMessage>> initialMessage() override { co_return std::nullopt; }
    rt::Broadcast<QString> &tokenRefreshes() override { return m_tokens; }
    rt::Broadcast<PushMessage> &foregroundMessages() override { return m_foreground; }
    rt::Broadcast<PushMessage> &openedMessages() override { return m_opened; }

private:
    rt::Broadcast<QString> m_tokens;
    rt::Broadcast<PushMessage> m_foreground;
    rt::Broadcast<PushMessage> m_opened;
};

// A static inside a function is built on first use, so registering works even during static
// initialisation elsewhere.
std::shared_ptr<PushMessaging> &registered()
{
    static std::shared_ptr<PushMessaging> messaging;
    return messaging;
}

} // namespace

void PushMessaging::setPlatform(std::shared_ptr<PushMessaging> messaging)
{
    registered() = std::move(messaging);
}

// Looks at the slot on each call: a later setPlatform affects later callers only, and setting null
// brings the desktop service back.
std::shared_ptr<PushMessaging> PushMessaging::platform()
{
    static const std::shared_ptr<PushMessaging> desktop = std::make_shared<DesktopPushMessaging>();
    return registered() ? registered() : desktop;
}

} // namespace vudar
