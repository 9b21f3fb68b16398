// Opening the room, its loads and their merge, the poll and the wake-ups, read marks and search.
#include "features/internal/company/internal_room_state.h"

#include "core/internal/internal_access.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/display_clock.h"
#include "core/providers/realtime_providers.h"
#include "core/utils/vietnam_time.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QJSValue>
#include <QTimer>

#include <algorithm>

namespace vudar::internal {

namespace {

// Counted from the end of the previous tick, since the timer is armed anew each time.
constexpr std::chrono::seconds pollInterval{20};
constexpr std::chrono::milliseconds searchDelay{300};
constexpr std::chrono::milliseconds readDelay{500};

// Tells a lost right or a missing room from a passing failure. A failure without a status, such as
// a broken connection, counts as 0 and so leaves the held messages on screen.
bool emptiesRoom(const ApiFailure &failure)
{
    const int status = failure.statusCode().value_or(0);
    return status == 401 || status == 403 || status == 404;
}

} // namespace

InternalRoomState::InternalRoomState(QObject *parent)
    : ScreenState(parent), m_model(new InternalMessagesModel(this)), m_pendingModel(new PendingFilesModel(this))
{
}

// m_closed is set first, so ownsSession answers no to anything that still asks during teardown.
// The timers run on the clock and capture a bare this, so they must be cancelled before the object
// goes.
InternalRoomState::~InternalRoomState()
{
    m_closed = true;
    m_pollTimer.cancel();
    m_searchDebounce.cancel();
    m_readTimer.cancel();
    // A running send deletes the recordings it took when it ends.
    if (!m_sending)
        discardPendingVoices(m_pending);
    watcher().reset();
}

// startPolling serves both directions: it stops the running timer and starts a new one only for an
// active tab. Before the room has opened there is no clock yet, so started does it later.
void InternalRoomState::setActive(bool active)
{
    if (m_activeTab == active)
        return;
    m_activeTab = active;
    emit activeChanged();
    if (m_opened)
        startPolling();
}

QVariant InternalRoomState::targetValue() const
{
    if (!m_target)
        return {};
    return QVariantMap{{QStringLiteral("messageId"), m_target->messageId ? QVariant(*m_target->messageId) : QVariant()},
                       {QStringLiteral("taskId"), m_target->taskId ? QVariant(*m_target->taskId) : QVariant()},
                       {QStringLiteral("branchId"), m_target->branchId ? QVariant(*m_target->branchId) : QVariant()}};
}

// Accepts a map from the view; any other value clears the target. An equal target changes nothing,
// so a binding that is evaluated again does not open the same message twice.
void InternalRoomState::setTargetValue(const QVariant &value)
{
    std::optional<InternalNotificationTarget> target;
    // From QML a map may arrive as a script value.
    const QVariant plain = value.canConvert<QJSValue>() && value.metaType() == QMetaType::fromType<QJSValue>()
                               ? value.value<QJSValue>().toVariant()
                               : value;
    if (plain.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = plain.toMap();
        // Missing, null and empty entries all count as absent, so later code needs to test only
        // the optional.
        const auto text = [&](const char *key) -> std::optional<QString> {
            const QVariant v = map.value(QLatin1String(key));
            if (!v.isValid() || v.isNull() || v.toString().isEmpty())
                return std::nullopt;
            return v.toString();
        };
        target = InternalNotificationTarget{text("messageId"), text("taskId"), std::nullopt};
        if (const std::optional<QString> branch = text("branchId"))
            target->branchId = branch->toLongLong();
    }
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
    // Before the room has opened there is no session to fetch with; started queues the target
    // then.
    if (m_opened)
        queueTarget();
}

// Runs before the first watch. m_session is the session the room was opened with and is not
// replaced later; ownsSession compares it with the one signed in now.
void InternalRoomState::starting(rt::ProviderContainer &c)
{
    m_opened = true;
    m_repository = c.read(internalRepositoryProvider);
    m_clock = c.read(displayClockSourceProvider);
    m_session = sessionOf(c.read(authControllerProvider));
    m_lifecycle = rt::AppLifecycle::instance().state();
    m_lifecycleSubscription = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState s) { lifecycleChanged(s); });
}

