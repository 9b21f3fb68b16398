// Keeping the shell's pages current: realtime events, the periodic recovery, returns to the
// foreground and of the network, the outbox resend and the desktop bell.

#include "features/shell/app_shell_state.h"

#include "core/account/account_presence.h"
#include "core/attendance/attendance_providers.h"
#include "core/branch_crm/branch_crm_dashboard.h"
#include "core/notifications/branch_crm_bell.h"
#include "core/management/support_detail_refresh.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/feed_providers.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/repositories/repository_providers.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

namespace vudar {

// A provider that throws when read counts the same as a missing container: the caller gets nothing
// and skips its push work.
std::optional<ShellPush> AppShellState::pushService() const
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return std::nullopt;
    try {
        return g->read(shellPushProvider);
    } catch (...) {
        return std::nullopt;
    }
}

// Without a navigator, nothing can cover the shell, so it counts as visible. A shell that belongs
// to no route of its own is compared with the home route.
bool AppShellState::routeIsVisible() const
{
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        return true;
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    return navigator->isCurrent(route.value_or(rt::kHomeRoute));
}

void AppShellState::showSnack(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

// Reloads what the selected page depends on by invalidating its providers. Pages 2 and 4 fall
// through to the default and reload nothing here.
void AppShellState::refreshVisiblePage()
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return;
    switch (m_selectedPage) {
    case 0:
        refreshDashboardCounters();
        break;
    case 1:
        // Users of the branch CRM get their counters refreshed on this page instead of either
        // list, and the stale marks are left alone.
        if (requiresBranchCrm(m_session)) {
            refreshDashboardCounters();
        } else if (m_inboxSection == InboxSection::conversations) {
            // The reload covers whatever the list missed, so the mark goes with it. Left set, it
            // would make recoverVisiblePage() reload the list on each tick despite a live
            // connection.
            m_inboxStale = false;
            g->invalidate(conversationsProvider);
        } else {
            m_leadsStale = false;
            g->invalidate(vudarProvider);
        }
        break;
    case 3:
        g->invalidate(attendanceProvider);
        if (m_smartAttendance)
            m_smartAttendance->refresh();
        break;
    default:
        break;
    }
}

void AppShellState::refreshDashboardCounters()
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return;
    // Only a branch director's counters come from the branch dashboard; with no session the
    // general one is used.
    if (m_session && m_session->user().isBranchDirector())
        g->invalidate(branchCrmDashboardProvider);
    else
        g->invalidate(dashboardProvider);
}

void AppShellState::reconnectRealtime()
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return;
    // No scope means there is nothing to subscribe to, so the client is not even read.
    const std::optional<RealtimeScope> scope = g->read(realtimeScopeProvider);
    if (!scope)
        return;
    if (const std::shared_ptr<RealtimeClient> client = g->read(realtimeClientProvider))
        client->connect(*scope);
}

void AppShellState::retryPendingMessages()
{
    retryPendingMessagesNow(QPointer(this));
}

// Sends the queued messages again. A failure ends quietly, because the recovery tick and the
// returns of the foreground and the network call this again.
QCoro::Task<> AppShellState::retryPendingMessagesNow(QPointer<AppShellState> self)
{
    if (!self || !self->graph() || self->requiresBranchCrm(self->m_session))
        co_return;
    int sent = 0;
    try {
        const InboxRepository repository = self->graph()->read(inboxRepositoryProvider);
        sent = co_await repository.retryOutbox();
    } catch (...) {
        co_return;
    }
    // The state or its container may have gone during the wait, so both are tested again. With
    // nothing sent, the list is not reloaded and no message appears.
    if (!self || !self->graph() || sent < 1)
        co_return;
    self->graph()->invalidate(conversationsProvider);
    self->showSnack(QStringLiteral("Đã gửi lại ") + QString::number(sent) + QStringLiteral(" tin trong hàng đợi."));
}

void AppShellState::refreshDirectorPresence()
{
    refreshDirectorPresenceNow(QPointer(this));
}

