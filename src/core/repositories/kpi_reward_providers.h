#pragma once

#include "core/repositories/kpi_reward_repository.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

namespace build {
KpiRewardRepository kpiRewardRepository(rt::Ref &ref);
std::optional<KpiOwner> kpiRewardOwner(rt::Ref &ref);
QCoro::Task<boost::json::object> kpiRewardSummary(rt::Ref ref, KpiRewardQuery query);
} // namespace build

inline const rt::Provider<KpiRewardRepository> kpiRewardRepositoryProvider{build::kpiRewardRepository};

// Who may see KPI rewards: on the company backend with verified capabilities, a branch director in
// the branch of the branch CRM scope (with the branch reward right), anyone else with the right to
// see their own or the staff's figures, or the whole workspace. None otherwise.
inline const rt::Provider<std::optional<KpiOwner>> kpiRewardOwnerProvider{build::kpiRewardOwner};

// The reward summary of a query; without a KPI owner it fails with "Chưa xác minh được quyền xem
// KPI." (403) and asks nothing.
inline const auto kpiRewardSummaryProvider =
    rt::FutureProvider<boost::json::object>::family<KpiRewardQuery>(build::kpiRewardSummary).autoDispose();

} // namespace vudar