// Comes after starting, which supplies the clock that the poll needs.
void InternalRoomState::started()
{
    startPolling();
    queueTarget();
}

// From here on ownsSession and isActive are false, so coroutines still waiting stop at their next
// test instead of reading providers that are gone.
void InternalRoomState::containerGone()
{
    m_closed = true;
}

// Runs again whenever a watched provider changes and refreshes the values that the rest of the
// room reads: signed-in session, capabilities, time and network.
void InternalRoomState::rebuild(rt::ProviderWatcher &w)
{
    m_current = sessionOf(w.watch(authControllerProvider));
    m_capabilities = w.watch(settledCapabilitiesProvider);
    m_now = w.watch(displayClockProvider);
    const rt::AsyncValue<bool> connectivity = w.watch(connectivityProvider);
    const std::optional<bool> previous = m_online;
    // While connectivity has no answer, the last known one stays, so a provider that is reloading
    // does not look like a lost connection.
    if (connectivity.hasData())
        m_online = connectivity.value();
    w.listen(realtimeEventsProvider, [this](const rt::AsyncValue<RealtimeEvent> &next) {
        if (next.hasData())
            onRealtime(next.value());
    });
    rebuild();
    // Has to come last: it may start a load, and startLoad tests the session, capabilities and
    // network that were set above.
    onConnectivity(previous, m_online);
}

// The gate for everything that shows or stores company data. Signing out, another owner or a
// withdrawn right makes it false, so coroutines ask again after each wait before they write to the
// room.
bool InternalRoomState::ownsSession() const
{
    return !m_closed && m_current && isSameInternalOwner(m_session, m_current) && companyRoomAllowed(m_capabilities);
}

// Without a navigator or a route nothing can cover the room, so it counts as current.
bool InternalRoomState::routeIsCurrent() const
{
    const rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    return !navigator || !route || navigator->isCurrent(*route);
}

QPointer<rt::Navigator> InternalRoomState::navigator() const
{
    return rt::Navigator::of(this);
}

// The inactive state still counts as foreground, because the window can be visible without having
// the focus. Hidden and paused do not count, which stops polling loads and read marks.
bool InternalRoomState::isActive() const
{
    const bool foreground = m_lifecycle == rt::AppLifecycleState::resumed || m_lifecycle == rt::AppLifecycleState::inactive;
    return !m_closed && m_activeTab && routeIsCurrent() && foreground;
}

