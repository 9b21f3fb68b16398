/*
 * Holds the state behind the app's main shell: which page and inbox section are selected, what
 * each may show to the current session, and the badge counts. starting() and started() connect it
 * to the session, the lifecycle, links and pushes; after that rebuild() derives nearly all
 * displayed values from the watched providers and ends with changed(). Page and section changes
 * call rebuildNow(), because some of those values depend on the selected page. Sessions are
 * compared by a key of generation and principal, so that rights learned for one session are not
 * applied to another.
 */
#include "features/shell/app_shell_state.h"

#include "core/attendance/attendance_providers.h"
#include "core/attendance/attendance_request.h"
#include "core/branch_crm/branch_crm_dashboard.h"
#include "core/internal/branch_internal_services.h"
#include "core/models/json_readers.h"
#include "core/models/notification_session.h"
#include "core/notifications/branch_crm_bell.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/display_clock.h"
#include "core/providers/feed_providers.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "features/shell/shell_targets.h"
#include "runtime/after_next_frame.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace vudar {

namespace {

int asCount(qint64 value)
{
    // Clamped as 64 bits before narrowing, so the cast cannot overflow: -3 becomes 0 and 2,500,000
    // becomes 1,000,000.
    return int(std::clamp<qint64>(value, 0, 1'000'000));
}

} // namespace

AppShellState::AppShellState(QObject *parent) : ScreenState(parent) {}

AppShellState::~AppShellState()
{
    // The controller's request callback and the watcher's listeners capture this, so both are shut
    // down here while the members they use still exist. The controller is missing if starting()
    // never ran.
    if (m_smartAttendance)
        m_smartAttendance->dispose();
    watcher().reset();
}

rt::ProviderContainer *AppShellState::graph() const
{
    // Null once there is no container. Callbacks that can run late must ask here each time instead
    // of keeping a reference.
    return container() ? &container()->container() : nullptr;
}

std::optional<AppShellState::SessionKey> AppShellState::keyOf(const AuthSessionPtr &session)
{
    if (!session)
        return std::nullopt;
    // Reading the key can throw; such a session is treated as having no key and so matches no
    // remembered one.
    try {
        return SessionKey{session->credentialGeneration(), session->principalNamespace()};
    } catch (...) {
        return std::nullopt;
    }
}

// The shell stops with its handle: views may outlive the container.
void AppShellState::containerGone()
{
    m_sessionSubscription = {};
    m_pushTargets = {};
    m_appLinks = {};
    m_flushTimer.cancel();
    m_periodicTimer.cancel();
}

void AppShellState::starting(rt::ProviderContainer &c)
{
    m_edition = c.read(shellEditionProvider);
    m_clock = c.read(displayClockSourceProvider);
    // The present state is stored before listening, since the subscription serves later changes
    // and syncAttendanceVisibility() below needs a value now.
    m_lifecycle = rt::AppLifecycle::instance().state();
    m_lifecycleSubscription = rt::AppLifecycle::instance().listen(
        [this](rt::AppLifecycleState state) { didChangeAppLifecycleState(state); });

    // Must exist before the session subscription: fireImmediately calls onSession() during
    // listen(), and without a controller the first session's owner would be skipped.
    m_smartAttendance = std::make_unique<SmartAttendanceController>(
        [this](AuthSessionPtr session, QString path) -> QCoro::Task<boost::json::object> {
            rt::ProviderContainer *g = graph();
            if (!g)
                throw rt::StateError(QStringLiteral("shell gone"));
            // Client and configuration are read for each request, so a request uses the ones
            // current at that time.
            return attendanceRequest(g->read(apiClientProvider), g->read(appConfigProvider), std::move(path),
                                     std::move(session));
        });

    m_sessionSubscription = c.listen(
        currentSessionProvider, [this](const auto &, const AuthSessionPtr &session) { onSession(session); },
        {.fireImmediately = true});
    syncAttendanceVisibility();
}

