#include "features/management/organization/recruitment_need_providers.h"

#include "core/management/management_branch_selection.h"
#include "core/providers/connectivity.h"
#include "runtime/cancel_token.h"

namespace vudar::recruitment {

std::optional<qint64> build::recruitmentBranch(rt::Ref &ref)
{
    return ref.watch(managementBranchSelectionProvider.select(
        [](const std::optional<ManagementBranchChoice> &selection) { return additionalManagementBranchId(selection); }));
}

bool build::online(rt::Ref &ref)
{
    return !knownOffline(ref.watch(connectivityProvider));
}

namespace {

// A fresh token for this build, cancelled once the build is replaced or released.
rt::CancelToken buildToken(rt::Ref &ref)
{
    rt::CancelToken cancel;
    ref.onDispose([cancel] { cancel.cancel(); });
    return cancel;
}

} // namespace

QCoro::Task<std::optional<ManagementRecruitmentNeeds>> build::needs(rt::Ref ref, NeedsKey key)
{
    if (!ref.watch(recruitment::online))
        co_return std::nullopt;
    ref.watch(managementAccessRevisionProvider);
    const rt::CancelToken cancel = buildToken(ref);
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    co_return co_await api->recruitmentNeeds(key.owner, key.company, key.page, cancel);
}

QCoro::Task<std::optional<ManagementRecruitmentNeed>> build::need(rt::Ref ref, NeedKey key)
{
    if (!ref.watch(recruitment::online))
        co_return std::nullopt;
    ref.watch(managementAccessRevisionProvider);
    const rt::CancelToken cancel = buildToken(ref);
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    co_return co_await api->recruitmentNeed(key.owner, key.company, key.id, cancel);
}

} // namespace vudar::recruitment
