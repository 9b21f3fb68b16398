#include "features/management/workers/worker_reconciliation_grant.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"

namespace vudar {

bool sameWorkerReconciliationAdmin(const AuthSessionPtr &owner, const AuthSessionPtr &current)
{
    return owner && current && sameManagementOwner(*owner, current.get()) && isCompanyWorkspaceAdmin(*current);
}

QCoro::Task<bool> build::workerReconciliationGrant(rt::Ref ref, ManagementSessionKey key)
{
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    const bool offline = knownOffline(ref.watch(connectivityProvider));
    ref.watch(managementAccessRevisionProvider);
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    if (!key.session || !isCompanyWorkspaceAdmin(*key.session) || !sameWorkerReconciliationAdmin(key.session, current) || offline)
        co_return false;
    rt::CancelToken cancel;
    ref.onDispose([cancel] { cancel.cancel(); });
    const bool granted = co_await api->workerIdentityReconciliationEnabled(key.session, cancel);
    co_return granted;
}

} // namespace vudar
