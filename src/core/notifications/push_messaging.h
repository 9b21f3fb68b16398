#pragma once

#include "core/notifications/notification_permission.h"
#include "core/notifications/push_common.h"
#include "runtime/broadcast.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// The platform's push messaging service as the push runtime uses it: start its app, register the
// background handler, read and request the notification permission, read the device token, and
// hear new tokens, messages received while the window runs and messages whose notification the
// user opened. The desktop has none: starting it fails.
class PushMessaging {
public:
    using BackgroundHandler = std::function<QCoro::Task<void>(PushMessage message)>;

    virtual ~PushMessaging() = default;

    // Starts the default push app without explicit options; fails where the platform holds none.
    virtual QCoro::Task<void> startApp() = 0;
    virtual void setBackgroundHandler(BackgroundHandler handler) = 0;
    virtual QCoro::Task<PushAuthorizationState> notificationSettings() = 0;
    virtual QCoro::Task<void> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;
    virtual QCoro::Task<std::optional<PushMessage>> initialMessage() = 0;
    virtual rt::Broadcast<QString> &tokenRefreshes() = 0;
    virtual rt::Broadcast<PushMessage> &foregroundMessages() = 0;
    virtual rt::Broadcast<PushMessage> &openedMessages() = 0;

    // The platform's service; the desktop's, whose start always fails, unless a plugin set another.
    static void setPlatform(std::shared_ptr<PushMessaging> messaging);
    static std::shared_ptr<PushMessaging> platform();
};

} // namespace vudar
