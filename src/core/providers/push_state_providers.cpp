#include "core/providers/push_state_providers.h"

#include "core/notifications/push_notification_service.h"
#include "core/providers/push_service_provider.h"

namespace vudar {

namespace {

// Hands the checked permission to the stream unless the provider was rebuilt meanwhile; a failed
// check leaves the stream to the service's later changes.
QCoro::Task<> deliverCheckedPermission(PushServicePtr service, rt::Ref ref, rt::StreamSink<PushPermissionStatus> sink)
{
    try {
        const PushPermissionStatus status = co_await service->refreshPermissionStatus();
        if (ref.mounted())
            sink.add(status);
    } catch (...) {
    }
}

} // namespace

void build::pushRegistrationState(rt::Ref &ref, rt::StreamSink<PushRegistrationState> sink)
{
    const PushServicePtr service = ref.watch(pushNotificationServiceProvider);
    if (!service)
        return;
    sink.add(service->registrationState());
    sink.follow(service->registrationStates());
}

void build::pushPermissionStatus(rt::Ref &ref, rt::StreamSink<PushPermissionStatus> sink)
{
    const PushServicePtr service = ref.watch(pushNotificationServiceProvider);
    if (!service)
        return;
    sink.follow(service->permissionStates());
    deliverCheckedPermission(service, ref, sink);
}

} // namespace vudar
