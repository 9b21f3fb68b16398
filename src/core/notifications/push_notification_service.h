#pragma once

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/notifications/director_task_push_enrollment.h"
#include "core/notifications/local_notifications.h"
#include "core/notifications/notification_action_grants.h"
#include "core/notifications/notification_permission.h"
#include "core/notifications/push_messaging.h"
#include "core/notifications/push_registration.h"
#include "core/notifications/push_target.h"
#include "core/storage/key_value_preferences.h"
#include "core/storage/secure_token_store.h"
#include "runtime/broadcast.h"
#include "runtime/clock.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

class ApiClient;

// What the application state tells the push runtime about the session's verified capabilities.
struct PushServiceCallbacks {
    // The session is still the current one and may register for branch attendance pushes.
    std::function<bool(const AuthSessionPtr &session)> branchAttendancePushAllowed;
    TaskPushGrantReader directorTaskPushGrant;
    // The verified branch of the branch-internal room while the session is the current one.
    std::function<std::optional<qint64>(const AuthSessionPtr &session)> verifiedInternalBranch;
};

// The platform services the runtime works through; the process's own by default.
struct PushServicePlatform {
    std::shared_ptr<PushMessaging> messaging = PushMessaging::platform();
    std::shared_ptr<LocalNotifications> notifications = LocalNotifications::platform();
    std::shared_ptr<KeyValuePreferences> preferences = KeyValuePreferences::platform();
    std::shared_ptr<rt::Clock> clock = rt::Clock::system();
    NotificationActionGrants grants = NotificationActionGrants();
    // Enrols director task pushes only on the mobile platforms; empty here.
    QString taskPlatform;
};

// The runtime of pushed messages and local notifications of one signed-in session: starts the
// platform's push service, presents pushed messages while the window runs, turns taps into
// navigation targets, keeps the device's push registrations current and tracks the permission,
// until the session's push grant expires or the service is disposed. On the desktop the push
// service does not start, so `initialize` resolves false every time, the permission stays
// unavailable and nothing is registered or received; every operation still exists. UI thread only.
class PushNotificationService {
public:
    PushNotificationService(AppConfig config, std::shared_ptr<ApiClient> client, SecureTokenStore store,
                            PushServiceCallbacks callbacks, PushServicePlatform platform = {});
    ~PushNotificationService();
    PushNotificationService(const PushNotificationService &) = delete;
    PushNotificationService &operator=(const PushNotificationService &) = delete;

    // Starts the runtime once; concurrent callers share the start, and a failed start is tried
    // again by the next call.
    QCoro::Task<bool> initialize();

    // Targets that belong to the stored session.
    rt::Broadcast<PushTarget> &targets();
    rt::Broadcast<PushPermissionStatus> &permissionStates();
    rt::Broadcast<PushRegistrationState> &registrationStates();

    QCoro::Task<PushPermissionStatus> requestPermission();
    QCoro::Task<PushPermissionStatus> refreshPermissionStatus();
    QCoro::Task<void> refreshRegistration(bool forceTask = false);
    // Called whenever new verified capabilities arrive.
    QCoro::Task<void> reconcileDirectorTaskRegistration();
    QCoro::Task<PushPermissionStatus> retryInitialization();
    // Nothing is asked of the ERP in this build.
    QCoro::Task<std::optional<bool>> checkDeviceOnErp();
    QCoro::Task<bool> showLocalNotificationPreview();

    // Stops for good when the session expires.
    QCoro::Task<void> stopExpiredGrant();
    // Stops for good and closes the three streams.
    QCoro::Task<void> dispose();

    PushPermissionStatus currentPermissionStatus() const;
    PushRegistrationState registrationState() const;
    bool isStopped() const;

    static constexpr int previewNotificationId = 150003001;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

// Where the background entry finds the process's services when no window runs.
struct PushBackgroundContext {
    // Not an aggregate: GCC 12 destroys twice an aggregate built for a default argument of a
    // call inside co_await.
    PushBackgroundContext() = default;

    std::shared_ptr<PushMessaging> messaging = PushMessaging::platform();
    std::shared_ptr<LocalNotifications> notifications = LocalNotifications::platform();
    std::shared_ptr<KeyValuePreferences> preferences = KeyValuePreferences::platform();
    std::shared_ptr<SecureStorage> storage = SecureStorage::platform();
    std::function<AppConfig(BackendProfile)> configFor = [](BackendProfile profile) {
        return AppConfig::fromEnvironment(profile);
    };
};

// Presents a data-only branch task push that arrives while the window is closed; messages with a
// notification part are the platform's to show.
QCoro::Task<void> zoviriVudarFirebaseBackgroundHandler(PushMessage message, PushBackgroundContext context = {});

} // namespace vudar
