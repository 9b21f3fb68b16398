// Where the shell leads: the pages above it (notification centre, account, chat, attendance
// detail, branch message and task), pushes and app links, and the notification permission prompt.

#include "features/shell/app_shell_state.h"

#include "core/account/account_presence.h"
#include "core/attendance/attendance_providers.h"
#include "core/internal/branch_internal_services.h"
#include "core/notifications/branch_crm_bell.h"
#include "core/models/notification_session.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/feed_providers.h"
#include "core/providers/lead_navigation.h"
#include "core/repositories/repository_providers.h"
#include "features/internal/tasks/branch_task_notification.h"
#include "features/shell/shell_targets.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace vudar {

namespace {

const QString notificationsPage = QStringLiteral("qrc:/qt/qml/Vudar/Notifications/NotificationsScreen.qml");
const QString accountPage = QStringLiteral("qrc:/qt/qml/Vudar/Account/AccountScreen.qml");
const QString chatPage = QStringLiteral("qrc:/qt/qml/Vudar/Chat/ChatScreen.qml");
const QString attendanceDetailPage = QStringLiteral("qrc:/qt/qml/Vudar/Attendance/SmartAttendanceDetail.qml");
const QString branchMessagePage = QStringLiteral("qrc:/qt/qml/Vudar/Internal/BranchInternalMessageDetail.qml");

// Builds the key by which openBranchMessage and openBranchTask notice that a target is already
// open. The login is part of it, so the same id under another principal or credential generation
// counts as a different target. Branch 7 and id m1 give a key that ends in "|7|m1".
QString openKey(const AuthSessionPtr &session, qint64 branchId, const QString &id)
{
    return session->principalNamespace() + u'|' + session->credentialGeneration() + u'|' + QString::number(branchId)
        + u'|' + id;
}

} // namespace

// The pages pushed below start from this map and add their own entries to it.
QVariantMap AppShellState::pageProperties() const
{
    return {{QStringLiteral("container"), QVariant::fromValue(container())}};
}

// Wraps a method of the shell as a JavaScript function of one argument, which a page can hold as a
// property. For "notificationsOpenLead" the returned function, called with an id, runs
// s["notificationsOpenLead"](id), so the name has to be one that QML can invoke on the shell.
// Without a QML engine the result is an undefined value.
QJSValue AppShellState::callback(const char *method)
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return {};
    // Without explicit C++ ownership, newQObject would let the JavaScript garbage collector delete
    // a shell that has no parent.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSValue make = engine->evaluate(QStringLiteral("(function (s, m) { return function (a) { s[m](a); }; })"));
    return make.call({engine->newQObject(this), QString::fromLatin1(method)});
}

// Without a session the answer is no, and for anyone but a branch director it is yes. A director
// needs a capability for attendance or task pushes, so it stays no until the capabilities are
// there.
bool AppShellState::mayUsePush(const AuthSessionPtr &session) const
{
    if (!session)
        return false;
    if (!session->user().isBranchDirector())
        return true;
    return m_capabilities && (m_capabilities->branchAttendancePushAllowed() || m_capabilities->directorTaskPushBranch());
}

