#pragma once

// The recruitment figures of the overview: who may see them and for which branch, and this month's
// KPI and the honour board of a month or a year from the management KPI interface.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QHashFunctions>
#include <QString>

#include <memory>
#include <optional>

namespace vudar {

// The branch to ask for; none for the whole firm.
struct RecruitmentScope {
    std::optional<qint64> branch;
    bool operator==(const RecruitmentScope &) const = default;
};

struct RecruitmentKey {
    std::optional<qint64> branch;
    AuthSessionPtr owner;
    // "yyyy-MM", or "yyyy" for a whole year.
    QString period;
    bool operator==(const RecruitmentKey &) const = default;
};

inline size_t qHash(const RecruitmentKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.branch.value_or(-1), quintptr(key.owner.get()), key.period);
}

struct RecruitmentSessionKey {
    AuthSessionPtr session;
    bool operator==(const RecruitmentSessionKey &) const = default;
};

inline size_t qHash(const RecruitmentSessionKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, quintptr(key.session.get()));
}

// Held by pointer, so that a card can tell the answer it shows from a later one.
using RecruitmentOverviewPtr = std::shared_ptr<const RecruitmentOverview>;
using RecruitmentRankingPtr = std::shared_ptr<const RecruitmentRanking>;

// The branch a director asks for: the selected management branch, else the branch CRM branch of
// the capabilities.
std::optional<qint64> recruitmentDirectorBranch(rt::ProviderContainer &c, const AuthSessionPtr &session);

namespace build {
std::optional<RecruitmentScope> recruitmentScope(rt::Ref &ref, RecruitmentSessionKey key);
QCoro::Task<RecruitmentOverviewPtr> dashboardRecruitmentKpi(rt::Ref ref, RecruitmentKey key);
QCoro::Task<RecruitmentRankingPtr> dashboardRecruitmentRanking(rt::Ref ref, RecruitmentKey key);
} // namespace build

// None while the cards may not show: not a company administrator or branch director of the
// company workspace, capabilities of another role, another worker signed in, or offline.
inline const auto recruitmentScopeProvider =
    rt::Provider<std::optional<RecruitmentScope>>::family<RecruitmentSessionKey>(build::recruitmentScope).autoDispose();
// Loaded again after every re-check of management access.
inline const auto dashboardRecruitmentKpiProvider =
    rt::FutureProvider<RecruitmentOverviewPtr>::family<RecruitmentKey>(build::dashboardRecruitmentKpi).autoDispose();
inline const auto dashboardRecruitmentRankingProvider =
    rt::FutureProvider<RecruitmentRankingPtr>::family<RecruitmentKey>(build::dashboardRecruitmentRanking).autoDispose();

} // namespace vudar
