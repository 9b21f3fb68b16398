/*
 * Derives the branch scope from the session, connectivity, the settled capabilities and the
 * selected management branch. Each of these is watched, so a change in one of them computes the
 * scope again, and the first condition that fails gives none.
 */
#include "core/branch_crm/branch_crm_scope.h"

#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/management/management_branch_selection.h"

namespace vudar {

std::optional<BranchCrmScope> build::branchCrmScope(rt::Ref &ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session || session->backendProfile() != BackendProfile::company || !session->user().isBranchDirector())
        return std::nullopt;
    // Not known yet counts as online.
    if (knownOffline(ref.watch(connectivityProvider)))
        return std::nullopt;
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    // Watched only to rebuild when the selection changes. The value comes from the notifier, which
    // is asked for the choice belonging to this session.
    ref.watch(managementBranchSelectionProvider);
    const std::optional<ManagementBranchChoice> selected =
        ref.read(managementBranchSelectionProvider.notifier())->forOwner(session);
    if (!capabilities || capabilities->roleCode != QStringLiteral("branch_director") || !capabilities->branchCrmBranchId)
        return std::nullopt;
    // With branch 7 selected and branch 3 in the capabilities the scope is for 7; with nothing
    // selected it is for 3. The capability must name a branch in both cases.
    const qint64 branchId = selected ? selected->id : *capabilities->branchCrmBranchId;
    if (branchId <= 0)
        return std::nullopt;
    // A session that cannot give its generation or namespace has no scope, rather than failing the
    // provider.
    try {
        return BranchCrmScope{branchId, session->credentialGeneration(), session->principalNamespace()};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

} // namespace vudar