// Works through a guarded pointer instead of `this`, because the shell can be destroyed while the
// coroutine waits for the system. Failures are swallowed: the check runs on its own and has no
// caller to tell.
QCoro::Task<> AppShellState::checkNotificationPermission(QPointer<AppShellState> self)
{
    try {
        if (!self || !self->m_session || !self->mayUsePush(self->m_session))
            co_return;
        const AuthSessionPtr session = self->m_session;
        const std::optional<ShellPush> push = self->pushService();
        if (!push || !push->refreshPermissionStatus || !push->requestPermission || !push->refreshRegistration)
            co_return;
        const PushPermissionStatus status = co_await push->refreshPermissionStatus();
        // The answer may arrive after the app went to the background, the session changed or the
        // capability was withdrawn. Each is checked again here, so that the system prompt is not
        // raised for a login that did not ask for it.
        if (!self || self->m_lifecycle != rt::AppLifecycleState::resumed
            || !isSameNotificationSession(self->m_session, session) || !self->mayUsePush(self->m_session))
            co_return;
        // A permission that is already granted needs no prompt, just a current registration.
        if (status == PushPermissionStatus::enabled) {
            co_await push->refreshRegistration();
            co_return;
        }
        // Past this point the system prompt is shown. An earlier refusal ends here without any
        // message.
        if (status != PushPermissionStatus::notRequested)
            co_return;
        const PushPermissionStatus answer = co_await push->requestPermission();
        // Only a refusal given just now leads to the hint about the settings.
        if (!self || answer != PushPermissionStatus::denied)
            co_return;
        const bool director = session->user().isBranchDirector();
        const bool taskBranch = self->m_capabilities && self->m_capabilities->directorTaskPushBranch();
        // A director without the task push capability is told about attendance notifications;
        // everyone else is told about message notifications.
        const QString text = director && !taskBranch
            ? QStringLiteral("Bạn có thể bật thông báo chấm công trong Cài đặt.")
            : QStringLiteral("Bạn có thể bật thông báo tin nhắn trong Cài đặt.");
        if (rt::SnackBars *bars = rt::SnackBars::of(self)) {
            // The bar has the longest possible duration, so its action may be pressed after the
            // shell or its graph is gone. It therefore holds a guarded pointer and looks both up
            // when pressed.
            QPointer<AppShellState> shell = self;
            bars->show(text, std::chrono::milliseconds::max(), QStringLiteral("Mở cài đặt"), [shell] {
                if (shell && shell->graph())
                    if (const auto open = shell->graph()->read(openAppSettingsProvider))
                        open();
            });
        }
    } catch (...) {
    }
}

// The flag is set before the push, so a second tap while the centre is open does nothing. The
// three feeds are invalidated first, so the centre does not open on what they held before.
void AppShellState::openNotifications()
{
    if (!graph() || m_notificationsOpen)
        return;
    m_notificationsOpen = true;
    graph()->invalidate(notificationsProvider);
    graph()->invalidate(branchCrmBellFeedProvider);
    graph()->invalidate(smartAttendanceFeedProvider);
    emit changed();
    pushNotifications(QPointer(this));
}

// Hands the page its ways out as callbacks, waits for the push to finish and then lowers the flag
// that openNotifications raised.
QCoro::Task<> AppShellState::pushNotifications(QPointer<AppShellState> self)
{
    rt::Navigator *navigator = rt::Navigator::of(self);
    if (navigator) {
        QVariantMap properties = self->pageProperties();
        properties.insert(QStringLiteral("openLead"), QVariant::fromValue(self->callback("notificationsOpenLead")));
        properties.insert(QStringLiteral("openAttendance"),
                          QVariant::fromValue(self->callback("notificationsOpenAttendance")));
        properties.insert(QStringLiteral("openAttendanceDetail"),
                          QVariant::fromValue(self->callback("notificationsOpenAttendanceDetail")));
        properties.insert(QStringLiteral("openInternal"), QVariant::fromValue(self->callback("notificationsOpenInternal")));
        try {
            co_await navigator->push(rt::Route::page(QUrl(notificationsPage), std::move(properties),
                                                     QStringLiteral("notifications")));
        } catch (...) {
        }
    }
    // Reached also when there is no navigator or the push threw. Otherwise the flag would stay up
    // and the centre could not be opened again.
    if (self) {
        self->m_notificationsOpen = false;
        emit self->changed();
    }
}

// Follows the same pattern as openNotifications, with its own flag and a renewed presence reading.
void AppShellState::openAccount()
{
    if (!graph() || m_accountOpen)
        return;
    m_accountOpen = true;
    graph()->invalidate(accountPresenceProvider);
    emit changed();
    pushAccount(QPointer(this));
}