// Messages from late requests are swallowed once the session is no longer the room's, so the next
// user does not see them.
void InternalRoomState::notice(const QString &text)
{
    if (!ownsSession())
        return;
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

// Cancelling first means that at most one poll timer runs, however often this is called.
void InternalRoomState::startPolling()
{
    m_pollTimer.cancel();
    if (!m_activeTab || m_closed)
        return;
    // After the frame that shows the room.
    QTimer::singleShot(0, this, [this] {
        if (isActive())
            load();
    });
    schedulePoll();
}

// Arms itself again on each tick, even when the tick did nothing, so polling resumes by itself
// when the room comes back to the front. During a search no tick loads, which leaves the results
// in place.
void InternalRoomState::schedulePoll()
{
    m_pollTimer = m_clock->singleShot(pollInterval, [this] {
        if (isActive() && !m_searchOpen) {
            load();
            queueTarget();
        }
        schedulePoll();
    });
}

void InternalRoomState::lifecycleChanged(rt::AppLifecycleState state)
{
    // Has to be read before m_lifecycle is overwritten. Returning from merely inactive does not
    // load.
    const bool wasBackground = m_lifecycle == rt::AppLifecycleState::hidden || m_lifecycle == rt::AppLifecycleState::paused;
    m_lifecycle = state;
    if (wasBackground && state == rt::AppLifecycleState::resumed && m_activeTab)
        load();
}

// Only a known change from offline to online counts. On the first answer previous is unset, which
// does not equal false, so the opening load is not doubled.
void InternalRoomState::onConnectivity(const std::optional<bool> &previous, const std::optional<bool> &next)
{
    if (previous == false && next == true && isActive()) {
        startLoad(false, false, true);
        queueTarget();
    }
}

// A hidden room ignores events and catches up with the load that startPolling makes on its return.
void InternalRoomState::onRealtime(const RealtimeEvent &event)
{
    if (!isActive())
        return;
    if (event.normalizedType() != u"ready" && !event.affectsInternal())
        return;
    // The last argument asks for another load if one is running, since that one may have read the
    // server before this event. Ten events during a load still give a single extra one.
    startLoad(false, false, true);
    runLoadTasks(QPointer<InternalRoomState>(this), true);
}

// The list comes first, because its copy is refreshed by loads; the copy fetched for an open sheet
// is used only for messages outside the list.
std::optional<InternalMessage> InternalRoomState::find(const QString &id) const
{
    const auto it = m_messages.constFind(id);
    if (it != m_messages.cend())
        return *it;
    const auto opened = m_sheetMessages.constFind(id);
    if (opened != m_sheetMessages.cend())
        return *opened;
    return std::nullopt;
}

// Returns the held messages from oldest to newest. The pointers lead into m_messages and are valid
// only until that map changes, so they must not be kept across an insertion or a co_await.
QList<const InternalMessage *> InternalRoomState::timelineOrder() const
{
    // Sorted by reference on keys read once: a send or a poll re-sorts the whole room, and
    // copying and re-parsing every message there was most of its cost.
    struct Entry {
        qint64 value;
        const InternalMessage *message;
    };
    std::vector<Entry> entries;
    entries.reserve(m_messages.size());
    for (const InternalMessage &m : m_messages)
        entries.push_back({internalIdValue(m.id), &m});
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // Equal values fall back to the id text, so the order is the same on each call.
        return a.value != b.value ? a.value < b.value : a.message->id < b.message->id;
    });
    QList<const InternalMessage *> list;
    list.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries)
        list.append(e.message);
    return list;
}

// The same order as copies, for callers that keep the messages while the map may change.
QList<InternalMessage> InternalRoomState::timeline() const
{
    QList<InternalMessage> list;
    const QList<const InternalMessage *> order = timelineOrder();
    list.reserve(order.size());
    for (const InternalMessage *m : order)
        list.append(*m);
    return list;
}

namespace {

// The Vietnamese calendar day of an instant as a number, cheaper than building its midnight.
qint64 vietnamDay(const QDateTime &instant)
{
    const qint64 seconds = instant.toSecsSinceEpoch() + VietnamTime::offsetSeconds;
    // Integer division rounds towards zero, so times before 1970 are shifted to round down: -1
    // gives -86400 / 86400 = -1, while 0 gives day 0. Without this both would fall on the same
    // day.
    return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
}

} // namespace

QString InternalRoomState::avatarUrlOf(const QString &path) const
{
    // A room has few authors, and checking and building an address per row was a send's cost.
    const auto held = m_avatarUrls.constFind(path);
    if (held != m_avatarUrls.cend())
        return *held;
    // A path that yields no address is stored too, so it is not checked again for each row.
    return *m_avatarUrls.insert(path, internalAvatarUrl(path).value_or(QString()));
}

QString InternalRoomState::clockTextOf(const QDateTime &instant) const
{
    // Past the last hour the text is the clock time alone, which no later minute changes.
    if (VietnamTime::isUnset(instant) || instant.msecsTo(m_now) < 3600 * 1000)
        return VietnamTime::timelineTime(instant, m_now);
    // Keyed by the instant. At 10:30 a message from 9:20 is 70 minutes old and is stored, while
    // one from 9:50 is worked out anew because its text may still change.
    const qint64 key = instant.toMSecsSinceEpoch();
    const auto held = m_clockTexts.constFind(key);
    if (held != m_clockTexts.cend())
        return *held;
    return *m_clockTexts.insert(key, VietnamTime::timelineTime(instant, m_now));
}

