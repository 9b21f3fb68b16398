#pragma once

#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "runtime/container_handle.h"

#include <QCoroTask>
#include <QObject>

namespace vudar::internal {

// Opens the branch task of a notification in the task detail sheet above `context`, after a fresh
// read of the capabilities says the task right still holds in that very branch for `session`;
// completes when the sheet closes or the attempt ends, and never fails towards its caller. Only
// the target's branch and task ids are trusted.
QCoro::Task<> openBranchTaskNotificationDetail(QObject *context, rt::ContainerHandle *container, AuthSessionPtr session,
                                               InternalNotificationTarget target);

} // namespace vudar::internal
