#include "features/notifications/notification_sources.h"

#include "core/providers/auth_controller.h"
#include "core/repositories/repository_providers.h"

namespace vudar {

QCoro::Task<NotificationFeed> build::notificationCentreFeed(rt::Ref ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session || session->user().isBranchDirector())
        co_return NotificationFeed();
    const InsightsRepository repository = ref.watch(insightsRepositoryProvider);
    NotificationFeed feed = co_await repository.notifications(session);
    co_return feed;
}

QCoro::Task<> markAttendanceEventRead(rt::ProviderContainer &, AuthSessionPtr, QString)
{
    // No event is listed before the attendance services land, so none is marked.
    co_return;
}

} // namespace vudar