// Works out what a row shows. The next older message is needed only for the day heading; null
// stands for the first message and always gives a heading when there is a time.
InternalRow InternalRoomState::rowFor(const InternalMessage &m, const InternalMessage *older) const
{
    InternalRow row;
    row.message = m;
    row.mine = m_session && m.authorId == m_session->user().id;
    row.avatarUrl = avatarUrlOf(m.avatarUrl);
    if (!m.replyToId.isEmpty()) {
        // Only loaded messages can be quoted. For one further back, or one since recalled, the
        // general wording appears, so a recalled text does not live on in replies.
        const auto replied = m_messages.constFind(m.replyToId);
        row.replyQuote = replied == m_messages.cend() || replied->recalled
                             ? QStringLiteral("Trả lời một tin nhắn")
                             : replied->authorName + QStringLiteral(": ") + replied->text;
    }
    const auto task = m_tasks.constFind(m.id);
    if (task != m_tasks.cend())
        row.taskLabel = task->title + QStringLiteral(" · ") + internalTaskStatus(task->status);
    if (m.createdAt) {
        QStringList parts;
        if (m.pinned)
            parts << QStringLiteral("Đã ghim");
        parts << clockTextOf(*m.createdAt);
        if (row.mine && m.seenCount > 0)
            parts << QStringLiteral("Đã xem ") + QString::number(m.seenCount);
        row.footer = parts.join(QStringLiteral(" · "));
        // Days change at midnight in Vietnam, which is 17:00 UTC. Messages from 16:59 and 17:01
        // UTC therefore get separate headings although their UTC date is the same.
        if (!older || !older->createdAt || vietnamDay(*older->createdAt) != vietnamDay(*m.createdAt))
            row.dayLabel = VietnamTime::dayLabel(*m.createdAt, m_now);
    }
    return row;
}

// Builds all rows anew from the held messages, tasks and time. Methods that change one of these
// call it afterwards; changing the maps alone shows nothing.
void InternalRoomState::rebuild()
{
    const QList<const InternalMessage *> list = timelineOrder();
    QList<InternalRow> rows(list.size());
    // Starting as placed suppresses the divider during a search and when no read position is
    // known.
    bool dividerPlaced = m_searchOpen || !m_unreadAnchor;
    const qint64 anchor = m_unreadAnchor ? internalIdValue(*m_unreadAnchor) : 0;
    // Filled from the end: the model holds the newest first.
    for (int i = 0; i < list.size(); ++i) {
        // Of three messages the oldest, i = 0, goes to row 2 and the newest to row 0.
        InternalRow &row = rows[list.size() - 1 - i];
        row = rowFor(*list.at(i), i > 0 ? list.at(i - 1) : nullptr);
        // The divider belongs to the oldest message after the anchor. With the anchor at 40 and
        // messages 38, 40, 43 and 45, it stands at 43, and the flag keeps 45 from getting one too.
        if (!dividerPlaced && internalIdValue(list.at(i)->id) > anchor) {
            row.unreadDivider = true;
            dividerPlaced = true;
        }
    }
    m_model->setRows(std::move(rows));
    ++m_revisionCounter;
    emit stateChanged();
}

QVariant InternalRoomState::failureValue() const
{
    return m_failure ? widgets::PanelError::from(*m_failure).toVariant() : QVariant();
}

// Offline comes first, since an empty list says nothing about the room while it cannot be loaded.
QString InternalRoomState::emptyText() const
{
    if (!online())
        return QStringLiteral("Đang ngoại tuyến");
    if (!m_query.isEmpty())
        return QStringLiteral("Không tìm thấy tin nhắn.");
    return QStringLiteral("Chưa có tin nhắn Nội bộ.");
}

// Looks through the held messages only, skips recalled ones and takes the newest pin. A pinned
// message without text, such as a photo, gets a general label.
QString InternalRoomState::pinnedText() const
{
    if (m_searchOpen)
        return {};
    const InternalMessage *newest = nullptr;
    for (const InternalMessage &m : m_messages)
        if (m.pinned && !m.recalled && (!newest || internalNewerThan(m, *newest)))
            newest = &m;
    if (!newest)
        return {};
    return newest->text.isEmpty() ? QStringLiteral("Tin nhắn đã ghim") : newest->text;
}