void AppShellState::started()
{
    rt::ProviderContainer &c = container()->container();
    // Links, pushes, the first frame and the periodic recovery.
    m_desktopInboxChanged = c.read(desktopInboxChangedProvider);
    m_linkSource = c.read(appLinksProvider);
    if (m_linkSource) {
        m_appLinks = m_linkSource->listen([this](const QUrl &uri) { handlePushUri(uri); });
        // After start-up, as a link that the platform reports later would come.
        QMetaObject::invokeMethod(this, &AppShellState::consumeInitialPushLink, Qt::QueuedConnection);
    }
    // There may be no push service, or one without a target listener; the shell then runs without
    // push targets.
    if (const std::optional<ShellPush> push = pushService(); push && push->listenTargets)
        m_pushTargets = push->listenTargets([this](const PushTarget &target) { handlePushTarget(target); });
    // The permission check waits until the shell has been shown, and is left out if the app is not
    // in the foreground at that moment.
    rt::afterShown(qobject_cast<QQuickItem *>(parent()), this, [this] {
        m_firstFramePresented = true;
        emit firstFramePresentedChanged();
        if (m_lifecycle == rt::AppLifecycleState::resumed)
            checkNotificationPermission(QPointer(this));
    });
    scheduleRecovery();
}

void AppShellState::onSession(const AuthSessionPtr &session)
{
    // The key is remembered so that requiresBranchCrm() still holds if the same session later
    // arrives without the director role. It is not cleared on sign-out; the comparison with the
    // current key keeps it from applying to other sessions.
    if (session && session->user().isBranchDirector())
        if (auto key = keyOf(session))
            m_directorSessionKey = key;
    const bool owner = session && session->backendProfile() == BackendProfile::company
        && !session->user().isBranchDirector();
    if (m_smartAttendance)
        m_smartAttendance->setOwner(owner ? session : nullptr);
}

bool AppShellState::requiresBranchCrm(const AuthSessionPtr &session) const
{
    if (!session)
        return false;
    if (session->user().isBranchDirector())
        return true;
    // The first test is needed because two empty optionals compare equal: without it, a session
    // with no key would match a director key that was never set.
    return m_directorSessionKey && keyOf(session) == m_directorSessionKey;
}

bool AppShellState::viewInboxDenied() const
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return false;
    const rt::AsyncValue<MobileCapabilities> state = g->read(mobileCapabilitiesProvider);
    const MobileCapabilities *value = state.valueOrNull();
    // Only an explicit false denies. Capabilities that are not loaded, or that do not mention the
    // inbox, leave it open.
    return value && value->viewInbox == std::optional<bool>(false);
}

bool AppShellState::isWorkspaceReader() const
{
    return m_capabilities && m_capabilities->viewWorkspace;
}

// Uses m_dashboard and m_capabilities, so rebuild() must set both before calling it. Figures that
// cover the whole workspace count as 0 for a user who may not view the workspace.
int AppShellState::dashboardCount(const char *key) const
{
    if (!m_dashboard)
        return 0;
    const boost::json::value *scope = m_dashboard->if_contains("scope");
    if (scope && scope->is_string() && scope->get_string() == "workspace" && !isWorkspaceReader())
        return 0;
    return asCount(apiInt(m_dashboard->if_contains(key)));
}

