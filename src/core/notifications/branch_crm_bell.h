#pragma once

// The branch director's bell: the new customer messages of the one branch whose CRM they
// supervise, read from the general notification path under an explicit branch scope that every
// answer must echo. Anything that does not match the scope, or an answer of the wrong shape, is
// one failure, so nothing of another branch or sign-in is ever shown or marked.

#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/app_notification.h"
#include "core/network/api_client.h"
#include "core/network/api_failure.h"
#include "runtime/cancel_token.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QString>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// The branch CRM scope, while the bell may use it.
using BranchCrmBellScope = BranchCrmScope;

class BranchCrmBellApi {
public:
    using ScopeReader = std::function<std::optional<BranchCrmBellScope>()>;

    static constexpr int maxEntries = 100;
    static const QString refusalMessage;

    BranchCrmBellApi(std::shared_ptr<ApiClient> client, ScopeReader currentScope);

    // The bell entries in the server's order with the server's unread count.
    QCoro::Task<NotificationFeed> list(BranchCrmBellScope scope, std::optional<rt::CancelToken> cancel = {}) const;
    // One entry read, or every entry of the branch without an id.
    QCoro::Task<> mark(BranchCrmBellScope scope, std::optional<QString> notificationId = {}) const;

    static ApiFailure refusal();
    // 1 to 18 digits without a leading zero.
    static bool isRecordId(const QString &text);

private:
    static QCoro::Task<boost::json::object> request(std::shared_ptr<ApiClient> client, ScopeReader currentScope,
                                                    BranchCrmBellScope scope, std::optional<rt::CancelToken> cancel,
                                                    std::optional<QString> writePath);
    static QCoro::Task<NotificationFeed> listNow(BranchCrmBellApi self, BranchCrmBellScope scope,
                                                 std::optional<rt::CancelToken> cancel);
    static QCoro::Task<> markNow(BranchCrmBellApi self, BranchCrmBellScope scope, std::optional<QString> id);
    bool isCurrent(const BranchCrmBellScope &scope) const;

    std::shared_ptr<ApiClient> m_client;
    ScopeReader m_currentScope;
};

using BranchCrmBellApiPtr = std::shared_ptr<const BranchCrmBellApi>;

// The feed of a bell answer body; throws the refusal for any answer that breaks the rules.
NotificationFeed readBranchCrmBellFeed(const boost::json::object &body);

namespace build {
std::optional<BranchCrmBellScope> branchCrmBellScope(rt::Ref &ref);
BranchCrmBellApiPtr branchCrmBellApi(rt::Ref &ref);
QCoro::Task<std::optional<NotificationFeed>> branchCrmBellFeed(rt::Ref ref);
} // namespace build

// The branch CRM scope while the device is not known to be offline and the verified capabilities
// grant the bell; none otherwise.
inline const rt::Provider<std::optional<BranchCrmBellScope>> branchCrmBellScopeProvider{build::branchCrmBellScope};

// One client per REST client of the session. Its scope reader gives none once this build is gone.
inline const rt::Provider<BranchCrmBellApiPtr> branchCrmBellApiProvider{build::branchCrmBellApi};

// The bell feed, or none without a scope. A failure stays until it is invalidated.
inline const auto branchCrmBellFeedProvider =
    rt::FutureProvider<std::optional<NotificationFeed>>(build::branchCrmBellFeed).autoDispose();

} // namespace vudar