QString InternalRoomState::replyTitle() const
{
    return m_replyTo ? QStringLiteral("Trả lời ") + m_replyTo->authorName : QString();
}

// Gives one message as a map with the role names as keys, for a sheet outside the list. An unknown
// id gives an empty map.
QVariantMap InternalRoomState::rowOf(const QString &messageId) const
{
    const std::optional<InternalMessage> m = find(messageId);
    if (!m)
        return {};
    const InternalRow row = rowFor(*m, nullptr);
    QVariantMap map;
    const QHash<int, QByteArray> names = m_model->roleNames();
    // The same fields as a list row, so one bubble draws both.
    InternalMessagesModel single;
    // A temporary model with a single row answers for each role, so a role added to the model
    // appears here without further work.
    single.setRows({row});
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromLatin1(it.value()), single.data(single.index(0), it.key()));
    // rowFor got no older message and so set a day heading, which has no place in a single bubble.
    map.insert(QStringLiteral("dayLabel"), QString());
    return map;
}

void InternalRoomState::putMessage(const InternalMessage &m)
{
    m_messages.insert(m.id, m);
}

// A message known only from an open sheet is updated there. Putting it into m_messages would show
// it in the list with a gap after it, and paging back would start from it.
void InternalRoomState::replaceMessage(const InternalMessage &m)
{
    if (!m_messages.contains(m.id) && m_sheetMessages.contains(m.id))
        m_sheetMessages.insert(m.id, m);
    else
        m_messages.insert(m.id, m);
}

// Decides whether a load may start. An ordinary request gives way to a running one; a replacing
// request goes ahead, because the running load was made for another query.
void InternalRoomState::startLoad(bool older, bool replace, bool enqueueIfBusy)
{
    if (!ownsSession() || !online())
        return;
    if (m_loading && !replace) {
        if (enqueueIfBusy)
            m_reloadQueued = true;
        return;
    }
    runLoad(QPointer<InternalRoomState>(this), older, replace);
}

