/*
 * Works out who the signed-in user is for KPI rewards and fetches the reward summary on that
 * basis. The owner is derived from the session, the settled capabilities and, for a branch
 * director, the branch scope. The summary then watches that owner, and a missing one ends it
 * before the repository is asked for.
 */
#include "core/repositories/kpi_reward_providers.h"

#include "core/branch_crm/branch_crm_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"

namespace vudar {

KpiRewardRepository build::kpiRewardRepository(rt::Ref &ref)
{
    return KpiRewardRepository(ref.watch(apiClientProvider));
}

std::optional<KpiOwner> build::kpiRewardOwner(rt::Ref &ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session || session->backendProfile() != BackendProfile::company)
        return std::nullopt;
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    if (!capabilities)
        return std::nullopt;
    std::optional<qint64> branchId;
    // A director needs both a branch scope and the branch reward right. For others one viewing
    // right is enough, and the branch id stays empty, which later leaves the request unscoped.
    if (session->user().isBranchDirector()) {
        const std::optional<BranchCrmScope> scope = ref.watch(branchCrmScopeProvider);
        if (!scope || !capabilities->branchCrmKpiRewards)
            return std::nullopt;
        branchId = scope->branchId;
    } else if (!capabilities->viewOwnMetrics && !capabilities->viewStaffMetrics && !capabilities->viewWorkspace) {
        return std::nullopt;
    }
    // A session value that throws an rt::Exception while it is read leaves the user without an
    // owner instead of failing the provider.
    try {
        return KpiOwner{branchId, session->user().id, session->credentialGeneration(), session->principalNamespace()};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

QCoro::Task<boost::json::object> build::kpiRewardSummary(rt::Ref ref, KpiRewardQuery query)
{
    const std::optional<KpiOwner> owner = ref.watch(kpiRewardOwnerProvider);
    if (!owner)
        throw ApiFailure(QStringLiteral("Chưa xác minh được quyền xem KPI."), 403);
    const KpiRewardRepository repository = ref.watch(kpiRewardRepositoryProvider);
    // Only a branch makes the request branch-scoped. (Kept out of the awaited expression: GCC 12
    // mishandles a conditional's temporary there.)
    std::optional<KpiOwner> scopedTo;
    if (owner->branchId)
        scopedTo = owner;
    boost::json::object summary = co_await repository.summary(std::move(query), std::move(scopedTo));
    co_return summary;
}

} // namespace vudar
