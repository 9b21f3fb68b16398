#pragma once

// The pages the worker screens push.

#include "core/models/auth_session.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"

namespace vudar {

rt::Route workerDetailRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, qint64 workerId, bool created);
// The create form without an id, the edit form with one; closes with the saved worker's id.
rt::Route workerEditorRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, std::optional<qint64> workerId);
rt::Route workerReconciliationRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session);

} // namespace vudar
