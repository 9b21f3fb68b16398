#pragma once

// What the shell and the notification centre use of the branch internal rooms and tasks.

#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/providers/capabilities_providers.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

namespace vudar {

// True when the verified capabilities let the signed-in user choose among the branch rooms.
inline const rt::Provider<bool> branchInternalAdminAllowedProvider{[](rt::Ref &ref) {
    const auto capabilities = ref.watch(verifiedCapabilitiesProvider);
    return capabilities && capabilities->branchInternalAdminSelect;
}};

// The page of one branch task.
QUrl branchTaskDetailPage();

// Pushes the branch task of `target` (branch id and task id) above `context` and completes when
// it is closed; nothing without a navigator or without both ids.
QCoro::Task<> openBranchTaskNotificationDetail(QObject *context, rt::ContainerHandle *container, AuthSessionPtr session,
                                               InternalNotificationTarget target);

} // namespace vudar
