#pragma once

// Whether the identity reconciliation list is granted to a session: a company workspace
// administrator still signed in as that session's owner, online, whose ERP has the feature on.

#include "core/management/management_catalog_provider.h"
#include "runtime/provider.h"

#include <QCoroTask>

namespace vudar {

// The current session is the owner's and a company workspace administrator.
bool sameWorkerReconciliationAdmin(const AuthSessionPtr &owner, const AuthSessionPtr &current);

namespace build {
QCoro::Task<bool> workerReconciliationGrant(rt::Ref ref, ManagementSessionKey key);
}

// Read again when the signed-in session, the connectivity or the access revision changes; it
// never retries by itself.
inline const auto workerReconciliationGrant
    = rt::FutureProvider<bool>::family<ManagementSessionKey>(build::workerReconciliationGrant).autoDispose();

} // namespace vudar