QCoro::Task<> AppShellState::refreshDirectorPresenceNow(QPointer<AppShellState> self)
{
    if (!self || !self->graph() || self->m_presenceRefreshRunning || !self->m_session
        || !self->m_session->user().isBranchDirector() || !self->graph()->read(branchCrmScopeProvider))
        co_return;
    // Set before the first suspension, so a second call made during the wait returns at the check
    // above. It is cleared after success and failure alike; otherwise one failed refresh would
    // block all later ones.
    self->m_presenceRefreshRunning = true;
    try {
        auto presence = self->graph()->refresh(accountPresenceProvider);
        co_await std::move(presence);
    } catch (...) {
    }
    if (self)
        self->m_presenceRefreshRunning = false;
}

bool AppShellState::inBackground() const
{
    // A resumed application still counts as background while its window is not the active one.
    return m_lifecycle != rt::AppLifecycleState::resumed || !rt::AppLifecycle::instance().windowActive();
}

void AppShellState::inboxChanged()
{
    if (m_desktopInboxChanged && graph())
        m_desktopInboxChanged();
}

void AppShellState::queueRealtimeRefresh(const RealtimeEvent &event)
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return;
    // The toast is raised at once, not with the delayed flush, and only for a message event that
    // names a conversation.
    if (inBackground() && !event.conversationId().isEmpty() && event.affectsMessages())
        inboxChanged();
    const QString type = event.type().trimmed().toLower();
    // Matched by substring after trimming and lowering, so a type such as " Membership.Changed "
    // counts. Rights are reloaded at once, as they decide what the pages may show; attendance
    // follows only if its page has been built.
    if (type.contains(QStringLiteral("permission")) || type.contains(QStringLiteral("membership"))) {
        g->invalidate(mobileCapabilitiesProvider);
        if (m_attendanceBuilt)
            g->invalidate(attendanceProvider);
    }
    // A ready event counts as an inbox change even if affectsInbox() says no.
    if (event.affectsInbox() || event.normalizedType() == QStringLiteral("ready"))
        m_inboxDirty = true;
    if (event.affectsVudar())
        m_leadsDirty = true;
    if (event.affectsDashboard())
        m_dashboardDirty = true;
    if (event.affectsNotifications())
        m_notificationsDirty = true;
    const bool dirty = m_inboxDirty || m_leadsDirty || m_dashboardDirty || m_notificationsDirty;
    if (dirty && !m_flushTimer.isActive() && m_clock)
        m_flushTimer = m_clock->singleShot(kFlushDelay, [this] { flushRealtimeRefresh(); });
}

void AppShellState::flushRealtimeRefresh()
{
    // Releases the timer that fired, so the next event finds it inactive and can arm a new wait.
    m_flushTimer = {};
    rt::ProviderContainer *g = graph();
    if (!g)
        return;
    const bool visible = routeIsVisible();
    // The two lists are treated differently. On screen, the lead list is reloaded, while the
    // conversation list gets neither a reload nor a mark from this flush. Off screen, both are
    // only marked.
    if (m_inboxDirty && !(conversationListVisible() && visible))
        m_inboxStale = true;
    if (m_leadsDirty) {
        if (leadListVisible() && visible)
            g->invalidate(vudarProvider);
        else
            m_leadsStale = true;
    }
    // Counters and bell feeds are refreshed whichever page is selected, unlike the lists.
    if (m_dashboardDirty)
        refreshDashboardCounters();
    if (m_notificationsDirty) {
        g->invalidate(notificationsProvider);
        g->invalidate(branchCrmBellFeedProvider);
        g->invalidate(smartAttendanceFeedProvider);
    }
    m_inboxDirty = m_leadsDirty = m_dashboardDirty = m_notificationsDirty = false;
}

void AppShellState::scheduleRecovery()
{
    if (!m_clock)
        return;
    m_periodicTimer = m_clock->singleShot(kRecoveryInterval, [this] {
        // Armed before the work, so an early return or an exception in the recovery does not end
        // the cycle.
        scheduleRecovery();
        recoverVisiblePage();
    });
}