// Fetches one page and merges it. With older set it continues before the oldest held message, with
// replace it starts from an empty list, and otherwise it refreshes the newest page.
QCoro::Task<> InternalRoomState::runLoad(QPointer<InternalRoomState> self, bool older, bool replace)
{
    // Each load takes a new number. After a wait, a differing m_generation means that a later load
    // has taken over, and this one's result is dropped.
    const qint64 n = ++self->m_generation;
    const QString q = self->m_query;
    std::optional<QString> cursor;
    // Cursor and wasEmpty must both be taken before replace clears the messages.
    if (older && !self->m_messages.isEmpty())
        cursor = self->timelineOrder().constFirst()->id;
    const bool wasEmpty = self->m_messages.isEmpty();
    self->m_loading = true;
    self->m_failure.reset();
    if (replace)
        self->m_messages.clear();
    self->rebuild();

    const AuthSessionPtr session = self->m_session;
    const std::shared_ptr<InternalRepository> repository = self->m_repository;
    std::optional<ApiFailure> failure;
    std::optional<InternalRoomPage> page;
    std::optional<InternalRoomPage> second;
    bool secondMade = false;
    QString first;
    bool stale = false;
    try {
        InternalRoomPage fetched = co_await repository->room(session, cursor, q);
        if (!self || !self->ownsSession() || self->m_generation != n) {
            stale = true;
        } else {
            page = std::move(fetched);
            if (!page->messages.isEmpty())
                first = page->messages.constFirst().id;
            const qint64 firstValue = internalIdValue(first);
            const bool olderHeld = std::any_of(self->m_messages.cbegin(), self->m_messages.cend(),
                                               [&](const InternalMessage &m) { return internalIdValue(m.id) < firstValue; });
            // A new revision means that older messages may have changed as well, for instance by a
            // recall. If some are held from before this page, the page before it is fetched too;
            // paging back and searching skip this.
            if (!older && q.isEmpty() && self->m_revision && !page->revision.isEmpty() && page->revision != *self->m_revision
                && !first.isEmpty() && olderHeld) {
                secondMade = true;
                std::optional<ApiFailure> refused;
                try {
                    InternalRoomPage before = co_await repository->room(session, first, QString());
                    second = std::move(before);
                } catch (const ApiFailure &e) {
                    // Only a lost right fails the load; the rest goes on without the page before.
                    if (emptiesRoom(e))
                        refused = e;
                }
                if (refused) {
                    failure = refused;
                    // Without a page the merge below is skipped and the failure branch runs, which
                    // empties the room.
                    page.reset();
                } else if (!self || !self->ownsSession() || self->m_generation != n) {
                    stale = true;
                }
            }
        }
    } catch (const ApiFailure &e) {
        failure = e;
    } catch (const std::exception &) {
        // Covers answers that could not be read, so the load still ends with a message and
        // m_loading is cleared.
        failure = ApiFailure(QStringLiteral("Dữ liệu Nội bộ chưa hợp lệ. Hãy thử lại."));
    }
    if (!self)
        co_return;

    if (page && !stale) {
        self->m_page = page;
        // A refresh of the newest page says nothing about how far back the room goes. If its
        // hasMore were taken over in a filled room, it would replace the answer of the oldest
        // page.
        if (cursor || wasEmpty || replace)
            self->m_hasMore = page->hasMore;
        if (q.isEmpty()) {
            // Set once and then kept, so the divider stays where the user found it while reading
            // moves the read position on.
            if (!self->m_unreadAnchor)
                self->m_unreadAnchor = page->lastReadId;
            if (!older && !page->revision.isEmpty())
                self->m_revision = page->revision;
        }
        if (secondMade) {
            const qint64 firstValue = internalIdValue(first);
            // After a change of revision everything older than the new page is dropped, as it may
            // be out of date. If the page holds 60 to 90 and messages from 20 on are held, 20 to
            // 59 go, and the second page fills the part just before 60. Earlier ones come back by
            // paging.
            for (auto it = self->m_messages.begin(); it != self->m_messages.end();) {
                if (internalIdValue(it.key()) < firstValue)
                    it = self->m_messages.erase(it);
                else
                    ++it;
            }
            self->m_hasMore = second ? second->hasMore : page->hasMore;
            // The page taken by the revision check is merged whole.
            if (second)
                for (const InternalMessage &m : second->messages)
                    self->putMessage(m);
        }
        // The read position only moves forward; a page fetched before the last read mark must not
        // set it back.
        if (internalIdValue(self->m_readThrough.value_or(QString())) < internalIdValue(page->lastReadId))
            self->m_readThrough = page->lastReadId;
        for (const InternalMessage &m : page->messages)
            if (isInternalMessageId(m.id))
                self->putMessage(m);
        self->rebuild();
        if (!self->m_searchOpen) {
            self->checkRead();
            if (wasEmpty)
                runLoadTasks(self, true);
        }
    } else if (failure && self->ownsSession() && self->m_generation == n) {
        self->m_failure = failure;
        // A refused room must not leave company messages on screen. After other failures the old
        // ones stay beside the error.
        if (emptiesRoom(*failure)) {
            self->m_messages.clear();
            self->m_tasks.clear();
            self->m_page.reset();
        }
        self->rebuild();
    }

    // A superseded load leaves m_loading alone, because the flag now belongs to the later one.
    if (self->m_closed || self->m_generation != n)
        co_return;
    self->m_loading = false;
    self->rebuild();
    if (self->m_reloadQueued) {
        // Cleared before loading, so the queued request runs once and does not repeat itself.
        self->m_reloadQueued = false;
        if (self->isActive())
            self->load();
    }
}

