/*
 * Subscribes to everything the catalogue depends on, turns away a session that no longer matches
 * the signed-in one, and only then asks the API.
 */
#include "core/management/management_catalog_provider.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"

namespace vudar {

QCoro::Task<std::optional<ManagementAccessCatalog>> build::managementConfigurationCatalog(rt::Ref ref, ManagementSessionKey key)
{
    // All watches come before the early return, so an empty result is also worked out again when
    // one of them changes. The first two values are unused; they are watched only to trigger that.
    ref.watch(managementAccessRevisionProvider);
    ref.watch(managementBranchSelectionProvider);
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    const bool offline = knownOffline(ref.watch(connectivityProvider));
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    if (offline || !key.session || !current || !sameManagementOwner(*key.session, current.get())
        || key.session->user().role != current->user().role
        || key.session->user().companyRoleCode != current->user().companyRoleCode)
        co_return std::nullopt;
    rt::CancelToken cancel;
    // Disposing of the provider cancels the request still in progress.
    ref.onDispose([cancel] { cancel.cancel(); });
    co_return co_await api->catalogAccess(key.session, cancel);
}

} // namespace vudar
