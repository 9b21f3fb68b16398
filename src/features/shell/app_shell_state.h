/*
 * Holds what the signed-in frame shows and decides when to fetch it again. The results of a build
 * are kept in members that plain getters hand to QML, and one changed() signal announces them
 * together. A realtime event first sets a dirty flag; a short timer then turns the flags into
 * invalidated providers, or into a stale mark for a list that is off screen. A slower timer and
 * the returns to the foreground and of the network go through refreshVisiblePage(), which clears
 * the mark of the list it reloads. Work that has to wait runs in static coroutines holding a
 * QPointer, because the state can be destroyed before they resume.
 */
#pragma once

#include "core/attendance/smart_attendance_controller.h"
#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/models/mobile_capabilities.h"
#include "core/network/realtime_event.h"
#include "core/notifications/push_target.h"
#include "core/platform/app_links.h"
#include "features/shell/shell_seams.h"
#include "runtime/app_lifecycle.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar {

// The signed-in frame: which screen each of the five destinations shows for this user, the bell
// and the account button that every screen carries, and keeping what is shown current (realtime
// events coalesced into one refresh, a 20-second recovery, returns to the foreground and of the
// network), and where pushes and links lead. QML only lays this out.
class AppShellState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool desktop READ desktop NOTIFY changed)
    Q_PROPERTY(int selectedPage READ selectedPage NOTIFY changed)
    // Once the window has presented the shell's first frame; the pages it does not show wait for it.
    Q_PROPERTY(bool firstFramePresented READ firstFramePresented NOTIFY firstFramePresentedChanged)
    Q_PROPERTY(int inboxSection READ inboxSection NOTIFY changed)
    Q_PROPERTY(bool menuExpanded READ menuExpanded NOTIFY changed)
    // The width the shell has; the rail follows it.
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(bool railIsExtended READ railIsExtended NOTIFY changed)
    Q_PROPERTY(bool railToggleIsEnabled READ railToggleIsEnabled NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString offlineText READ offlineText NOTIFY changed)
    Q_PROPERTY(int inboxContent READ inboxContent NOTIFY changed)
    Q_PROPERTY(int internalContent READ internalContent NOTIFY changed)
    Q_PROPERTY(bool attendanceBuilt READ attendanceBuilt NOTIFY changed)
    Q_PROPERTY(bool managementBuilt READ managementBuilt NOTIFY changed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    Q_PROPERTY(int newLeads READ newLeads NOTIFY changed)
    Q_PROPERTY(int bellCount READ bellCount NOTIFY changed)
    Q_PROPERTY(QString bellLabel READ bellLabel NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QVariantMap crmScope READ crmScopeMap NOTIFY changed)
    Q_PROPERTY(QString crmKey READ crmKey NOTIFY changed)
    Q_PROPERTY(QString sessionKey READ sessionKeyText NOTIFY changed)
    Q_PROPERTY(QVariant internalTarget READ internalTargetValue NOTIFY changed)
    Q_PROPERTY(bool notificationsOpen READ notificationsOpen NOTIFY changed)
    Q_PROPERTY(bool accountOpen READ accountOpen NOTIFY changed)
    Q_PROPERTY(QObject *smartAttendance READ smartAttendanceObject CONSTANT)
    // The bell as a view, made afresh for each page that shows it (the account page).
    Q_PROPERTY(QQmlComponent *bellComponent MEMBER m_bellComponent NOTIFY bellComponentChanged)

public:
    // The numbers are fixed because inboxSection() passes them to QML as a plain int. The vudar
    // section is the lead list: refreshing it reloads vudarProvider and clears m_leadsStale.
    enum class InboxSection { conversations = 0, vudar = 1 };
    Q_ENUM(InboxSection)
    // What the inbox destination shows.
    enum InboxContent { BranchCrm, Inbox, InboxLocked };
    Q_ENUM(InboxContent)
    // What the internal destination shows.
    enum InternalContent { InternalAdmin, BranchRoom, VerificationLoading, VerificationFailed, Nothing, CompanyRoom };
    Q_ENUM(InternalContent)

    static constexpr qreal kRailBreakpoint = 870;
    // The first dirty event starts this wait and later ones join it without restarting it, so a
    // steady stream cannot hold the refresh off. Events at 0, 100 and 250 ms are answered by one
    // flush at 300 ms; one at 310 ms starts a new wait that ends at 610 ms.
    static constexpr std::chrono::milliseconds kFlushDelay{300};
    // Counted from one firing to the next, since scheduleRecovery() arms the next wait before it
    // does the work of the current one.
    static constexpr std::chrono::milliseconds kRecoveryInterval{20000};

    explicit AppShellState(QObject *parent = nullptr);
    ~AppShellState() override;

    // Starts without QML (tests of the state alone).
    void start() { componentComplete(); }

    bool desktop() const { return m_edition == ShellEdition::desktop; }
    int selectedPage() const { return m_selectedPage; }
    int inboxSection() const { return int(m_inboxSection); }
    bool menuExpanded() const { return m_menuExpanded; }
    bool online() const { return m_online; }
    QString offlineText() const;
    int inboxContent() const { return m_inboxContent; }
    int internalContent() const { return m_internalContent; }
    bool attendanceBuilt() const { return m_attendanceBuilt; }
    bool managementBuilt() const { return m_managementBuilt; }
    int unreadCount() const { return m_unreadCount; }
    int newLeads() const { return m_newLeads; }
    int bellCount() const { return m_bellCount; }
    QString bellLabel() const;
    QString userName() const;
    QString avatarUrl() const;
    QVariantMap crmScopeMap() const;
    QString crmKey() const;
    QString sessionKeyText() const;
    QVariant internalTargetValue() const;
    bool notificationsOpen() const { return m_notificationsOpen; }
    bool accountOpen() const { return m_accountOpen; }
    // The state keeps ownership, so the pointer must not be kept longer than the state. It can be
    // null, which refreshVisiblePage() checks before use.
    SmartAttendanceController *smartAttendance() const { return m_smartAttendance.get(); }
    QObject *smartAttendanceObject() const { return m_smartAttendance.get(); }
    // True when the conversation list missed a realtime change because it was off screen or under
    // another route. refreshVisiblePage() clears it when it reloads that list.
    bool inboxStale() const { return m_inboxStale; }
    bool leadsStale() const { return m_leadsStale; }
    // Asks about the session of the last build; the private overload takes the session to ask
    // about.
    bool requiresBranchCrm() const { return requiresBranchCrm(m_session); }

    // The rail at this width: extended only by choice and from the breakpoint on; the toggle
    // works only from the breakpoint on.
    Q_INVOKABLE bool railExtended(qreal width) const { return m_menuExpanded && width >= kRailBreakpoint; }
    Q_INVOKABLE bool railToggleEnabled(qreal width) const { return width >= kRailBreakpoint; }
    Q_INVOKABLE void toggleMenu(qreal width);
    qreal availableWidth() const { return m_width; }
    // Writing an equal width must stay silent: changed() also notifies availableWidth itself, so a
    // binding that feeds the width back would otherwise set off another round each time.
    void setAvailableWidth(qreal width)
    {
        if (width != m_width) {
            m_width = width;
            emit changed();
        }
    }
    // The width is 0 until the layout reports one, so the rail starts narrow and its toggle
    // disabled even though m_menuExpanded starts as true. At 869 both are still off; at 870 the
    // toggle works and the rail follows the user's choice.
    bool railIsExtended() const { return railExtended(m_width); }
    bool railToggleIsEnabled() const { return railToggleEnabled(m_width); }

    Q_INVOKABLE void selectPage(int index);
    Q_INVOKABLE void selectInboxSection(int section);
    Q_INVOKABLE void refreshVisiblePage();
    // Ctrl+1 … Ctrl+5 and F5: only while the shell is the top route, no page, sheet or dialog over it.
    Q_INVOKABLE void shortcutSelectPage(int index);
    Q_INVOKABLE void shortcutRefresh();
    Q_INVOKABLE void openNotifications();
    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void retryInternalVerification();
    Q_INVOKABLE void checkDesktopUpdate();
    Q_INVOKABLE void internalTargetHandled(const QVariant &target);
    // Whether the conversation list or the lead list is on screen.
    Q_INVOKABLE bool conversationListVisible() const;
    // flushRealtimeRefresh() asks these together with routeIsVisible(), so a list lying under
    // another route counts as off screen there.
    Q_INVOKABLE bool leadListVisible() const;
    // The notification centre's four ways out; each closes the centre first.
    Q_INVOKABLE void notificationsOpenLead(const QString &leadId);
    Q_INVOKABLE void notificationsOpenAttendance();
    Q_INVOKABLE void notificationsOpenAttendanceDetail(const QVariant &target);
    Q_INVOKABLE void notificationsOpenInternal(const QVariant &target);

    // Routing and lifecycle (reached by the listeners; public for tests).
    void handlePushUri(const QUrl &uri);
    void handlePushTarget(const PushTarget &target);
    void didChangeAppLifecycleState(rt::AppLifecycleState state);
    void openLead(const QString &leadId);
    void openInternal(const InternalNotificationTarget &target);
    void openAttendanceDetail(const SmartAttendanceTarget &target);

    bool firstFramePresented() const { return m_firstFramePresented; }

signals:
    void firstFramePresentedChanged();
    // One emission makes QML read again each property tied to it, so set the members that belong
    // together first and emit afterwards; otherwise a binding can see a mix of old and new values.
    void changed();
    void bellComponentChanged();

private:
    // Two keys are equal only if both strings match. A value remembered under a key therefore
    // stops matching as soon as either the generation or the principal differs.
    struct SessionKey {
        QString generation;
        QString principal;
        bool operator==(const SessionKey &) const = default;
    };
    // The session is stored beside the target so that a target kept for later stays tied to the
    // sign-in it came with.
    struct PendingInternal {
        AuthSessionPtr session;
        InternalNotificationTarget target;
    };

    static std::optional<SessionKey> keyOf(const AuthSessionPtr &session);
    // Null when there is no container to work with; the methods that use it return early then. Ask
    // again after each co_await instead of keeping the pointer, as the container can go while a
    // coroutine waits.
    rt::ProviderContainer *graph() const;
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    void onSession(const AuthSessionPtr &session);
    bool requiresBranchCrm(const AuthSessionPtr &session) const;
    bool viewInboxDenied() const;
    bool isWorkspaceReader() const;
    int dashboardCount(const char *key) const;
    bool routeIsVisible() const;
    void removeFocus();
    void syncAttendanceVisibility();
    void refreshDashboardCounters();
    void reconnectRealtime();
    void retryPendingMessages();
    void refreshDirectorPresence();
    void queueRealtimeRefresh(const RealtimeEvent &event);
    void flushRealtimeRefresh();
    void recoverVisiblePage();
    void scheduleRecovery();
    void inboxChanged();
    // For the toasts: minimised, hidden, or shown behind the active window of another application.
    bool inBackground() const;
    void updateDesktopBranchBell(const NotificationFeed &feed);
    void networkValue(std::optional<bool> next);
    void directorCapabilities(const std::optional<MobileCapabilities> &previous,
                              const std::optional<MobileCapabilities> &next);
    bool mayUsePush(const AuthSessionPtr &session) const;
    std::optional<ShellPush> pushService() const;
    void showSnack(const QString &text);
    QJSValue callback(const char *method);
    void openBranchMessage(const AuthSessionPtr &session, const InternalNotificationTarget &target);
    QVariantMap pageProperties() const;

    // These coroutines are static and take their arguments by value on purpose. The copies live in
    // the coroutine frame, whereas a reference or a bare this could dangle after the first
    // suspension. Test self again after each co_await before touching a member.
    static QCoro::Task<> checkNotificationPermission(QPointer<AppShellState> self);
    static QCoro::Task<> retryPendingMessagesNow(QPointer<AppShellState> self);
    static QCoro::Task<> refreshDirectorPresenceNow(QPointer<AppShellState> self);
    static QCoro::Task<> routeTarget(QPointer<AppShellState> self, PushTarget target);
    static QCoro::Task<> openConversation(QPointer<AppShellState> self, AuthSessionPtr session, QString conversationId);
    static QCoro::Task<> openInternalAfterCapabilities(QPointer<AppShellState> self, AuthSessionPtr session,
                                                       InternalNotificationTarget target);
    void consumeInitialPushLink();
    static QCoro::Task<> pushNotifications(QPointer<AppShellState> self);
    static QCoro::Task<> pushAccount(QPointer<AppShellState> self);
    static QCoro::Task<> pushAttendanceDetail(QPointer<AppShellState> self, AuthSessionPtr session,
                                              SmartAttendanceTarget target);
    static QCoro::Task<> pushBranchMessage(QPointer<AppShellState> self, AuthSessionPtr session,
                                           InternalNotificationTarget target, QString key);
    static QCoro::Task<> openBranchTask(QPointer<AppShellState> self, AuthSessionPtr session,
                                        InternalNotificationTarget target);

    QPointer<QQmlComponent> m_bellComponent;
    rt::Subscription m_sessionSubscription;
    rt::Subscription m_lifecycleSubscription;
    rt::Subscription m_pushTargets;
    rt::Subscription m_appLinks;
    std::shared_ptr<AppLinks> m_linkSource;
    // May be empty; inboxChanged() tests it before calling, so callers need no check of their own.
    std::function<void()> m_desktopInboxChanged;
    // Both timers come from this clock, and neither is armed while it is null. A test can thus
    // drive the 300 ms and 20 s waits through the clock it supplies.
    std::shared_ptr<rt::Clock> m_clock;
    // Active while a flush is pending. queueRealtimeRefresh() checks that before arming, which
    // keeps it to one flush at a time.
    rt::ClockTimer m_flushTimer;
    // A single shot that is replaced on each firing rather than a repeating timer.
    rt::ClockTimer m_periodicTimer;
    std::unique_ptr<SmartAttendanceController> m_smartAttendance;

    ShellEdition m_edition = ShellEdition::desktop;
    // refreshVisiblePage() reads 0 as the dashboard, 1 as the inbox and 3 as attendance, so
    // reordering the destinations means changing that switch and the comparison with 3 in
    // recoverVisiblePage().
    int m_selectedPage = 0;
    // The user's choice, kept apart from the width. Narrowing the window below the breakpoint
    // hides the extended rail without clearing this, so widening it brings the rail back.
    bool m_menuExpanded = true;
    qreal m_width = 0;
    std::optional<BranchCrmScope> m_bellScopeSeen;
    // The highest numeric notification id met so far. While it is empty, the next feed only sets
    // the mark and announces nothing, so old items are not reported as new.
    std::optional<qint64> m_bellHighWater;
    InboxSection m_inboxSection = InboxSection::conversations;
    std::optional<SessionKey> m_directorSessionKey;
    std::optional<SessionKey> m_internalVerifiedKey;
    std::optional<PendingInternal> m_pendingInternal;
    QSet<QString> m_openBranchTasks;
    QSet<QString> m_openBranchMessages;
    // Set while a presence refresh is awaited, so that a recovery tick and a return to the
    // foreground cannot run two at once.
    bool m_presenceRefreshRunning = false;
    // Starts as resumed, so a first report of resumed is not taken for a return and does not
    // trigger the refreshes that follow one.
    rt::AppLifecycleState m_lifecycle = rt::AppLifecycleState::resumed;
    // Set by queueRealtimeRefresh() and cleared together at the end of a flush. They say that
    // something changed, not whether anyone can see it.
    bool m_inboxDirty = false, m_leadsDirty = false, m_dashboardDirty = false, m_notificationsDirty = false;
    // These outlive the flush: they record a change that a list off screen has not loaded, and
    // stay until that list is refreshed.
    bool m_inboxStale = false, m_leadsStale = false;
    bool m_notificationsOpen = false;
    bool m_attendanceBuilt = false;
    bool m_firstFramePresented = false;
    bool m_managementBuilt = false;
    bool m_accountOpen = false;

    // Values of the last build.
    AuthSessionPtr m_session;
    std::optional<MobileCapabilities> m_capabilities;
    std::optional<BranchCrmScope> m_crmScope;
    std::optional<bool> m_lastOnline;
    bool m_online = true;
    int m_inboxContent = Inbox;
    int m_internalContent = CompanyRoom;
    int m_unreadCount = 0;
    int m_newLeads = 0;
    int m_bellCount = 0;
    std::optional<boost::json::object> m_dashboard;
};

} // namespace vudar
