#pragma once

// What the shell and the notification centre use of the branch internal rooms and tasks.

#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/internal/branch_room.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

namespace vudar {

// True while the signed-in user is an administrator who chooses among the branch rooms.
inline const rt::Provider<bool> branchInternalAdminAllowedProvider{
    [](rt::Ref &ref) { return ref.watch(branchAdminIdentityProvider).has_value(); }};

// The page of one branch task.
QUrl branchTaskDetailPage();

// Pushes the branch task of `target` (branch id and task id) above `context` and completes when
// it is closed; nothing without a navigator or without both ids.
QCoro::Task<> openBranchTaskNotificationDetail(QObject *context, rt::ContainerHandle *container, AuthSessionPtr session,
                                               InternalNotificationTarget target);

} // namespace vudar
