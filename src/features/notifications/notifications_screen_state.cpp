/*
 * Merges up to three notification feeds into one filtered, time-sorted list for a single sign-in,
 * and runs the coroutines that open entries, mark them read and reload. starting() fixes the
 * owner, rebuild() then recomputes the list state, totals and rows from the watched providers and
 * emits changed(). The coroutines hold the screen through a QPointer, because it can be destroyed
 * during a wait, and ask ownedFeedSession() again before acting for the user. m_openingId,
 * m_markingAll and m_reloading are set before the first wait and cleared at the end, which keeps a
 * second run of the same action out. After a write the affected feed is invalidated instead of
 * being edited in place.
 */
#include "features/notifications/notifications_screen_state.h"

#include "core/attendance/attendance_providers.h"
#include "core/notifications/branch_crm_bell.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/display_clock.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/repository_providers.h"
#include "features/notifications/notification_sources.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>

#include <algorithm>

namespace vudar {

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "vudar.notifications")

const QUrl chatScreenUrl(QStringLiteral("qrc:/qt/qml/Vudar/Chat/ChatScreen.qml"));

QString failureText(const std::exception_ptr &failure)
{
    return widgets::PanelError::from(failure).message;
}

// Type " Lead_New " becomes "lead_new", so the prefix and substring tests of openTargetNow() need
// only lower-case words.
QString normalizedType(const AppNotification &n)
{
    return n.type.trimmed().toLower();
}

// Holds a subscription for as long as a step runs and tells whether it saw a reason to stop.
struct Interruption {
    // The listener keeps its own copy of this pointer, so the flag stays valid for it whatever
    // happens to the step. Once set it stays set: a reason that has passed again still counts.
    std::shared_ptr<bool> seen = std::make_shared<bool>(false);
    // Left empty when there is nothing to watch; interrupted() then stays false.
    rt::Subscription subscription;
    bool interrupted() const { return *seen; }
};

} // namespace

