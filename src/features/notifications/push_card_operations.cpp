/*
 * Builds the table of functions through which the notification card reaches the push service. With
 * a service, the forwarding functions share ownership of it, so a copy of the table keeps it
 * alive. Without one, the status queries answer unavailable, the subscriptions are empty, and the
 * actions throw or return false, so the card can call the whole table without asking whether a
 * service exists.
 */
#include "features/notifications/push_notification_card_state.h"

#include "core/network/api_failure.h"
#include "core/notifications/push_notification_service.h"

#include <QProcess>

namespace vudar {

namespace {

QCoro::Task<PushPermissionStatus> unavailableStatus()
{
    co_return PushPermissionStatus::unavailable;
}

[[noreturn]] void noService()
{
    throw ApiFailure(QStringLiteral("Chưa kết nối được dịch vụ thông báo."));
}

// The desktop's own notification settings; GNOME's is the one this build is tried on.
bool openSystemNotificationSettings()
{
    // The result tells only whether the process could be started; a missing program gives false.
    return QProcess::startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("notifications")});
}

} // namespace

PushCardOperations PushCardOperations::of(std::shared_ptr<PushNotificationService> service)
{
    PushCardOperations ops;
    // Set before the service check, because opening the system settings needs no push service.
    ops.openSettings = openSystemNotificationSettings;
    if (!service) {
        ops.currentPermission = [] { return PushPermissionStatus::unavailable; };
        ops.currentRegistration = [] { return PushRegistrationState::unavailable; };
        ops.permissionChanges = [](auto) { return rt::Subscription(); };
        ops.registrationChanges = [](auto) { return rt::Subscription(); };
        ops.refreshPermission = unavailableStatus;
        ops.retryInitialization = unavailableStatus;
        // The co_return behind noService() is not reached, but it makes the lambda a coroutine:
        // the failure is kept in the task and thrown where the caller awaits it, not at the call.
        ops.refreshRegistration = [](bool) -> QCoro::Task<void> { noService(); co_return; };
        ops.requestPermission = []() -> QCoro::Task<PushPermissionStatus> { noService(); co_return {}; };
        ops.checkDeviceOnErp = []() -> QCoro::Task<std::optional<bool>> { noService(); co_return {}; };
        ops.showPreview = []() -> QCoro::Task<bool> { co_return false; };
        return ops;
    }
    ops.currentPermission = [service] { return service->currentPermissionStatus(); };
    ops.currentRegistration = [service] { return service->registrationState(); };
    ops.permissionChanges = [service](std::function<void(PushPermissionStatus)> f) {
        return service->permissionStates().listen(std::move(f));
    };
    ops.registrationChanges = [service](std::function<void(PushRegistrationState)> f) {
        return service->registrationStates().listen(std::move(f));
    };
    ops.refreshPermission = [service] { return service->refreshPermissionStatus(); };
    ops.retryInitialization = [service] { return service->retryInitialization(); };
    ops.refreshRegistration = [service](bool forceTask) { return service->refreshRegistration(forceTask); };
    ops.requestPermission = [service] { return service->requestPermission(); };
    ops.checkDeviceOnErp = [service] { return service->checkDeviceOnErp(); };
    ops.showPreview = [service] { return service->showLocalNotificationPreview(); };
    return ops;
}

} // namespace vudar
