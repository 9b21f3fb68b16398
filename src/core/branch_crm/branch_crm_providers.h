#pragma once

#include "core/branch_crm/branch_crm_api.h"
#include "core/branch_crm/branch_crm_dashboard.h"
#include "core/branch_crm/branch_crm_scope.h"
#include "runtime/provider.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace vudar {

namespace build {
std::optional<BranchCrmScope> branchStageScope(rt::Ref &ref);
std::optional<BranchCrmScope> branchAssignmentScope(rt::Ref &ref);
std::optional<BranchCrmScope> branchPageStaffScope(rt::Ref &ref);
std::shared_ptr<const BranchCrmApi> branchCrmApi(rt::Ref &ref);
} // namespace build

// The scope while the director may change a lead's stage, reassign a lead or manage fanpage
// permissions in it; none otherwise.
inline const rt::Provider<std::optional<BranchCrmScope>> branchStageScopeProvider{build::branchStageScope};
inline const rt::Provider<std::optional<BranchCrmScope>> branchAssignmentScopeProvider{build::branchAssignmentScope};
inline const rt::Provider<std::optional<BranchCrmScope>> branchPageStaffScopeProvider{build::branchPageStaffScope};

// The branch CRM client of the session's REST client. Its readers read the scope providers at
// each check and give nothing once this build is gone, so a client of an old session refuses
// every answer still to come.
inline const rt::Provider<std::shared_ptr<const BranchCrmApi>> branchCrmApiProvider{build::branchCrmApi};

struct BranchInboxPageKey {
    ConversationQuery query;
    BranchCrmScope scope;
    bool operator==(const BranchInboxPageKey &) const = default;
};

inline size_t qHash(const BranchInboxPageKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.query, key.scope);
}

struct BranchLeadPageKey {
    LeadListQuery query;
    BranchCrmScope scope;
    bool operator==(const BranchLeadPageKey &) const = default;
};

inline size_t qHash(const BranchLeadPageKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.query, key.scope);
}

// One view's copy of a message photo: `view` only tells the views apart.
struct BranchPhotoKey {
    QString path;
    QString mimeType;
    BranchCrmScope scope;
    const void *view = nullptr;
    bool operator==(const BranchPhotoKey &) const = default;
};

inline size_t qHash(const BranchPhotoKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.path, key.mimeType, key.scope, quintptr(key.view));
}

struct BranchStaffAnalyticsKey {
    StaffAnalyticsKey filters;
    BranchCrmScope scope;
    bool operator==(const BranchStaffAnalyticsKey &) const = default;
};

inline size_t qHash(const BranchStaffAnalyticsKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.filters, key.scope);
}

namespace build {
QCoro::Task<ConversationPage> branchInboxPage(rt::Ref ref, BranchInboxPageKey key);
QCoro::Task<LeadPage> branchLeadPage(rt::Ref ref, BranchLeadPageKey key);
QCoro::Task<QByteArray> branchPhotoBytes(rt::Ref ref, BranchPhotoKey key);
QCoro::Task<boost::json::object> branchLeadAnalytics(rt::Ref ref, BranchCrmDashboardKey key);
QCoro::Task<boost::json::object> branchStaffAnalytics(rt::Ref ref, BranchStaffAnalyticsKey key);
} // namespace build

// First pages of the branch lists, message photos and analytics of one scope: an entry asked
// with a scope that is no longer the live one fails with the scope failure before any request.
inline const auto branchInboxPageProvider =
    rt::FutureProvider<ConversationPage>::family<BranchInboxPageKey>(build::branchInboxPage).autoDispose();
inline const auto branchLeadPageProvider =
    rt::FutureProvider<LeadPage>::family<BranchLeadPageKey>(build::branchLeadPage).autoDispose();
inline const auto branchPhotoBytesProvider =
    rt::FutureProvider<QByteArray>::family<BranchPhotoKey>(build::branchPhotoBytes).autoDispose();
inline const auto branchLeadAnalyticsProvider =
    rt::FutureProvider<boost::json::object>::family<BranchCrmDashboardKey>(build::branchLeadAnalytics).autoDispose();
inline const auto branchStaffAnalyticsProvider =
    rt::FutureProvider<boost::json::object>::family<BranchStaffAnalyticsKey>(build::branchStaffAnalytics).autoDispose();

} // namespace vudar
