#pragma once

// The shared state of one PushNotificationService, private to its implementation files. Every
// step is a free coroutine over a shared pointer to it, so a step still running when the service
// object goes away ends without touching freed memory.

#include "core/network/api_client.h"
#include "core/notifications/push_notification_service.h"
#include "runtime/shared.h"

namespace vudar {

struct PushNotificationService::Impl {
    Impl(AppConfig c, std::shared_ptr<ApiClient> api, SecureTokenStore s, PushServiceCallbacks cb, PushServicePlatform p)
        : config(std::move(c)), client(std::move(api)), store(std::move(s)), callbacks(std::move(cb)), platform(std::move(p))
    {
    }

    AppConfig config;
    std::shared_ptr<ApiClient> client;
    SecureTokenStore store;
    PushServiceCallbacks callbacks;
    PushServicePlatform platform;

    NotificationPermissionProbe probe;
    rt::Broadcast<PushTarget> targets;
    rt::Broadcast<PushPermissionStatus> permissionStates;
    rt::Broadcast<PushRegistrationState> registrationStates;

    rt::Subscription tokenSubscription;
    rt::Subscription foregroundSubscription;
    rt::Subscription openedSubscription;

    std::unique_ptr<PushRegistration> registration;
    std::unique_ptr<PushRegistration> taskRegistration;
    std::unique_ptr<DirectorTaskPushEnrollment> taskEnrollment;

    PushRegistrationState generalState = PushRegistrationState::idle;
    PushRegistrationState taskState = PushRegistrationState::idle;
    PushRegistrationState lastEmitted = PushRegistrationState::idle;
    bool generalActive = false;
    bool taskActive = false;
    bool forceTask = false;
    rt::Shared<std::optional<QString>> tokenRead;
    std::optional<QString> lastToken;
    std::optional<QDateTime> lastTime;
    AuthSessionPtr lastSession;

    bool stopped = false;
    rt::Shared<bool> initialization;
    bool runtimeStarted = false;
    PushPermissionStatus permission = PushPermissionStatus::unavailable;

    bool allowsLegacyRegistration(const AuthSessionPtr &session) const;
    void emitRegistrationState();
    void emitPermissionStatus(PushPermissionStatus status);
};

using PushState = std::shared_ptr<PushNotificationService::Impl>;

namespace pushservice {

// The stored session, read within 3 seconds; none on any failure.
QCoro::Task<AuthSessionPtr> readStoredOwner(PushState d);
// The stored owner when it may make the general registration.
QCoro::Task<AuthSessionPtr> readLegacyPushOwner(PushState d);
// The stored owner when it may make either registration.
QCoro::Task<AuthSessionPtr> readPushOwner(PushState d);

QCoro::Task<bool> initialize(PushState d);
QCoro::Task<PushPermissionStatus> refreshPermissionNow(PushState d);
QCoro::Task<void> refreshRegistrations(PushState d, bool forceTask, std::optional<QString> token);
void wireRegistrations(const PushState &d);
QCoro::Task<void> reconcileDirectorTaskRegistration(PushState d);

} // namespace pushservice

} // namespace vudar