void AppShellState::rebuild(rt::ProviderWatcher &w)
{
    const rt::AsyncValue<bool> connectivity = w.watch(connectivityProvider);
    const bool *onlineValue = connectivity.valueOrNull();
    // Unknown connectivity counts as online, so the offline text does not appear before the first
    // result.
    m_online = onlineValue ? *onlineValue : true;
    m_session = w.watch(currentSessionProvider);
    const bool director = m_session && m_session->user().isBranchDirector();
    m_capabilities = w.watch(settledCapabilitiesProvider);
    const bool internalAdmin = w.watch(branchInternalAdminAllowedProvider);
    const std::optional<QString> activePrincipal = w.watch(activePrincipalProvider);
    const rt::AsyncValue<MobileCapabilities> capabilityState = w.watch(mobileCapabilitiesProvider);
    const std::optional<SessionKey> sessionKey = keyOf(m_session);
    const bool companyWorkspace = m_session && m_session->backendProfile() == BackendProfile::company
        && m_session->user().workspaceId == QStringLiteral("1");
    std::optional<MobileCapabilities> principalCapabilities;
    // The capabilities are used only when the active principal is the session's own. During a
    // change of account the two can differ, and the old account's rights must not open the new
    // one's room.
    if (companyWorkspace && sessionKey && activePrincipal == sessionKey->principal)
        principalCapabilities = m_capabilities;
    // Once a session has shown a right to the branch room, its key is kept. The room then stays
    // open for that session while capabilities are reloading or missing, and a new generation or
    // principal has to qualify again.
    if (principalCapabilities
        && (principalCapabilities->branchInternalBranchId || principalCapabilities->branchInternalRequired
            || principalCapabilities->branchInternalAdminSelect || internalAdmin)
        && sessionKey)
        m_internalVerifiedKey = sessionKey;
    const bool roomEnabled = director || (companyWorkspace && sessionKey && m_internalVerifiedKey == sessionKey);
    const bool verificationPending = companyWorkspace && !principalCapabilities;
    m_crmScope = director ? w.watch(branchCrmScopeProvider) : std::nullopt;
    const bool branchCrm = requiresBranchCrm(m_session);
    const bool inboxAllowed = !branchCrm && !viewInboxDenied();

    // A director without a scope gets InboxLocked, not the general inbox, because
    // requiresBranchCrm() makes inboxAllowed false.
    m_inboxContent = m_crmScope ? BranchCrm : (inboxAllowed ? Inbox : InboxLocked);
    // The order is the precedence: admin, then a verified room, then the wait for verification.
    // CompanyRoom comes last, so it is not shown while it is still open whether the session
    // belongs in a branch room.
    if (internalAdmin)
        m_internalContent = InternalAdmin;
    else if (roomEnabled)
        m_internalContent = BranchRoom;
    else if (verificationPending)
        m_internalContent = m_selectedPage != 2 ? Nothing
            : (capabilityState.isLoading() ? VerificationLoading : VerificationFailed);
    else
        m_internalContent = CompanyRoom;

    // Emptied on each build so that no figures of an earlier session remain. For a director it
    // stays empty, and dashboardCount() gives 0.
    m_dashboard.reset();
    if (!director) {
        const rt::AsyncValue<DashboardFigures> figures = w.watch(dashboardProvider(14));
        if (const DashboardFigures *value = figures.valueOrNull()) {
            // The figures are either a live object or an offline copy; both end up as the same
            // kind of JSON object.
            if (const auto *live = std::get_if<boost::json::object>(value))
                m_dashboard = *live;
            else
                m_dashboard = std::get<OfflineDataMap>(*value).object();
        }
    }
    m_unreadCount = dashboardCount("unread");
    if (director) {
        m_newLeads = 0;
        // The branch dashboard is watched only while a director is on page 1 with a scope and the
        // capability for it; otherwise the lead count is 0.
        if (m_selectedPage == 1 && m_crmScope && m_capabilities && m_capabilities->branchCrmDashboard) {
            const rt::AsyncValue<boost::json::object> crm = w.watch(branchCrmDashboardProvider({14, *m_crmScope}));
            if (const boost::json::object *map = crm.valueOrNull())
                m_newLeads = asCount(apiInt(map->if_contains("new_vudar")));
        }
    } else {
        m_newLeads = dashboardCount("new_vudar");
    }

    // The bell: the general feed (its last value also while it reloads or failed), or the branch
    // bell for a director; plus the attendance events.
    qint64 main = 0;
    if (!director) {
        const rt::AsyncValue<NotificationFeed> feed = w.watch(notificationsProvider);
        if (const NotificationFeed *value = feed.valueOrNull())
            main = value->unreadCount;
    } else {
        const rt::AsyncValue<std::optional<NotificationFeed>> bell = w.watch(branchCrmBellFeedProvider);
        // Unlike the general feed, this one counts as 0 while it is loading.
        if (bell.hasData() && !bell.isLoading() && bell.value())
            main = bell.value()->unreadCount;
    }
    qint64 attendance = 0;
    const rt::AsyncValue<NotificationFeed> attendanceFeed = w.watch(smartAttendanceFeedProvider);
    if (attendanceFeed.hasData() && !attendanceFeed.isLoading())
        attendance = attendanceFeed.value().unreadCount;
    // Added as 64-bit values and clamped afterwards. With 5 in the main feed and 2 attendance
    // events the bell shows 7, and 5 while the attendance feed is loading.
    m_bellCount = asCount(main + attendance);

    // Listeners of this build.
    w.listen(connectivityProvider, [this](const auto &previous, const rt::AsyncValue<bool> &next) {
        const bool *now = next.valueOrNull();
        const bool *before = previous ? previous->valueOrNull() : nullptr;
        // Acts only on the step to online. Unknown or false followed by true passes; true followed
        // by true does not, so a repeated report triggers nothing.
        if (now && *now && !(before && *before))
            networkValue(true);
    });
    if (director)
        w.listen(verifiedCapabilitiesProvider,
                 [this](const auto &previous, const std::optional<MobileCapabilities> &next) {
                     directorCapabilities(previous ? *previous : std::nullopt, next);
                 });
    w.listen(realtimeEventsProvider, [this](const auto &, const rt::AsyncValue<RealtimeEvent> &next) {
        if (next.hasData() && !next.isLoading())
            queueRealtimeRefresh(next.value());
    });
    if (desktop()) {
        const std::optional<BranchCrmScope> bellScope = w.watch(branchCrmBellScopeProvider);
        // The high-water mark belongs to one scope. It is dropped when the scope changes, so that
        // one branch's feed is not measured against another's.
        if (bellScope != m_bellScopeSeen) {
            m_bellScopeSeen = bellScope;
            m_bellHighWater.reset();
        }
        if (bellScope) {
            w.listen(branchCrmBellFeedProvider,
                     [this, bellScope](const auto &, const rt::AsyncValue<std::optional<NotificationFeed>> &next) {
                         rt::ProviderContainer *g = graph();
                         if (!g || next.isLoading() || !next.hasData() || !next.value())
                             return;
                         // The scope is compared again when the feed arrives, because it may have
                         // changed since this build; a feed for the old scope is dropped.
                         if (g->read(branchCrmBellScopeProvider) == bellScope)
                             updateDesktopBranchBell(*next.value());
                     });
            const rt::AsyncValue<std::optional<NotificationFeed>> current = w.read(branchCrmBellFeedProvider);
            // A feed that had already loaded brings no change to the listener above, so it is
            // handed over here, but only while no mark is set.
            if (!m_bellHighWater && !current.isLoading() && current.hasData() && current.value())
                updateDesktopBranchBell(*current.value());
        }
    }
    // Emitted last, so that readers find all the values of this build together.
    emit changed();
}

