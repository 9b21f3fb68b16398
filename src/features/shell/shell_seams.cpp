/*
 * Builds the default services behind the shell's providers, each wrapped in plain function objects
 * so that the shell depends on no service class. The push functions share one service through a
 * counted pointer, and the desktop functions carry their sender or settings with them.
 */
#include "features/shell/shell_seams.h"

#include "core/notifications/desktop_notifications.h"
#include "core/notifications/push_notification_service.h"
#include "core/providers/push_service_provider.h"
#include "core/providers/startup_providers.h"
#include "core/update/desktop_update.h"

#include <memory>

namespace vudar {

namespace {

// The service stays alive until each call is over, also when the shell lets go of it meanwhile.
QCoro::Task<PushPermissionStatus> refreshPermission(PushServicePtr service)
{
    co_return co_await service->refreshPermissionStatus();
}

QCoro::Task<PushPermissionStatus> requestPermission(PushServicePtr service)
{
    co_return co_await service->requestPermission();
}

QCoro::Task<void> refreshRegistration(PushServicePtr service)
{
    co_await service->refreshRegistration();
}

} // namespace

std::optional<ShellPush> build::shellPush(rt::Ref &ref)
{
    const PushServicePtr service = ref.watch(pushNotificationServiceProvider);
    // No service gives no ShellPush at all, so callers test once instead of testing each function
    // for a missing service.
    if (!service)
        return std::nullopt;
    ShellPush push;
    push.listenTargets = [service](std::function<void(const PushTarget &)> onTarget) {
        return service->targets().listen(std::move(onTarget));
    };
    push.refreshPermissionStatus = [service] { return refreshPermission(service); };
    push.requestPermission = [service] { return requestPermission(service); };
    push.refreshRegistration = [service] { return refreshRegistration(service); };
    return push;
}

std::function<void()> build::desktopInboxChanged(rt::Ref &)
{
    // std::function needs a copyable target, and the shared pointer lets all copies use the same
    // sender.
    auto sender = std::make_shared<DesktopNotifications>();
    return [sender] { sender->inboxChanged(); };
}

std::function<void(QObject *)> build::desktopUpdateCheck(rt::Ref &ref)
{
    const AppConfig config = ref.watch(appConfigProvider);
    const DesktopUpdateOptions options = ref.watch(desktopUpdateOptionsProvider);
    return [config, options](QObject *context) { checkDesktopUpdate(context, config, options); };
}

} // namespace vudar
