// Where the provider graph meets the push service.

#include "core/notifications/push_notification_service.h"
#include "core/providers/push_service_provider.h"

namespace vudar {

namespace {

// Work the graph starts and does not wait for: the service reports its own state, and a failure
// here must not reach the event loop. The service stays alive until its work is over.
QCoro::Task<> runQuietly([[maybe_unused]] PushServicePtr keepAlive, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

PushServicePtr createPushService(AppConfig config, std::shared_ptr<ApiClient> client, SecureTokenStore store,
                                 PushSessionQueries queries)
{
    PushServiceCallbacks callbacks;
    callbacks.branchAttendancePushAllowed = std::move(queries.branchAttendancePushesAllowed);
    callbacks.directorTaskPushGrant = [grant = std::move(queries.directorTaskPushBranch)](const AuthSessionPtr &session) {
        const DirectorTaskPushGrant g = grant(session);
        return TaskPushGrant{g.branchId, g.settled};
    };
    callbacks.verifiedInternalBranch = std::move(queries.verifiedInternalBranch);
    return std::make_shared<PushNotificationService>(std::move(config), std::move(client), std::move(store),
                                                     std::move(callbacks));
}

void reconcilePushDirectorTasks(const PushServicePtr &service)
{
    if (!service || service->isStopped())
        return;
    QCoro::Task<> task = service->reconcileDirectorTaskRegistration();
    runQuietly(service, std::move(task));
}

void disposePushService(const PushServicePtr &service)
{
    if (!service)
        return;
    QCoro::Task<> task = service->dispose();
    runQuietly(service, std::move(task));
}

QCoro::Task<> stopPushServiceForExpiredGrant(PushServicePtr service)
{
    if (!service)
        co_return;
    co_await service->stopExpiredGrant();
}

} // namespace vudar
