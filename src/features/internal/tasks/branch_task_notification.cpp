/*
 * Takes a notification's branch and task ids through a chain of checks to an open detail sheet.
 * Capabilities are refreshed first, then the task is loaded through a branch transport, and the
 * session and right are checked again after each of these waits, because either may change
 * meanwhile. The transport carries a live right provider that the sheet's owner gate goes on
 * watching once this code has handed over.
 */
#include "features/internal/tasks/branch_task_notification.h"

#include "core/models/notification_session.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/feed_providers.h"
#include "core/providers/auth_controller.h"
#include "core/providers/session_providers.h"
#include "features/internal/tasks/branch_task_transport.h"
#include "features/internal/tasks/internal_task_sheets.h"
#include "runtime/snack_bars.h"

#include <QPointer>

namespace vudar::internal {

namespace {

// A right for another branch does not count: a grant for branch 3 fails for branch 4, and
// capabilities that are not known yet fail too.
bool grantsTasks(const std::optional<MobileCapabilities> &capabilities, qint64 branchId)
{
    return capabilities && capabilities->branchInternalTasks && capabilities->branchInternalBranchId == branchId;
}

bool authority(rt::ProviderContainer &c, const AuthSessionPtr &owner, qint64 branchId)
{
    // The null test has to come first, as the later terms dereference the owner.
    return owner && isSameNotificationSession(c.read(currentSessionProvider), owner)
        && owner->backendProfile() == BackendProfile::company && owner->user().workspaceId == u"1"
        && grantsTasks(c.read(settledCapabilitiesProvider), branchId);
}

} // namespace

QCoro::Task<> openBranchTaskNotificationDetail(QObject *context, rt::ContainerHandle *container, AuthSessionPtr session,
                                               InternalNotificationTarget target)
{
    // The coroutine outlives the caller's raw pointers, so both are tracked and tested again after
    // a wait.
    QPointer<QObject> view = context;
    QPointer<rt::ContainerHandle> handle = container;
    if (!view || !handle || !target.branchId || !target.taskId || !session)
        co_return;
    const qint64 branchId = *target.branchId;
    const QString taskId = *target.taskId;
    const auto mounted = [&] { return view && handle; };
    try {
        auto reload = handle->container().refresh(mobileCapabilitiesProvider);
        const MobileCapabilities fresh = co_await std::move(reload);
        if (!mounted() || !grantsTasks(fresh, branchId) || !authority(handle->container(), session, branchId))
            co_return;
        // Depends on both session and capabilities, so a change in either recomputes the right.
        // The session was found non-null above, which the lambda relies on.
        rt::Provider<bool> right = rt::Provider<bool>([session, branchId](rt::Ref &ref) {
                                       const AuthSessionPtr current = ref.watch(currentSessionProvider);
                                       const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
                                       return isSameNotificationSession(current, session)
                                           && session->backendProfile() == BackendProfile::company
                                           && session->user().workspaceId == u"1" && grantsTasks(capabilities, branchId);
                                   }).autoDispose();
        // Captures by value, because the transport is shared with the sheet's context and must not
        // refer to this coroutine's locals.
        const auto isCurrent = [view, handle, session, branchId](const AuthSessionPtr &s) {
            return view && handle && isSameNotificationSession(s, session) && authority(handle->container(), session, branchId);
        };
        // Dropping the cached capabilities makes the right above be worked out from a new read.
        const auto rejected = [view, handle] {
            if (view && handle)
                handle->container().invalidate(mobileCapabilitiesProvider);
        };
        const auto transport = std::make_shared<OwnedBranchTasks>(handle->container().read(apiClientProvider), branchId,
                                                                  std::move(right), isCurrent, rejected);
        const InternalTask task = co_await transport->detail(session, taskId);
        // The session or right may have changed while the task was loading; the sheet is then not
        // opened at all.
        if (!mounted() || !authority(handle->container(), session, branchId))
            co_return;
        const bool changed = co_await openInternalTaskDetail(view.data(), handle.data(), transport, session, task);
        // Only a saved change makes the notifications stale; merely looking at the task keeps
        // them.
        if (changed && mounted())
            handle->container().invalidate(notificationsProvider);
    } catch (...) {
        // The message is shown only to the session that asked. After a sign-out or a change of
        // account the failure stays silent.
        if (mounted() && isSameNotificationSession(handle->container().read(currentSessionProvider), session))
            if (rt::SnackBars *bars = rt::SnackBars::of(view.data()))
                bars->show(QStringLiteral("Chưa mở được công việc. Hãy thử lại."));
    }
}

} // namespace vudar::internal