// Does less the less the user can see. With the shell on top it refreshes the bell, the page and
// the outbox; under another route the page and outbox are left out; when not resumed, only the
// desktop bell is refreshed.
void AppShellState::recoverVisiblePage()
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return;
    if (m_lifecycle == rt::AppLifecycleState::resumed) {
        refreshDirectorPresence();
        g->read(supportDetailRefreshProvider.notifier())->tick();
        if (!routeIsVisible()) {
            // Behind other windows the bell still looks for new items, as it does when hidden.
            if (desktop() && inBackground() && g->read(branchCrmBellScopeProvider))
                g->invalidate(branchCrmBellFeedProvider);
            return;
        }
        if (g->read(branchCrmBellScopeProvider))
            g->invalidate(branchCrmBellFeedProvider);
        // A live connection already brings inbox changes, so the tick spares the desktop
        // conversation list a reload. With m_inboxStale set, a change was missed, liveInbox stays
        // false and the list is reloaded.
        bool liveInbox = false;
        if (desktop() && conversationListVisible() && !m_inboxStale) {
            const std::shared_ptr<RealtimeClient> client = g->read(realtimeClientProvider);
            liveInbox = client && client->hasLiveInboxConnection();
        }
        // Attendance, page 3, is left out of the periodic reload; it is still refreshed on a
        // return to the foreground or of the network.
        if (m_selectedPage != 3 && !liveInbox)
            refreshVisiblePage();
        retryPendingMessages();
        return;
    }
    if (desktop() && g->read(branchCrmBellScopeProvider))
        g->invalidate(branchCrmBellFeedProvider);
}

void AppShellState::didChangeAppLifecycleState(rt::AppLifecycleState state)
{
    // Must be worked out before m_lifecycle is overwritten. Hidden to resumed is a return, while
    // resumed to resumed is not and refreshes nothing.
    const bool returned = state == rt::AppLifecycleState::resumed && m_lifecycle != rt::AppLifecycleState::resumed;
    m_lifecycle = state;
    syncAttendanceVisibility();
    rt::ProviderContainer *g = graph();
    if (!returned || !g)
        return;
    g->invalidate(mobileCapabilitiesProvider);
    refreshDirectorPresence();
    checkNotificationPermission(QPointer(this));
    retryPendingMessages();
    reconnectRealtime();
    refreshVisiblePage();
}

void AppShellState::networkValue(std::optional<bool> next)
{
    rt::ProviderContainer *g = graph();
    // Only a definite true goes on; an unknown state is treated like offline.
    if (!g || next != std::optional<bool>(true))
        return;
    g->invalidate(mobileCapabilitiesProvider);
    refreshVisiblePage();
    reconnectRealtime();
    retryPendingMessages();
    if (m_session && mayUsePush(m_session))
        if (const std::optional<ShellPush> push = pushService(); push && push->refreshRegistration)
            push->refreshRegistration();
}

void AppShellState::directorCapabilities(const std::optional<MobileCapabilities> &previous,
                                         const std::optional<MobileCapabilities> &next)
{
    if (!next)
        return;
    // A missing previous value counts as not allowed, so the first capabilities can trigger the
    // check. For the task branch, going from none to 7 or from 4 to 7 counts as new; going from 7
    // to none does not.
    const bool attendanceNew = next->branchAttendancePushAllowed() && !(previous && previous->branchAttendancePushAllowed());
    const std::optional<qint64> branch = next->directorTaskPushBranch();
    const bool taskBranchNew = branch && (!previous || previous->directorTaskPushBranch() != branch);
    // Nothing is asked outside the foreground, and nothing is lost by that:
    // didChangeAppLifecycleState() runs the same check on return.
    if ((attendanceNew || taskBranchNew) && m_lifecycle == rt::AppLifecycleState::resumed)
        checkNotificationPermission(QPointer(this));
}

// Finds new items by comparing ids with the highest one seen before. If the first feed holds 12
// and 15, the mark becomes 15 in silence; a later feed with an unread 16 raises it to 16 and
// counts as an arrival. Ids that are not numbers are skipped.
void AppShellState::updateDesktopBranchBell(const NotificationFeed &feed)
{
    const std::optional<qint64> previous = m_bellHighWater;
    qint64 maximum = previous.value_or(0);
    bool arrived = false;
    for (const AppNotification &notification : feed.items) {
        bool ok = false;
        const qint64 id = notification.id.toLongLong(&ok);
        if (!ok)
            continue;
        maximum = std::max(maximum, id);
        // Compared with the old mark, not the running maximum, so the order of the feed does not
        // matter. An item already read raises the mark without counting as an arrival.
        if (previous && id > *previous && !notification.readAt)
            arrived = true;
    }
    // Stored in the foreground too, so an item that came while the user was looking is not
    // announced later. An empty first feed stores 0, after which any unread item with a positive
    // id counts as new.
    m_bellHighWater = maximum;
    if (arrived && inBackground())
        inboxChanged();
}

} // namespace vudar