std::optional<NotificationOwner> NotificationOwner::of(const AuthSessionPtr &session)
{
    if (!session)
        return std::nullopt;
    // Reading the session can throw rt::Exception; such a session counts as having no owner. Other
    // exception types pass through to the caller.
    try {
        return NotificationOwner{session->principalNamespace(), session->credentialGeneration(), session->user().role,
                                 session->user().isBranchDirector()};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

NotificationsScreenState::NotificationsScreenState(QObject *parent) : ScreenState(Life{OnNewContainer::Restart}, parent) {}

NotificationsScreenState::~NotificationsScreenState() = default;

void NotificationsScreenState::starting(rt::ProviderContainer &container)
{
    // The owner is whoever is signed in when the centre opens; it never changes afterwards.
    m_owner = NotificationOwner::of(sessionOf(container.read(authControllerProvider)));
}

bool NotificationsScreenState::canUseFeed(const AuthSessionPtr &session,
                                          const std::optional<MobileCapabilities> &capabilities) const
{
    // The test for an empty owner must come first: two empty optionals compare equal, so a centre
    // opened without a session would otherwise accept a missing session as its owner.
    if (!m_owner || NotificationOwner::of(session) != m_owner)
        return false;
    // Workspace access counts only once it has been seen. Before that, missing capabilities do not
    // lock the centre; afterwards both missing capabilities and viewWorkspace == false do.
    return !m_workspaceAccess || (capabilities && capabilities->viewWorkspace);
}

// Reads the providers directly, since m_locked only tells what the last rebuild() saw and may lag
// behind a sign-out that happened during a wait. A non-null result also proves that providers()
// was non-null at that moment.
AuthSessionPtr NotificationsScreenState::ownedFeedSession() const
{
    rt::ProviderContainer *container = providers();
    if (!container)
        return nullptr;
    AuthSessionPtr session = container->read(currentSessionProvider);
    return canUseFeed(session, container->read(settledCapabilitiesProvider)) ? session : nullptr;
}

// Recomputes everything shown from the watched values, so no field carries over a result of an
// earlier run except m_workspaceAccess and the user's chosen filter. The session and the
// capabilities are checked before a feed is watched.
void NotificationsScreenState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
    // Never cleared again, so a later loss of the capability makes canUseFeed() refuse.
    if (capabilities && capabilities->viewWorkspace)
        m_workspaceAccess = true;
    if (!canUseFeed(session, capabilities)) {
        // Nothing of this owner stays on screen, and nothing more is loaded for them.
        m_locked = true;
        m_bellScope.reset();
        m_bellFeed.reset();
        m_attendanceFeed.reset();
        m_unreadTotal = 0;
        m_error = {};
        m_fromSnapshot = false;
        m_snapshotAt.reset();
        m_model.setEntries({});
        emit changed();
        return;
    }
    m_locked = false;
    // The session cannot be null here: a null one has no owner and so fails the comparison in
    // canUseFeed(). m_director and m_bellScope must be set before effectiveFilter() runs below,
    // which depends on both.
    m_director = session->user().isBranchDirector();
    m_bellScope = m_director ? w.watch(branchCrmBellScopeProvider) : std::nullopt;
    m_model.setNow(w.watch(displayClockProvider));

    // A director has no main feed. An empty, loaded one takes its place, so the code below neither
    // waits for it nor reports it as failed.
    const rt::AsyncValue<NotificationFeed> main = m_director ? rt::AsyncValue<NotificationFeed>::data(NotificationFeed())
                                                             : w.watch(notificationsProvider);
    // The outer optional is empty when the bell is not watched at all; the inner one is empty when
    // the provider has finished without a feed.
    std::optional<rt::AsyncValue<std::optional<NotificationFeed>>> bell;
    if (m_bellScope)
        bell = w.watch(branchCrmBellFeedProvider);
    const rt::AsyncValue<NotificationFeed> attendance = w.watch(smartAttendanceFeedProvider);

    m_bellFeed.reset();
    if (bell && bell->hasData() && bell->value())
        m_bellFeed = *bell->value();
    m_attendanceFeed.reset();
    if (attendance.hasData())
        m_attendanceFeed = attendance.value();

    // A main feed in error counts as absent even if it still carries older data, so neither its
    // items nor its unread count are used.
    const NotificationFeed *mainFeed = main.hasError() ? nullptr : main.valueOrNull();
    // Counts whole feeds, whatever filter is selected: 3 in the main feed, no bell and 2
    // attendance events give 5.
    m_unreadTotal = (mainFeed ? mainFeed->unreadCount : 0) + (m_bellFeed ? m_bellFeed->unreadCount : 0)
                    + (m_attendanceFeed ? m_attendanceFeed->unreadCount : 0);
    m_fromSnapshot = mainFeed && mainFeed->fromSnapshot;
    m_snapshotAt = m_fromSnapshot ? mainFeed->snapshotAt : std::nullopt;
    m_error = {};

    const NotificationFilter filter = effectiveFilter();
    std::vector<AppNotification> entries;
    // The order of these branches decides what is shown. A failed feed that is loading again skips
    // this branch and, with mainFeed null, lands in Loading, so a retry replaces the error at
    // once.
    if (main.hasError() && !main.isLoading()) {
        m_listState = ListState::Failed;
        m_error = widgets::PanelError::from(main.error()).toVariant();
    } else if (!mainFeed) {
        m_listState = ListState::Loading;
    } else if (m_director && filter == NotificationFilter::messages && bell && !m_bellFeed) {
        // Only the messages filter depends on the bell alone. Under the other filters a missing
        // bell is left out of the merge and the remaining feeds are still shown.
        const bool failed = bell->hasError() && !bell->isLoading();
        m_listState = failed ? ListState::Failed : ListState::Loading;
        if (failed)
            m_error = widgets::PanelError::from(bell->error()).toVariant();
    } else if ((filter == NotificationFilter::internal || filter == NotificationFilter::tasks) && mainFeed->internalWarning) {
        // The warning concerns internal entries only, so it takes the place of the list under
        // these two filters while the others go on showing what was loaded.
        m_listState = ListState::Failed;
        m_error = *mainFeed->internalWarning;
    } else {
        // These pointers refer to the member copies and mainFeed refers to the local value; they
        // hold for this run only, and the entries are copied out of them.
        const NotificationFeed *bellFeed = m_bellFeed ? &*m_bellFeed : nullptr;
        const NotificationFeed *attendanceFeed = m_attendanceFeed ? &*m_attendanceFeed : nullptr;
        for (const NotificationFeed *feed : {mainFeed, bellFeed, attendanceFeed}) {
            if (!feed)
                continue;
            for (const AppNotification &n : feed->items)
                if (notificationFilterIncludes(filter, n.type))
                    entries.push_back(n);
        }
        // Newest first. Stability matters for equal times: a main entry and an attendance event
        // both created at 10:00 keep the feed order main, bell, attendance, so rows do not swap
        // between runs.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const AppNotification &a, const AppNotification &b) { return a.createdAt > b.createdAt; });
        m_listState = entries.empty() ? ListState::Empty : ListState::Entries;
    }
    // Loading and Failed arrive here with no entries, which empties the rows left from the
    // previous run.
    m_model.setEntries(std::move(entries));
    emit changed();
}

std::vector<NotificationFilter> NotificationsScreenState::offeredFilters() const
{
    // Other users get the full set. A director gets two or three filters: all, messages while
    // there is a bell scope, and attendance.
    if (!m_director)
        return {allNotificationFilters.begin(), allNotificationFilters.end()};
    std::vector<NotificationFilter> offered{NotificationFilter::all};
    if (m_bellScope)
        offered.push_back(NotificationFilter::messages);
    offered.push_back(NotificationFilter::attendance);
    return offered;
}

NotificationFilter NotificationsScreenState::effectiveFilter() const
{
    // A selection that is not offered right now falls back to all, but m_selected keeps it. If a
    // director chose messages and the bell scope goes away, all is used until the scope returns,
    // then messages applies again.
    const std::vector<NotificationFilter> offered = offeredFilters();
    return std::find(offered.begin(), offered.end(), m_selected) != offered.end() ? m_selected : NotificationFilter::all;
}

QVariantList NotificationsScreenState::filters() const
{
    QVariantList list;
    if (m_locked)
        return list;
    for (NotificationFilter filter : offeredFilters())
        list.append(QVariantMap{{QStringLiteral("key"), notificationFilterKey(filter)},
                                {QStringLiteral("label"), notificationFilterLabel(filter)},
                                {QStringLiteral("icon"), notificationFilterIcon(filter)}});
    return list;
}

QString NotificationsScreenState::emptyMessage() const
{
    return effectiveFilter() == NotificationFilter::all ? QStringLiteral("Bạn chưa có thông báo mới.")
                                                         : QStringLiteral("Chưa có thông báo thuộc nhóm này.");
}

void NotificationsScreenState::selectFilter(const QString &key)
{
    const NotificationFilter filter = notificationFilterFromKey(key);
    // Compares with the stored choice, not the effective one. While the providers are being
    // watched the list is rebuilt at once; otherwise the choice is only stored and the next
    // rebuild() applies it.
    if (filter == m_selected)
        return;
    m_selected = filter;
    if (watching())
        rebuildNow();
    else
        emit changed();
}

// Keeps the property and the model's marked row in step. A non-empty id also acts as the lock that
// makes open() and openNow() refuse another entry; an empty one releases it.
void NotificationsScreenState::setOpeningId(const QString &id)
{
    m_openingId = id;
    m_model.setOpening(id);
    emit changed();
}

rt::Navigator *NotificationsScreenState::navigator() const
{
    return rt::Navigator::of(this);
}

void NotificationsScreenState::showSnackBar(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
    else
        qCWarning(lcNotifications) << "no snack bars for" << text;
}

// Does nothing without a container, as do the two methods below. rebuild() watches these feeds, so
// new values reach the list through it.
void NotificationsScreenState::invalidateMainFeed() const
{
    if (rt::ProviderContainer *container = providers())
        container->invalidate(notificationsProvider);
}

void NotificationsScreenState::invalidateAttendanceFeed() const
{
    if (rt::ProviderContainer *container = providers())
        container->invalidate(smartAttendanceFeedProvider);
}

void NotificationsScreenState::invalidateBellFeed() const
{
    if (rt::ProviderContainer *container = providers())
        container->invalidate(branchCrmBellFeedProvider);
}

// The C++ callback takes precedence over the QML function, here and in the three methods below.
// With neither set the call has no effect.
void NotificationsScreenState::runOpenLead(const QString &id)
{
    if (m_callbacks.openLead)
        m_callbacks.openLead(id);
    else if (m_jsOpenLead.isCallable())
        m_jsOpenLead.call({QJSValue(id)});
}

void NotificationsScreenState::runOpenAttendance()
{
    if (m_callbacks.openAttendance)
        m_callbacks.openAttendance();
    else if (m_jsOpenAttendance.isCallable())
        m_jsOpenAttendance.call();
}

void NotificationsScreenState::runOpenAttendanceDetail(const SmartAttendanceTarget &target)
{
    if (m_callbacks.openAttendanceDetail) {
        m_callbacks.openAttendanceDetail(target);
    } else if (m_jsOpenAttendanceDetail.isCallable()) {
        // A script object can only be made by an engine, and qjsEngine() returns null for an
        // object that does not belong to one.
        if (QJSEngine *engine = qjsEngine(this))
            m_jsOpenAttendanceDetail.call({engine->toScriptValue(QVariantMap{
                {QStringLiteral("employeeId"), target.employeeId}, {QStringLiteral("workDate"), target.workDate}})});
    }
}

void NotificationsScreenState::runOpenInternal(const InternalNotificationTarget &target)
{
    if (m_callbacks.openInternal) {
        m_callbacks.openInternal(target);
    } else if (m_jsOpenInternal.isCallable()) {
        // Only the ids that are present become keys, so a QML handler sees undefined for the rest.
        // The branch id travels as decimal text: 12 arrives as "12".
        QVariantMap map;
        if (target.messageId)
            map.insert(QStringLiteral("messageId"), *target.messageId);
        if (target.taskId)
            map.insert(QStringLiteral("taskId"), *target.taskId);
        if (target.branchId)
            map.insert(QStringLiteral("branchId"), QString::number(*target.branchId));
        if (QJSEngine *engine = qjsEngine(this))
            m_jsOpenInternal.call({engine->toScriptValue(map)});
    }
}

void NotificationsScreenState::reload()
{
    // QCoro runs a task at once up to its first wait, so m_reloading is already set when this call
    // returns and a second tap is ignored.
    if (!m_reloading)
        reloadNow(this);
}

QCoro::Task<> NotificationsScreenState::reloadNow(QPointer<NotificationsScreenState> self)
{
    rt::ProviderContainer *container = self->providers();
    if (!container)
        co_return;
    self->m_reloading = true;
    emit self->changed();
    // The attendance feed is only invalidated, not waited for. m_reloading therefore covers just
    // the refresh of the bell or main feed below.
    container->invalidate(smartAttendanceFeedProvider);
    const bool bell = self->m_director && self->ownedFeedSession();
    // A failed refresh shows through the feed's own error.
    try {
        if (bell)
            co_await container->refresh(branchCrmBellFeedProvider);
        else
            co_await container->refresh(notificationsProvider);
    } catch (...) {
    }
    // The screen may have been closed during the refresh; the flags then no longer exist.
    if (!self)
        co_return;
    self->m_reloading = false;
    emit self->changed();
}

void NotificationsScreenState::open(const QString &id)
{
    if (!m_openingId.isEmpty())
        return;
    const AppNotification *entry = m_model.find(id);
    if (!entry)
        return;
    // The entry is passed as a copy, because a rebuild() during a wait can replace the model's
    // rows and leave this pointer dangling.
    openNow(this, *entry);
}

QCoro::Task<> NotificationsScreenState::openNow(QPointer<NotificationsScreenState> self, AppNotification entry)
{
    const AuthSessionPtr session = self->ownedFeedSession();
    if (!session || !self->m_openingId.isEmpty())
        co_return;
    rt::ProviderContainer *container = self->providers();
    const bool attendance = isAttendanceEntry(entry);
    // An attendance entry is not even started when the connection is known to be down; other
    // entries do not depend on this check.
    if (attendance && knownOffline(container->read(connectivityProvider)))
        co_return;
    // Has to branch off before setOpeningId(): openBellEntryNow() sets and clears the id itself
    // and may return before setting it.
    if (self->m_director && entry.type == u"message_received") {
        co_await openBellEntryNow(self, std::move(entry));
        co_return;
    }
    // If the connection drops while the event is being marked, its target stays closed, even when
    // the connection is back by then.
    Interruption offline;
    if (attendance) {
        offline.subscription = container->listen(connectivityProvider, [seen = offline.seen](const rt::AsyncValue<bool> &value) {
            if (knownOffline(value))
                *seen = true;
        });
    }
    self->setOpeningId(entry.id);
    if (!entry.readAt) {
        std::exception_ptr failure;
        try {
            co_await markOne(self, entry, session, true);
        } catch (...) {
            failure = std::current_exception();
        }
        // Not being able to mark it read never keeps the user from what it points to.
        if (failure && self && self->ownedFeedSession())
            self->showSnackBar(QStringLiteral("Chưa đồng bộ trạng thái đã đọc: ") + failureText(failure));
    }
    // Owner, screen and connection are checked anew, since marking may have taken long enough for
    // any of them to change.
    if (self && self->ownedFeedSession() && !offline.interrupted()) {
        std::exception_ptr failure;
        try {
            co_await openTargetNow(self, entry);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self && self->ownedFeedSession())
            self->showSnackBar(failureText(failure));
    }
    // Reached on success and failure alike, because both waits above catch their exceptions.
    // Without it the lock would stay and no further entry could be opened.
    offline.subscription = {};
    if (self)
        self->setOpeningId({});
}

QCoro::Task<> NotificationsScreenState::markOne(QPointer<NotificationsScreenState> self, AppNotification entry,
                                                AuthSessionPtr session, bool invalidate)
{
    // Failures are thrown to the caller, which decides how to report them. With invalidate false
    // the caller has to invalidate the feed itself, as markAllNow() does once for the whole batch.
    rt::ProviderContainer *container = self ? self->providers() : nullptr;
    if (!container)
        co_return;
    if (isAttendanceEntry(entry) && entry.attendanceTarget) {
        const AttendanceEventMarker marker = container->read(attendanceEventMarkerProvider);
        // The server's id is what follows the prefix: "smart-attendance:42" is marked as "42".
        co_await widgets::guardWrite(marker(session, entry.id.mid(attendancePrefix.size())));
        if (invalidate && self && self->ownedFeedSession())
            self->invalidateAttendanceFeed();
        co_return;
    }
    const InsightsRepository repository = container->read(insightsRepositoryProvider);
    co_await widgets::guardWrite(repository.markNotificationRead(entry.id, session));
    if (invalidate && self && self->ownedFeedSession())
        self->invalidateMainFeed();
}

QCoro::Task<> NotificationsScreenState::openTargetNow(QPointer<NotificationsScreenState> self, AppNotification entry)
{
    // The first matching rule wins, so their order is part of the behaviour. self is used
    // unchecked because openNow() tests it just before the call and there is no wait before its
    // use here.
    const QString type = normalizedType(entry);
    if (type.startsWith(u"internal.")) {
        // An internal entry without a target opens nothing; it does not fall through to the lead
        // or conversation rules.
        if (entry.internalTarget)
            self->runOpenInternal(*entry.internalTarget);
        co_return;
    }
    if (type.contains(u"attendance")) {
        // A type that is not a single event opens the general attendance page. An event opens its
        // detail, or nothing if it has no target.
        if (!SmartAttendanceTarget::isEvent(type))
            self->runOpenAttendance();
        else if (entry.attendanceTarget)
            self->runOpenAttendanceDetail(*entry.attendanceTarget);
        co_return;
    }
    // An entry with both ids goes by its type: "lead_assigned" opens the lead, while a type naming
    // neither lead nor contact opens the conversation. The lead at the end is the last resort.
    if ((type.contains(u"lead") || type.contains(u"contact")) && entry.leadId) {
        self->runOpenLead(*entry.leadId);
        co_return;
    }
    if (entry.conversationId) {
        co_await openConversationNow(self, *entry.conversationId);
        co_return;
    }
    if (entry.leadId)
        self->runOpenLead(*entry.leadId);
}

QCoro::Task<> NotificationsScreenState::openConversationNow(QPointer<NotificationsScreenState> self, QString conversationId)
{
    rt::ProviderContainer *container = self->providers();
    if (!container)
        co_return;
    const InboxRepository inbox = container->read(inboxRepositoryProvider);
    // The conversation is fetched before the page is pushed, so a failed request ends as a snack
    // bar in openNow() and no page appears.
    const Conversation conversation = co_await inbox.conversation(conversationId);
    if (!self || !self->ownedFeedSession())
        co_return;
    rt::Navigator *navigator = self->navigator();
    if (!navigator)
        co_return;
    // Built before the wait: GCC 12 miscompiles string literals inside a co_await expression.
    QVariantMap properties;
    properties.insert(QString::fromLatin1("container"), QVariant::fromValue(self->container()));
    properties.insert(QString::fromLatin1("conversation"), QVariant::fromValue(conversation));
    rt::Route route = rt::Route::page(chatScreenUrl, std::move(properties), QString::fromLatin1("chat/") + conversationId);
    // The entry counts as being opened until this wait ends, which also holds back other entries.
    co_await navigator->push(std::move(route));
}

QCoro::Task<> NotificationsScreenState::openBellEntryNow(QPointer<NotificationsScreenState> self, AppNotification entry)
{
    rt::ProviderContainer *container = self->providers();
    const std::optional<BranchCrmBellScope> scope = container->read(branchCrmBellScopeProvider);
    const rt::AsyncValue<std::optional<NotificationFeed>> feed = container->read(branchCrmBellFeedProvider);
    // Checked before the opening id is set, so these returns leave no lock behind. The bell must
    // be fully loaded, not loading again.
    if (!scope || !entry.conversationId || feed.isLoading() || !feed.hasData() || !feed.value())
        co_return;
    const std::vector<AppNotification> &loaded = feed.value()->items;
    // The row may come from an earlier state of the bell, so the entry has to be in the feed as it
    // is now.
    if (std::none_of(loaded.begin(), loaded.end(), [&entry](const AppNotification &n) { return n.id == entry.id; }))
        co_return;
    Interruption moved;
    // Records a scope change even if the scope has changed back by the time of the next check.
    moved.subscription = container->listen(branchCrmBellScopeProvider,
                                           [seen = moved.seen, scope](const std::optional<BranchCrmBellScope> &value) {
                                               if (value != scope)
                                                   *seen = true;
                                           });
    self->setOpeningId(entry.id);
    const bool wasUnread = !entry.readAt;
    // Captures by reference, which holds across waits because the captured variables live in this
    // coroutine's frame. A true result also means that self and its container can be used until
    // the next wait.
    const auto stillOpening = [&self, &moved, &scope] {
        rt::ProviderContainer *c = self ? self->providers() : nullptr;
        return c && self->ownedFeedSession() && !moved.interrupted() && c->read(branchCrmBellScopeProvider) == scope;
    };
    std::exception_ptr failure;
    // Marking and opening share one try block, so unlike in openNow() a failed mark keeps the
    // conversation closed.
    try {
        const BranchCrmBellApiPtr api = container->read(branchCrmBellApiProvider);
        if (wasUnread)
            co_await widgets::guardWrite(api->mark(*scope, entry.id));
        if (stillOpening()) {
            // Invalidated before the conversation opens, so the unread count need not wait until
            // it closes.
            if (wasUnread)
                self->invalidateBellFeed();
            const BranchCrmConversationOpener opener = self->providers()->read(branchCrmConversationOpenerProvider);
            co_await opener(self, self->container(), *scope, *entry.conversationId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Stays silent when the session or scope has changed, since the failure then belongs to
    // something no longer shown.
    if (failure && stillOpening())
        self->showSnackBar(QStringLiteral("Chưa mở được thông báo: ") + failureText(failure));
    moved.subscription = {};
    if (self)
        self->setOpeningId({});
}

void NotificationsScreenState::markAllRead()
{
    if (!m_markingAll && ownedFeedSession())
        markAllNow(this);
}

QCoro::Task<> NotificationsScreenState::markAllNow(QPointer<NotificationsScreenState> self)
{
    // Works in two stages: one request for the main feed or the bell, then one request per unread
    // attendance event. A failure in the first stage does not stop the second.
    const AuthSessionPtr session = self->ownedFeedSession();
    if (self->m_markingAll || !session)
        co_return;
    self->m_markingAll = true;
    emit self->changed();
    rt::ProviderContainer *container = self->providers();
    std::exception_ptr failure;
    if (self->m_director) {
        // Copied, because rebuild() may replace m_bellScope during the wait; the comparison below
        // then drops the message of a scope that is gone. A bell without unread entries costs no
        // request.
        const std::optional<BranchCrmBellScope> scope = self->m_bellScope;
        if (scope && self->m_bellFeed && self->m_bellFeed->unreadCount > 0) {
            std::exception_ptr bellFailure;
            try {
                const BranchCrmBellApiPtr api = container->read(branchCrmBellApiProvider);
                co_await widgets::guardWrite(api->mark(*scope));
            } catch (...) {
                // Reported on its own right away and not stored in failure, so a director can see
                // one message for the bell and another for the events.
                bellFailure = std::current_exception();
            }
            if (bellFailure && self && self->ownedFeedSession() && self->m_bellScope == scope)
                self->showSnackBar(QStringLiteral("Chưa đánh dấu được tin nhắn: ") + failureText(bellFailure));
        }
    } else {
        try {
            const InsightsRepository repository = container->read(insightsRepositoryProvider);
            co_await widgets::guardWrite(repository.markAllNotificationsRead(session));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    std::vector<AppNotification> unreadEvents;
    // Read after the first stage, so it is the feed as it stands then. The events are copied
    // because a rebuild() between the requests can replace m_attendanceFeed.
    if (self && self->m_attendanceFeed) {
        for (const AppNotification &n : self->m_attendanceFeed->items)
            if (!n.readAt)
                unreadEvents.push_back(n);
    }
    for (const AppNotification &event : unreadEvents) {
        // Checked before each event; the remaining ones stay unread if the sign-in changes or the
        // connection is lost. ownedFeedSession() must come before providers(), as it rules out a
        // null container.
        if (!self || !self->ownedFeedSession() || knownOffline(self->providers()->read(connectivityProvider)))
            break;
        std::exception_ptr eventFailure;
        try {
            co_await markOne(self, event, session, false);
        } catch (...) {
            eventFailure = std::current_exception();
        }
        // The first failure is the one shown and ends the loop. If the main feed failed and then
        // event 2 of 5 fails too, the main feed's text is shown and events 3 to 5 are not sent.
        if (eventFailure) {
            if (!failure)
                failure = eventFailure;
            break;
        }
    }
    if (!self)
        co_return;
    if (failure && self->ownedFeedSession())
        self->showSnackBar(QStringLiteral("Chưa đánh dấu được thông báo: ") + failureText(failure));
    self->m_markingAll = false;
    emit self->changed();
    // Done after failures too, because part of the entries may already be marked on the server.
    if (self->ownedFeedSession()) {
        self->invalidateMainFeed();
        self->invalidateBellFeed();
        self->invalidateAttendanceFeed();
    }
}

} // namespace vudar
