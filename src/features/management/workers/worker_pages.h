#pragma once

// The pages the worker screens push, and what they read before each step: whether their own
// page is on top, and the access revision now.

#include "core/models/auth_session.h"
#include "features/management/management_pages.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"

#include <QCoroTask>

namespace vudar {

rt::Route workerDetailRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, qint64 workerId, bool created);
// The create form without an id, the edit form with one; closes with the saved worker's id.
rt::Route workerEditorRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, std::optional<qint64> workerId);
rt::Route workerReconciliationRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session);

// The access revision and its explicit invalidations now; -1 without a container.
qint64 accessRevisionNow(rt::ProviderContainer *providers);
qint64 accessInvalidationsNow(rt::ProviderContainer *providers);

} // namespace vudar
