#pragma once

#include "core/branch_crm/branch_crm_api.h"
#include "core/branch_crm/branch_crm_scope.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"

#include <memory>
#include <optional>

namespace vudar {

namespace build {
std::optional<BranchCrmScope> erpPageStaffAuthority(rt::Ref &ref, qint64 branchId);
std::shared_ptr<const BranchCrmApi> erpPageStaffApi(rt::Ref &ref, qint64 branchId);
} // namespace build

// Under whose authority the fanpage reply permissions of a branch are read and changed: a branch
// director's page-staff scope for the director's own branch only, or, for a company administrator
// who manages automatic distribution, a scope of any branch asked for. None for everyone else.
inline const auto erpPageStaffAuthorityProvider =
    rt::Provider<std::optional<BranchCrmScope>>::family<qint64>(build::erpPageStaffAuthority).autoDispose();

// A client bound to that authority, which can do nothing but the fanpage staff requests.
inline const auto erpPageStaffApiProvider =
    rt::Provider<std::shared_ptr<const BranchCrmApi>>::family<qint64>(build::erpPageStaffApi).autoDispose();

// The fanpage permission page of a branch scope, opened on its fanpage list, or directly on one
// fanpage when `fanpage` is given (the distribution settings screen opens it so, with the
// authority of that fanpage's branch).
rt::Route branchPageStaffRoute(rt::ContainerHandle *container, BranchCrmScope scope,
                               std::optional<FanpageIdentity> fanpage = std::nullopt);
rt::Route erpPageStaffScreen(rt::ContainerHandle *container, qint64 fanpageId, QString fanpageName,
                             BranchCrmScope authority);

} // namespace vudar
