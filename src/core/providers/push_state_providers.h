#pragma once

// The push service's registration state and notification permission as streams for screens.

#include "core/notifications/notification_permission.h"
#include "core/notifications/push_registration.h"
#include "runtime/provider.h"

namespace vudar {

namespace build {
void pushRegistrationState(rt::Ref &ref, rt::StreamSink<PushRegistrationState> sink);
void pushPermissionStatus(rt::Ref &ref, rt::StreamSink<PushPermissionStatus> sink);
} // namespace build

// The service's registration state now, then every change of it.
inline const auto pushRegistrationStateProvider =
    rt::StreamProvider<PushRegistrationState>(build::pushRegistrationState).autoDispose();
// The permission as a fresh check finds it, then every change of it.
inline const auto pushPermissionStatusProvider =
    rt::StreamProvider<PushPermissionStatus>(build::pushPermissionStatus).autoDispose();

} // namespace vudar
