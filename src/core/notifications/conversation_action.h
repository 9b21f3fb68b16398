#pragma once

#include "core/config/app_config.h"
#include "core/notifications/conversation_push.h"
#include "core/notifications/local_notifications.h"
#include "core/notifications/notification_action_grants.h"
#include "core/storage/secure_storage.h"
#include "runtime/clock.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// Where an action taken on a notification finds its storage, backend and time. The defaults are
// the process's own: the platform's secure storage and each profile's compiled-in addresses.
struct NotificationActionContext {
    // Not an aggregate: GCC 12 destroys twice an aggregate built for a default argument of a
    // call inside co_await.
    NotificationActionContext() = default;

    std::shared_ptr<SecureStorage> storage = SecureStorage::platform();
    std::function<AppConfig(BackendProfile)> configFor = [](BackendProfile profile) {
        return AppConfig::fromEnvironment(profile);
    };
    QUrl companyApiBase = BackendProfile::company.api();
    std::shared_ptr<rt::Clock> clock = rt::Clock::system();
};

// Replies to a conversation notification (kvo_reply, with the typed text) or marks it read up to
// its message (kvo_read), with a fresh session of the push's profile read from secure storage and
// a client of its own; with an expired access token the device's action grant is tried first.
// True only when the server confirmed the effect; never throws.
QCoro::Task<bool> runConversationAction(ConversationPush push, QString action, std::optional<QString> input,
                                        NotificationActionContext context = {});

// The native side's action map (`data`, `action`, `input`); false when `data` is not a
// conversation push.
QCoro::Task<bool> handleConversationNativeAction(QVariantMap map, NotificationActionContext context = {});

// A notification response delivered without the window: on success the notification goes away,
// otherwise a failure notice for the conversation takes its place.
QCoro::Task<void> kvoNotificationBackgroundResponse(NotificationResponse response,
                                                    std::shared_ptr<LocalNotifications> notifications,
                                                    NotificationActionContext context = {});

} // namespace vudar