QString AppShellState::offlineText() const
{
    switch (m_selectedPage) {
    case 2:
        return QStringLiteral("Đang ngoại tuyến • Bản nháp vẫn được giữ khi mở phòng");
    case 4:
        return QStringLiteral("Đang ngoại tuyến • Kết nối mạng để tải dữ liệu quản lý");
    default:
        return QStringLiteral("Đang ngoại tuyến • Tin chưa gửi sẽ tự thử lại");
    }
}

QString AppShellState::bellLabel() const
{
    if (m_bellCount > 0)
        return QStringLiteral("Thông báo, ") + QString::number(m_bellCount) + QStringLiteral(" chưa đọc");
    return QStringLiteral("Thông báo");
}

QString AppShellState::userName() const
{
    return m_session ? m_session->user().name : QStringLiteral("Tài khoản");
}

QString AppShellState::avatarUrl() const
{
    return m_session ? m_session->user().avatarUrl.value_or(QString()) : QString();
}

QVariantMap AppShellState::crmScopeMap() const
{
    if (!m_crmScope)
        return {};
    return {{QStringLiteral("branchId"), m_crmScope->branchId},
            {QStringLiteral("generation"), m_crmScope->generation},
            {QStringLiteral("principal"), m_crmScope->principal}};
}

QString AppShellState::crmKey() const
{
    if (!m_crmScope)
        return {};
    return QStringLiteral("%1|%2|%3|%4")
        .arg(m_crmScope->branchId)
        .arg(m_crmScope->generation, m_crmScope->principal)
        .arg(int(m_inboxSection));
}

QString AppShellState::sessionKeyText() const
{
    const auto key = keyOf(m_session);
    return key ? key->principal + u'|' + key->generation : QString();
}

