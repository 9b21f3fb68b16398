/*
 * Derives the inbox read scope and the access to assignment settings from the session and the
 * verified capabilities.
 */
#include "core/repositories/inbox_providers.h"

#include "core/branch_crm/branch_crm_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/repositories/repository_providers.h"

namespace vudar {

QString inboxReadScope(const std::optional<MobileCapabilities> &capabilities)
{
    return capabilities && capabilities->viewWorkspace ? QStringLiteral("workspace") : QStringLiteral("assigned");
}

namespace build {

bool assignmentSettingsAccess(rt::Ref &ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    // Leaves before the other providers are watched, so without a session only a session change
    // triggers a new result.
    if (!session)
        return false;
    // For a director the branch scope alone decides; capabilities are not consulted.
    if (session->user().isBranchDirector())
        return ref.watch(branchCrmScopeProvider).has_value();
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    return capabilities && capabilities->manageAutoDistribution;
}

} // namespace build

} // namespace vudar
