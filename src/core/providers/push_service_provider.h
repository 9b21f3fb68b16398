#pragma once

// The push service in the provider graph. The service is built in core/notifications; the graph
// reaches it only through the four bridge functions below (push_service_bridge.cpp), so that
// this file does not depend on how the service is made.

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "core/storage/secure_token_store.h"
#include "runtime/provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

class PushNotificationService;
using PushServicePtr = std::shared_ptr<PushNotificationService>;

// The director's task push branch for a session, and whether that answer is settled (false
// while the capabilities are not known yet).
struct DirectorTaskPushGrant {
    std::optional<qint64> branchId;
    bool settled = false;
    bool operator==(const DirectorTaskPushGrant &) const = default;
};

// What the push service asks the graph about a session, in the order the service takes them.
// "Current" means the same notification session as the one signed in now.
struct PushSessionQueries {
    // True only for the current session whose verified capabilities allow branch attendance pushes.
    std::function<bool(const AuthSessionPtr &)> branchAttendancePushesAllowed;
    // (none, false) once the provider is gone or while no capabilities are verified; (none, true)
    // for a session that is not current; otherwise the capabilities' director task push branch.
    std::function<DirectorTaskPushGrant(const AuthSessionPtr &)> directorTaskPushBranch;
    // The verified branch-internal branch of the current session.
    std::function<std::optional<qint64>(const AuthSessionPtr &)> verifiedInternalBranch;
};

// The callbacks over the container, valid while the build of `ref` is current.
PushSessionQueries pushServiceCallbacks(rt::Ref ref);

// The bridge to the service. Each takes a null service as nothing to do.
PushServicePtr createPushService(AppConfig config, std::shared_ptr<ApiClient> client, SecureTokenStore store,
                                 PushSessionQueries callbacks);
void reconcilePushDirectorTasks(const PushServicePtr &service);
void disposePushService(const PushServicePtr &service);
QCoro::Task<> stopPushServiceForExpiredGrant(PushServicePtr service);

namespace build {
PushServicePtr pushNotificationService(rt::Ref &ref);
} // namespace build

// One push service per principal's REST client, disposed with it.
inline const rt::Provider<PushServicePtr> pushNotificationServiceProvider{build::pushNotificationService};

} // namespace vudar
