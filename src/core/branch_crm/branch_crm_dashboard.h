#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

struct BranchCrmDashboardKey {
    int days = 14;
    BranchCrmScope scope;
    bool operator==(const BranchCrmDashboardKey &) const = default;
};

inline size_t qHash(const BranchCrmDashboardKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.days, qHash(key.scope));
}

namespace build {
QCoro::Task<boost::json::object> branchCrmDashboard(rt::Ref ref, BranchCrmDashboardKey key);
} // namespace build

// The branch CRM dashboard of a scope over a number of days, which must say it is the branch's and
// echo the period (built with the branch CRM providers).
inline const auto branchCrmDashboardProvider =
    rt::FutureProvider<boost::json::object>::family<BranchCrmDashboardKey>(build::branchCrmDashboard).autoDispose();

// The branch CRM detail page of one conversation.
QUrl branchCrmConversationPage();

// Pushes that page in the inbox section and completes when it closes, only while `scope` is still
// the current scope and the id is a conversation id; otherwise completes at once.
QCoro::Task<> openBranchCrmConversation(QObject *context, rt::ContainerHandle *container, BranchCrmScope scope,
                                        QString conversationId, std::optional<QString> expectedLeadId = std::nullopt);

} // namespace vudar