QCoro::Task<> AppShellState::pushAccount(QPointer<AppShellState> self)
{
    rt::Navigator *navigator = rt::Navigator::of(self);
    if (navigator) {
        QVariantMap properties = self->pageProperties();
        properties.insert(QStringLiteral("notificationsAction"), QVariant::fromValue(self->m_bellComponent.data()));
        properties.insert(QStringLiteral("devicesOnly"), false);
        try {
            co_await navigator->push(rt::Route::page(QUrl(accountPage), std::move(properties), QStringLiteral("account")));
        } catch (...) {
        }
    }
    // As with the notification centre, the flag comes down however the push ended.
    if (self) {
        self->m_accountOpen = false;
        emit self->changed();
    }
}

namespace {
// The notification centre's ways out close the centre first.
void popNotifications(QObject *shell)
{
    if (rt::Navigator *navigator = rt::Navigator::of(shell))
        if (const auto route = navigator->find(QStringLiteral("notifications")))
            navigator->remove(*route);
}
} // namespace

void AppShellState::notificationsOpenLead(const QString &leadId)
{
    popNotifications(this);
    openLead(leadId);
}

void AppShellState::notificationsOpenAttendance()
{
    popNotifications(this);
    selectPage(3);
}

// The target comes back from QML as a map. One that cannot be parsed closes the centre and opens
// nothing.
void AppShellState::notificationsOpenAttendanceDetail(const QVariant &target)
{
    popNotifications(this);
    if (const auto parsed = attendanceTargetFrom(target))
        openAttendanceDetail(*parsed);
}

void AppShellState::notificationsOpenInternal(const QVariant &target)
{
    popNotifications(this);
    if (const auto parsed = internalTargetFrom(target))
        openInternal(*parsed);
}

// The inbox section is selected before the lead id goes to the navigation provider, so the leads
// are already the chosen section when the lead opens. Someone who needs the branch CRM or may not
// view the inbox stays where they are.
void AppShellState::openLead(const QString &leadId)
{
    rt::ProviderContainer *g = graph();
    if (!g || requiresBranchCrm(m_session) || viewInboxDenied())
        return;
    selectInboxSection(int(InboxSection::vudar));
    g->read(leadNavigationProvider.notifier())->open(leadId);
}

// Chooses between three places. A target with a branch and a task opens the task's detail; one
// without a branch goes to page 2 as a pending target; one with a branch and a message opens the
// message's own page, provided that branch is the one in the capabilities.
void AppShellState::openInternal(const InternalNotificationTarget &target)
{
    if (!graph() || !m_session)
        return;
    if (target.branchId && target.taskId) {
        openBranchTask(QPointer(this), m_session, target);
        return;
    }
    if (!target.branchId) {
        // A target without a branch belongs to the workspace, so it is dropped for a user whose
        // capabilities point to branch internals in any of these three ways.
        if (m_capabilities
            && (m_capabilities->branchInternalRequired || m_capabilities->branchInternalBranchId
                || m_capabilities->branchInternalAdminSelect))
            return;
        removeFocus();
        m_selectedPage = 2;
        // Stored before rebuildNow, so that the rebuilt page already finds the target. The session
        // goes with it and ties the target to the login it was opened under.
        m_pendingInternal = PendingInternal{m_session, target};
        syncAttendanceVisibility();
        rebuildNow();
        emit changed();
        return;
    }
    if (m_capabilities && m_capabilities->branchInternalBranchId == target.branchId && target.messageId)
        openBranchMessage(m_session, target);
}

// Needs both the branch id and the message id, which openInternal has checked before it calls. If
// the key cannot be built, nothing opens.
void AppShellState::openBranchMessage(const AuthSessionPtr &session, const InternalNotificationTarget &target)
{
    QString key;
    try {
        key = openKey(session, *target.branchId, *target.messageId);
    } catch (...) {
        return;
    }
    // A second tap on the same message is ignored while its page is open; another message gets a
    // page of its own.
    if (m_openBranchMessages.contains(key))
        return;
    m_openBranchMessages.insert(key);
    removeFocus();
    m_selectedPage = 2;
    // An older pending target must not open on page 2 underneath the message page.
    m_pendingInternal.reset();
    syncAttendanceVisibility();
    rebuildNow();
    emit changed();
    pushBranchMessage(QPointer(this), session, target, key);
}

