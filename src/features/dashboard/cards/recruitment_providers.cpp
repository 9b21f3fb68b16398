/*
 * Decides whether a session may see the recruitment figures and for which branch, then loads the
 * KPI overview and the ranking for a given key. The scope is settled from session, capabilities
 * and connectivity; the loaders trust the branch in their key and do not check it again.
 */
#include "features/dashboard/cards/recruitment_providers.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"

namespace vudar {

std::optional<qint64> recruitmentDirectorBranch(rt::ProviderContainer &c, const AuthSessionPtr &session)
{
    const std::optional<ManagementBranchChoice> selection
        = c.read(managementBranchSelectionProvider.notifier())->forOwner(session);
    // A selection made for this session wins outright; the capabilities are consulted only when
    // there is none.
    if (selection)
        return selection->id;
    const std::optional<MobileCapabilities> capabilities = c.read(settledCapabilitiesProvider);
    return capabilities ? capabilities->branchCrmBranchId : std::nullopt;
}

std::optional<RecruitmentScope> build::recruitmentScope(rt::Ref &ref, RecruitmentSessionKey key)
{
    // All three are watched before the first return, so a change in any of them runs this again
    // even after it gave none.
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    const bool offline = knownOffline(ref.watch(connectivityProvider));
    const AuthSessionPtr &session = key.session;
    if (!session || !canManageBranchKpi(*session))
        return std::nullopt;
    const bool director = session->user().isBranchDirector();
    const QString role = capabilities && capabilities->roleCode ? capabilities->roleCode->trimmed().toLower() : QString();
    // The session and the capabilities must agree: a director's session with the role "admin"
    // gives none, as does a missing role code.
    if (role != (director ? u"branch_director" : u"admin") || !sameWorkerScope(session, current) || offline)
        return std::nullopt;
    // An empty scope means the whole firm, unlike nullopt, which means no access.
    if (!director)
        return RecruitmentScope{};
    // The helper below only reads the selection, so without this watch a newly picked branch would
    // not rebuild the scope.
    ref.watch(managementBranchSelectionProvider);
    const std::optional<qint64> branch = recruitmentDirectorBranch(ref.container(), session);
    if (!branch)
        return std::nullopt;
    return RecruitmentScope{branch};
}

QCoro::Task<RecruitmentOverviewPtr> build::dashboardRecruitmentKpi(rt::Ref ref, RecruitmentKey key)
{
    // Watched for its changes alone; the value is not used.
    ref.watch(managementAccessRevisionProvider);
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    RecruitmentOverview overview = co_await api->recruitmentKpiOverview(key.owner, key.period, key.branch);
    co_return std::make_shared<const RecruitmentOverview>(std::move(overview));
}

QCoro::Task<RecruitmentRankingPtr> build::dashboardRecruitmentRanking(rt::Ref ref, RecruitmentKey key)
{
    ref.watch(managementAccessRevisionProvider);
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    RecruitmentRanking ranking = co_await api->recruitmentRanking(key.owner, key.period, key.branch);
    co_return std::make_shared<const RecruitmentRanking>(std::move(ranking));
}

} // namespace vudar