QVariant AppShellState::internalTargetValue() const
{
    // A target is handed out only to the notification session it was stored with; after a change
    // of account it yields an empty value.
    if (!m_pendingInternal || !isSameNotificationSession(m_pendingInternal->session, m_session))
        return {};
    return toVariant(m_pendingInternal->target);
}

void AppShellState::toggleMenu(qreal width)
{
    if (!railToggleEnabled(width))
        return;
    // Flips what the rail shows at this width, not the stored flag.
    m_menuExpanded = !railExtended(width);
    emit changed();
}

void AppShellState::removeFocus()
{
    if (auto *item = qobject_cast<QQuickItem *>(parent()))
        if (QQuickWindow *window = item->window())
            if (QQuickItem *focused = window->activeFocusItem())
                if (focused != item && item->isAncestorOf(focused))
                    item->forceActiveFocus();
}

void AppShellState::syncAttendanceVisibility()
{
    // Attendance counts as foreground only with the app resumed and page 3 selected, so this must
    // be called after either of them changes.
    if (m_smartAttendance)
        m_smartAttendance->setForeground(m_lifecycle == rt::AppLifecycleState::resumed && m_selectedPage == 3);
}

void AppShellState::shortcutSelectPage(int index)
{
    if (desktop() && routeIsVisible())
        selectPage(index);
}

void AppShellState::shortcutRefresh()
{
    if (desktop() && routeIsVisible())
        refreshVisiblePage();
}

void AppShellState::selectPage(int index)
{
    if (index < 0 || index > 4)
        return;
    // Choosing the current page again means refresh.
    if (index == m_selectedPage) {
        refreshVisiblePage();
        return;
    }
    // Read before the flag is set below: the first visit to page 3 builds it and needs no refresh,
    // while a later return does refresh it.
    const bool attendanceWasBuilt = index == 3 && m_attendanceBuilt;
    removeFocus();
    m_selectedPage = index;
    if (index == 3)
        m_attendanceBuilt = true;
    if (index == 4)
        m_managementBuilt = true;
    syncAttendanceVisibility();
    rebuildNow();
    emit changed();
    const bool conversations = m_inboxSection == InboxSection::conversations;
    // Page 1 is refreshed only if the section now visible was marked stale; the other section's
    // mark waits until that section is opened.
    if ((index == 1 && conversations && m_inboxStale) || (index == 1 && !conversations && m_leadsStale)
        || attendanceWasBuilt)
        refreshVisiblePage();
}

void AppShellState::selectInboxSection(int section)
{
    // Any number other than 1 selects the conversations.
    const InboxSection next = section == 1 ? InboxSection::vudar : InboxSection::conversations;
    // Does nothing if the section is already on screen, unlike selectPage(), which refreshes.
    // Coming from another page, the same section still counts as a change.
    if (m_selectedPage == 1 && m_inboxSection == next)
        return;
    removeFocus();
    m_selectedPage = 1;
    m_inboxSection = next;
    syncAttendanceVisibility();
    rebuildNow();
    emit changed();
    if ((next == InboxSection::conversations && m_inboxStale) || (next == InboxSection::vudar && m_leadsStale))
        refreshVisiblePage();
}

bool AppShellState::conversationListVisible() const
{
    return m_selectedPage == 1 && m_inboxSection == InboxSection::conversations;
}

bool AppShellState::leadListVisible() const
{
    return m_selectedPage == 1 && m_inboxSection == InboxSection::vudar;
}

void AppShellState::retryInternalVerification()
{
    if (rt::ProviderContainer *g = graph())
        g->invalidate(mobileCapabilitiesProvider);
}

void AppShellState::checkDesktopUpdate()
{
    if (rt::ProviderContainer *g = graph())
        if (const auto check = g->read(desktopUpdateCheckProvider))
            check(this);
}

void AppShellState::internalTargetHandled(const QVariant &target)
{
    const std::optional<InternalNotificationTarget> handled = internalTargetFrom(target);
    // Cleared only if the handled target is still the pending one; a different target that arrived
    // in the meantime stays pending.
    if (m_pendingInternal && handled && m_pendingInternal->target == *handled) {
        m_pendingInternal.reset();
        emit changed();
    }
}

} // namespace vudar