// The session, target and key are taken by value, since they have to outlive the caller while the
// page is open.
QCoro::Task<> AppShellState::pushBranchMessage(QPointer<AppShellState> self, AuthSessionPtr session, InternalNotificationTarget target,
                                               QString key)
{
    rt::Navigator *navigator = rt::Navigator::of(self);
    if (navigator) {
        QVariantMap properties = self->pageProperties();
        properties.insert(QStringLiteral("target"), toVariant(target));
        properties.insert(QStringLiteral("session"), QVariant::fromValue(session));
        try {
            co_await navigator->push(rt::Route::page(QUrl(branchMessagePage), std::move(properties),
                                                     QStringLiteral("branch-message/") + key));
        } catch (...) {
        }
    }
    // Once the push is over, the same message may be opened again.
    if (self)
        self->m_openBranchMessages.remove(key);
}

// Called from openInternal and directly from routeTarget, so it checks the ids itself. The key
// stays in the set until the detail is over or has failed, which keeps a repeated tap from opening
// the task twice.
QCoro::Task<> AppShellState::openBranchTask(QPointer<AppShellState> self, AuthSessionPtr session,
                                            InternalNotificationTarget target)
{
    if (!self || !target.branchId || !target.taskId)
        co_return;
    QString key;
    try {
        key = openKey(session, *target.branchId, *target.taskId);
    } catch (...) {
        co_return;
    }
    if (self->m_openBranchTasks.contains(key))
        co_return;
    self->m_openBranchTasks.insert(key);
    try {
        co_await internal::openBranchTaskNotificationDetail(self, self->container(), session, target);
    } catch (...) {
    }
    if (self)
        self->m_openBranchTasks.remove(key);
}

void AppShellState::openAttendanceDetail(const SmartAttendanceTarget &target)
{
    if (!graph() || !m_session)
        return;
    pushAttendanceDetail(QPointer(this), m_session, target);
}

QCoro::Task<> AppShellState::pushAttendanceDetail(QPointer<AppShellState> self, AuthSessionPtr, SmartAttendanceTarget target)
{
    rt::Navigator *navigator = rt::Navigator::of(self);
    if (!navigator)
        co_return;
    QVariantMap properties = self->pageProperties();
    properties.insert(QStringLiteral("target"), toVariant(target));
    // The page shows the one day the notification was about.
    properties.insert(QStringLiteral("allowDateChange"), false);
    co_await navigator->push(rt::Route::page(QUrl(attendanceDetailPage), std::move(properties)));
}

void AppShellState::handlePushUri(const QUrl &uri)
{
    if (const std::optional<PushTarget> target = PushTarget::tryFromUri(uri))
        handlePushTarget(*target);
}

void AppShellState::consumeInitialPushLink()
{
    // The graph is checked before the link is taken, so a link is not used up while there is
    // nothing to route it with.
    if (m_linkSource && graph())
        if (const std::optional<QUrl> link = m_linkSource->takeInitialPushLink())
            handlePushUri(*link);
}

void AppShellState::handlePushTarget(const PushTarget &target)
{
    routeTarget(QPointer(this), target);
}