// Fetches the tasks for both the labels in the room and the task list. The caller must pass a live
// pointer, since the session is read before any test. With quiet set, a failure gives an empty
// list; otherwise it is thrown to the caller.
QCoro::Task<QList<InternalTask>> InternalRoomState::runLoadTasks(QPointer<InternalRoomState> self, bool quiet)
{
    const AuthSessionPtr session = self->m_session;
    const std::shared_ptr<InternalRepository> repository = self->m_repository;
    QList<InternalTask> tasks;
    std::optional<ApiFailure> failure;
    try {
        tasks = co_await repository->tasks(session);
    } catch (const ApiFailure &e) {
        failure = e;
    }
    if (!failure) {
        if (self && self->ownsSession()) {
            // The map is replaced as a whole, so tasks that no longer exist lose their label.
            // Tasks without a message are left out of it but are still in the returned list.
            self->m_tasks.clear();
            for (const InternalTask &t : tasks)
                if (!t.messageId.isEmpty())
                    self->m_tasks.insert(t.messageId, t);
            self->rebuild();
        }
        co_return tasks;
    }
    // Labels go only when the right to them is lost; a failed connection leaves them standing.
    if (self && self->ownsSession() && emptiesRoom(*failure)) {
        self->m_tasks.clear();
        self->rebuild();
    }
    if (quiet)
        co_return QList<InternalTask>();
    throw *failure;
}

void InternalRoomState::scrolled(double offset)
{
    m_offset = offset;
    checkRead();
}

// Starts the wait before messages count as read. Each call restarts it, so during a quick scroll
// nothing is sent until the offset has rested for half a second.
void InternalRoomState::checkRead()
{
    if (!isActive() || !online() || m_searchOpen || !nearLatest() || m_messages.isEmpty() || !m_page)
        return;
    m_readTimer.cancel();
    m_readTimer = m_clock->singleShot(readDelay, [this] {
        // Tested again because the tab, session, network or scroll position may have changed
        // during the delay. runRead also relies on the list not being empty.
        if (!isActive() || !ownsSession() || !online() || m_searchOpen || !nearLatest() || m_messages.isEmpty())
            return;
        runRead(QPointer<InternalRoomState>(this));
    });
}

QCoro::Task<> InternalRoomState::runRead(QPointer<InternalRoomState> self)
{
    const QString last = self->timelineOrder().constLast()->id;
    // Nothing is sent when the newest message is already covered, which keeps the regular polls
    // from repeating the same mark.
    if (internalIdValue(self->m_readThrough.value_or(QString())) >= internalIdValue(last))
        co_return;
    const AuthSessionPtr session = self->m_session;
    const std::shared_ptr<InternalRepository> repository = self->m_repository;
    try {
        const QString confirmed = co_await repository->read(session, last);
        // Compared with the position held now, not the one from before the wait, as a load may
        // have moved it further meanwhile.
        if (self && self->ownsSession()
            && internalIdValue(confirmed) > internalIdValue(self->m_readThrough.value_or(QString())))
            self->m_readThrough = confirmed;
    } catch (...) {
        // Read marks fail silently; the next scroll or load tries again.
    }
}

// Closing the search reloads the room only if a query was in force; opening it and closing it
// again unused keeps the messages. The pending debounce is cancelled so that a late query does not
// filter the normal room.
void InternalRoomState::toggleSearch()
{
    m_searchDebounce.cancel();
    m_searchOpen = !m_searchOpen;
    if (!m_searchOpen && !m_query.isEmpty()) {
        m_searchText.clear();
        m_query.clear();
        startLoad(false, true, false);
    }
    rebuild();
}

// Each keystroke restarts the delay, so only the text left after a pause is searched.
void InternalRoomState::searchChanged(const QString &text)
{
    m_searchText = text;
    m_searchDebounce.cancel();
    m_searchDebounce = m_clock->singleShot(searchDelay, [this] {
        if (m_closed)
            return;
        const QString trimmed = m_searchText.trimmed();
        // Compared after trimming, so typing a space at the end starts no new search.
        if (trimmed == m_query)
            return;
        m_query = trimmed;
        // Replaces the list and overtakes a load still running for the previous query, whose
        // answer is then dropped by its number.
        startLoad(false, true, false);
        emit stateChanged();
    });
}

} // namespace vudar::internal
