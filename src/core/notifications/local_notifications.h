#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// How a notification is presented where the platform tells kinds apart.
enum class NotificationStyle {
    plain,            // a desktop toast: id, title and body only
    standard,         // a pushed message
    richConversation, // a customer message with the reply, read and open actions
    preview,          // the test notification of the push card
    failureNotice,    // an action on a notification could not be confirmed
};

struct LocalNotification {
    int id = 0;
    QString title;
    QString body;
    // Comes back with a tap or an action.
    std::optional<QString> payload;
    NotificationStyle style = NotificationStyle::plain;
    // A rich conversation: the thread that groups it, the channel shown under the title, the
    // message's time, the unread count, and the action ids offered.
    QString thread;
    QString subtitle;
    std::optional<QDateTime> shownAt;
    std::optional<int> badge;
    QStringList actions;
};

// A tap on a notification or on one of its actions.
struct NotificationResponse {
    std::optional<int> id;
    // Empty for a tap on the notification itself.
    QString actionId;
    std::optional<QString> input;
    std::optional<QString> payload;
};

// What the desktop facility needs to start; a desktop facility refuses settings without these.
struct DesktopNotificationSettings {
    QString appName;
    QString appId;
    // Identifies the application's notification activator on Windows.
    QString activatorGuid;

    static DesktopNotificationSettings standard();
};

struct LocalNotificationSettings {
    std::optional<DesktopNotificationSettings> desktop;
    // The mobile settings: default icon and the conversation category with its three actions.
    bool mobile = false;
};

// The process's local notification facility: started once, then shows and withdraws
// notifications and reports taps. UI thread only.
class LocalNotifications {
public:
    using ResponseCallback = std::function<void(const NotificationResponse &response)>;

    virtual ~LocalNotifications() = default;

    // True once the facility runs; a call after a successful start resolves to true at once.
    // Settings the facility cannot use are an error; a platform without a notification service is
    // a quiet false.
    virtual QCoro::Task<bool> initialize(LocalNotificationSettings settings, ResponseCallback onResponse) = 0;
    // The tap that launched the application, if one did.
    virtual QCoro::Task<std::optional<NotificationResponse>> launchResponse() = 0;
    // A notification with an id already shown replaces it. Fails before the facility started or
    // when the platform refuses the notification.
    virtual QCoro::Task<void> show(LocalNotification notification) = 0;
    virtual QCoro::Task<void> cancel(int id) = 0;

    // The facility registered by the platform plugin; without one, a facility that never starts.
    static void setPlatform(std::shared_ptr<LocalNotifications> facility);
    static std::shared_ptr<LocalNotifications> platform();
};

// The conversation category and its actions.
struct ConversationActions {
    static inline const QString category = QStringLiteral("kvo_conversation_v1");
    static inline const QString reply = QStringLiteral("kvo_reply");
    static inline const QString read = QStringLiteral("kvo_read");
    static inline const QString open = QStringLiteral("kvo_open");
    static QString label(const QString &action);
};

} // namespace vudar
