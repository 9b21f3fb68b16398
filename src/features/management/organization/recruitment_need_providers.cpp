/*
 * Feeds the recruitment need screens through provider builds. Two reduce the branch selection and
 * the connectivity to one plain value each. The two loads hand a key and an API call to one shared
 * helper, which does the watching and the cancelling.
 */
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

// Nothing is asked while known to be offline; every move of the access revision loads again, and
// each build's request is cancelled once the build is replaced or released.
template <typename Record, typename Call>
QCoro::Task<std::optional<Record>> loadOnline(rt::Ref ref, Call call)
{
    // Checked before the other watches, so an offline build ends with none and waits on
    // connectivity alone; coming back online runs it again and reaches the request.
    if (!ref.watch(recruitment::online))
        co_return std::nullopt;
    ref.watch(managementAccessRevisionProvider);
    rt::CancelToken cancel;
    ref.onDispose([cancel] { cancel.cancel(); });
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    co_return co_await call(*api, cancel);
}

} // namespace

QCoro::Task<std::optional<ManagementRecruitmentNeeds>> build::needs(rt::Ref ref, NeedsKey key)
{
    // The key is captured by value: the load is a coroutine that can outlast this function, so a
    // reference to the parameter would dangle.
    return loadOnline<ManagementRecruitmentNeeds>(std::move(ref), [key](ErpManagementApi &api, rt::CancelToken cancel) {
        return api.recruitmentNeeds(key.owner, key.company, key.page, cancel);
    });
}

QCoro::Task<std::optional<ManagementRecruitmentNeed>> build::need(rt::Ref ref, NeedKey key)
{
    return loadOnline<ManagementRecruitmentNeed>(std::move(ref), [key](ErpManagementApi &api, rt::CancelToken cancel) {
        return api.recruitmentNeed(key.owner, key.company, key.id, cancel);
    });
}

} // namespace vudar::recruitment