// Tries the destinations from the most specific to the most general, and the first match ends the
// search. A target that matches nothing opens the notification centre.
QCoro::Task<> AppShellState::routeTarget(QPointer<AppShellState> self, PushTarget target)
{
    if (!self || !self->graph())
        co_return;
    // A fresh read of the session: the target must belong to whoever is signed in now.
    const AuthSessionPtr session = self->graph()->read(currentSessionProvider);
    if (!session || !target.belongsTo(*session))
        co_return;
    if (target.attendanceTarget) {
        // The push reports news that the feed may not hold yet.
        self->graph()->invalidate(smartAttendanceFeedProvider);
        self->openAttendanceDetail(*target.attendanceTarget);
        co_return;
    }
    if (const std::optional<InternalNotificationTarget> internal = target.internalTarget()) {
        if (internal->branchId && internal->taskId) {
            co_await openBranchTask(self, session, *internal);
        } else if (!internal->branchId) {
            self->openInternal(*internal);
        } else {
            // A message of a branch waits for fresh capabilities, because the ones at hand may not
            // name that branch yet.
            co_await openInternalAfterCapabilities(self, session, *internal);
        }
        co_return;
    }
    // Attendance and internal targets were handled above, so this stops just the lead,
    // conversation and general ones for users of the branch CRM.
    if (self->requiresBranchCrm(session))
        co_return;
    // An explicitly requested lead comes before the conversation, and the conversation before a
    // plain lead id. A target with a conversation and a plain lead id therefore opens the chat.
    if (const std::optional<QString> lead = target.requestedLeadId()) {
        self->openLead(*lead);
        co_return;
    }
    // With the inbox denied the target ends here; it does not fall through to its lead or to the
    // centre.
    if (target.conversationId) {
        if (!self->viewInboxDenied())
            co_await openConversation(self, session, *target.conversationId);
        co_return;
    }
    if (target.leadId) {
        self->openLead(*target.leadId);
        co_return;
    }
    // The type is compared in lower case and in part, so "SMART_ATTENDANCE" matches too.
    if (target.type.toLower().contains(QStringLiteral("attendance"))) {
        self->selectPage(3);
        co_return;
    }
    self->openNotifications();
}

// Reloads the capabilities, and goes on only if they name the target's branch. A failed reload
// drops the target without a message.
QCoro::Task<> AppShellState::openInternalAfterCapabilities(QPointer<AppShellState> self, AuthSessionPtr session,
                                                           InternalNotificationTarget target)
{
    MobileCapabilities fresh;
    try {
        auto reload = self->graph()->refresh(mobileCapabilitiesProvider);
        fresh = co_await std::move(reload);
    } catch (...) {
        co_return;
    }
    if (fresh.branchInternalBranchId != target.branchId)
        co_return;
    // The reload took time, so the signed-in session is read again and compared with the one the
    // target was accepted for.
    if (!self || !self->graph() || !isSameNotificationSession(self->graph()->read(currentSessionProvider), session))
        co_return;
    self->openInternal(target);
}

// Loads the conversation before it pushes the chat page, since the page is given the loaded
// conversation and not its id.
QCoro::Task<> AppShellState::openConversation(QPointer<AppShellState> self, AuthSessionPtr session, QString conversationId)
{
    // Remembered from before the wait: someone who was a workspace reader at the start must still
    // be one afterwards, while for others the role is not compared.
    const bool reader = self->isWorkspaceReader();
    std::optional<Conversation> conversation;
    QString failure;
    try {
        const InboxRepository repository = self->graph()->read(inboxRepositoryProvider);
        Conversation loaded = co_await repository.conversation(conversationId);
        conversation = std::move(loaded);
    } catch (const rt::Exception &error) {
        // The text is only kept here and shown after the session check below, so that one login
        // does not see another's error.
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("Không tải được hội thoại.");
    }
    if (!self || !self->graph())
        co_return;
    const bool allowed = isSameNotificationSession(self->graph()->read(currentSessionProvider), session)
        && (!reader || self->isWorkspaceReader());
    if (!allowed)
        co_return;
    if (!conversation) {
        self->showSnack(failure);
        co_return;
    }
    rt::Navigator *navigator = rt::Navigator::of(self);
    if (!navigator)
        co_return;
    QVariantMap properties = self->pageProperties();
    properties.insert(QStringLiteral("conversation"), QVariant::fromValue(*conversation));
    co_await navigator->push(rt::Route::page(QUrl(chatPage), std::move(properties),
                                             QStringLiteral("chat/") + (*conversation)->id));
}

} // namespace vudar
