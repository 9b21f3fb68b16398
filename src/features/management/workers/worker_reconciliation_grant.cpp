/*
 * Decides whether the signed-in company admin may reconcile worker branches, and loads the pages
 * of that work only under this grant. The page build watches the grant, so a change of session,
 * connectivity or access revision reaches it as well.
 */
#include "features/management/workers/worker_reconciliation_grant.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/network/api_failure.h"
#include "core/providers/connectivity.h"

namespace vudar {

bool sameWorkerReconciliationAdmin(const AuthSessionPtr &owner, const AuthSessionPtr &current)
{
    // Both pointers are tested before they are dereferenced.
    return owner && current && sameManagementOwner(*owner, current.get()) && isCompanyWorkspaceAdmin(*current);
}

QCoro::Task<bool> build::workerReconciliationGrant(rt::Ref ref, ManagementSessionKey key)
{
    // Everything is watched before the first return, so a grant refused while offline is worked
    // out again once the connection is back.
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    const bool offline = knownOffline(ref.watch(connectivityProvider));
    ref.watch(managementAccessRevisionProvider);
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    if (!key.session || !isCompanyWorkspaceAdmin(*key.session) || !sameWorkerReconciliationAdmin(key.session, current) || offline)
        co_return false;
    rt::CancelToken cancel;
    // Disposal cancels the request still running.
    ref.onDispose([cancel] { cancel.cancel(); });
    const bool granted = co_await api->workerIdentityReconciliationEnabled(key.session, cancel);
    co_return granted;
}

QCoro::Task<WorkerIdentityReconciliationPage> build::workerReconciliationPage(rt::Ref ref, WorkerReconciliationKey key)
{
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    rt::CancelToken cancel;
    ref.onDispose([cancel] { cancel.cancel(); });
    const ManagementSessionKey owner{key.owner};
    const auto grant = vudar::workerReconciliationGrant(owner);
    const bool granted = co_await ref.watchFuture(grant);
    // One 403 failure serves both a denied grant and a build disposed during a wait.
    const ApiFailure refused(QStringLiteral("Bạn không có quyền đối soát chi nhánh lao động."), 403);
    if (!granted || !ref.mounted())
        throw refused;
    WorkerIdentityReconciliationPage page
        = co_await api->workerIdentityReconciliation(key.owner, key.beforeId, cancel, key.classification);
    // Checked again after the second wait, so a page that arrives after disposal is not handed
    // out.
    if (!ref.mounted())
        throw refused;
    co_return page;
}

} // namespace vudar
