// Where the provider graph meets the push service. Until the service is part of the build,
// no service is made and every call below has nothing to act on.

#include "core/providers/push_service_provider.h"

namespace vudar {

PushServicePtr createPushService(AppConfig, std::shared_ptr<ApiClient>, SecureTokenStore, PushServiceCallbacks)
{
    return nullptr;
}

void reconcilePushDirectorTasks(const PushServicePtr &)
{
}

void disposePushService(const PushServicePtr &)
{
}

QCoro::Task<> stopPushServiceForExpiredGrant(PushServicePtr)
{
    co_return;
}

} // namespace vudar
