#pragma once

#include "core/models/auth_session.h"
#include "core/notifications/branch_task_push.h"
#include "core/notifications/conversation_push.h"
#include "core/notifications/local_notifications.h"
#include "core/notifications/push_common.h"
#include "core/storage/key_value_preferences.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace vudar {

class ApiClient;

// The channel of standard notifications and the preview, where platforms group by channel.
inline const QString kPushChannelName = QStringLiteral("Tin nhắn, phân công và Lead mới");

struct DisplayText {
    QString title;
    QString body;
    bool operator==(const DisplayText &) const = default;
};

// The title and body of a pushed message: the message's own unless missing or generic, else the
// default of its type; branch task events always show their fixed texts.
DisplayText notificationDisplayText(const PushMessage &message);

// A 31-bit positive id from the text's SHA-256; never 0.
int hashedNotificationId(const QString &text);
// The id of a standard notification: a branch task alert, an inbox or internal message, an event,
// or at last the sent time, so that a repeated message replaces its earlier notification.
int localPushNotificationId(const PushMessage &message);

// Shows a pushed message as a standard notification, unless it is a technical delivery, is not
// for the session, is an unverified branch task, or names another internal branch than the
// verified one.
QCoro::Task<void> showScopedStandardPushNotification(std::shared_ptr<LocalNotifications> notifications,
                                                     PushMessage message, AuthSessionPtr session,
                                                     std::optional<qint64> verifiedInternalBranch = std::nullopt,
                                                     bool branchTaskVerified = false);

// A customer message with its actions, while `stillOwns` holds.
QCoro::Task<void> showRichConversation(std::shared_ptr<LocalNotifications> notifications, ConversationPush push,
                                       OwnershipCheck stillOwns);

// The once-per-device branch task alerts: verified with the backend first, then shown, then
// remembered under "zoz_branch_task_alerts_v1" (newest first, at most 128).
class BranchTaskAlerts {
public:
    static inline const QString preferenceKey = QStringLiteral("zoz_branch_task_alerts_v1");
    static constexpr int kept = 128;

    static QString alertKey(const BranchTaskPush &push, const AuthSession &session);

    static QCoro::Task<void> show(std::shared_ptr<LocalNotifications> notifications, PushMessage message,
                                  AuthSessionPtr session, std::shared_ptr<ApiClient> client, OwnershipCheck stillOwns,
                                  std::shared_ptr<KeyValuePreferences> preferences = KeyValuePreferences::platform());
};

} // namespace vudar
