// Opening, the timeline and its pages, the conversation's refetch and the refreshes.
#include "features/chat/chat_screen_state.h"

#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/display_clock.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/repositories/repository_providers.h"
#include "runtime/navigator.h"
#include "shared/widgets/panels/panels.h"

#include <QQuickWindow>

namespace vudar::chat {

namespace {

// Gathers a burst of events into one refresh. The delay runs from the first event; later ones
// don't push it back.
constexpr std::chrono::milliseconds realtimeDelay{180};
constexpr std::chrono::seconds pollInterval{12};
// The poll skips a tick while the last event is younger than this. An event 4 seconds before a
// tick skips that one, and the next tick finds it 16 seconds old.
constexpr std::chrono::seconds realtimeQuiet{10};
constexpr std::chrono::seconds detailsInterval{45};

} // namespace

ChatScreenState::ChatScreenState(QObject *parent) : ScreenState(parent), m_model(new ChatMessagesModel(this)) {}

ChatScreenState::~ChatScreenState()
{
    m_closed = true;
    m_realtimeTimer.cancel();
    m_pollTimer.cancel();
    // A recorded clip that is not being sent is discarded with the screen; during a send it is
    // left alone.
    if (!m_sending && m_pendingVoice)
        m_pendingVoice->clip.discard();
    // With no draft restored or edited, the composer holds nothing worth keeping, and saving it
    // could blank a stored draft.
    if (m_opened && (m_draftRestored || m_draftEdited) && m_draftDatabase) {
        // Saved without waiting: the database outlives the screen.
        auto save = [](std::shared_ptr<LocalDatabase> db, QString id, QString text) -> QCoro::Task<> {
            try {
                co_await db->saveDraft(id, text);
            } catch (...) {
            }
        };
        // The lambda captures nothing and takes its arguments by value, so the coroutine can go on
        // after this object is destroyed. It swallows a failure, as no screen is left to show it.
        save(m_draftDatabase, m_draftConversationId, m_composerText);
    }
    // Letting go of the providers may end loads at once; they find the screen closed while all
    // of its fields are still there.
    watcher().reset();
}

void ChatScreenState::setConversationValue(const QVariant &value)
{
    // Ignored once the screen has opened: starting() has taken the draft's conversation id by
    // then, and a swap would mix two conversations.
    if (m_opened || !value.canConvert<Conversation>())
        return;
    m_openedConversation = value.value<Conversation>();
    emit conversationChanged();
}

void ChatScreenState::setTimelineView(QQuickItem *view)
{
    if (m_timelineView == view)
        return;
    m_timelineView = view;
    emit timelineViewChanged();
    scheduleReadReceipt();
}

rt::SnackBars *ChatScreenState::snackBars() const
{
    return m_snackBars ? m_snackBars.data() : rt::SnackBars::of(this);
}

void ChatScreenState::setSnackBars(rt::SnackBars *bars)
{
    if (m_snackBars == bars)
        return;
    m_snackBars = bars;
    emit snackBarsChanged();
}

QVariant ChatScreenState::pageError() const
{
    return m_pageError ? widgets::PanelError::from(*m_pageError).toVariant() : QVariant();
}

QString ChatScreenState::subtitle() const
{
    const ConversationData &c = *conversation();
    if (c.pageName && !c.pageName->isEmpty())
        return *c.pageName;
    if (c.sourceName && !c.sourceName->isEmpty())
        return *c.sourceName;
    return QString::fromUtf8("Hội thoại");
}

void ChatScreenState::starting(rt::ProviderContainer &c)
{
    m_opened = true;
    m_lifecycle = rt::AppLifecycle::instance().state();
    m_lifecycleSubscription = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState s) { lifecycleChanged(s); });
    m_draftDatabase = c.read(localDatabaseProvider);
    m_repository = c.read(inboxRepositoryProvider);
    m_clock = c.read(displayClockSourceProvider);
    // The conversation must be set by now. Its id is kept for the draft on its own, apart from
    // later refreshes of the details.
    m_draftConversationId = m_openedConversation->id;
    const std::optional<MobileCapabilities> capabilities = c.read(settledCapabilitiesProvider);
    // locked() applies only to a screen opened with workspace access: losing that access can lock
    // it, never having had it does not.
    m_openedWithWorkspaceAccess = capabilities && capabilities->viewWorkspace;
    // The user this screen belongs to; rebuild() closes the screen as soon as the active one
    // differs.
    m_openedPrincipal = c.read(activePrincipalProvider);
    m_principal = m_openedPrincipal;
    m_capabilities = capabilities;
    m_now = clockNow();
}

void ChatScreenState::containerGone()
{
    m_closed = true;
}

void ChatScreenState::started()
{
    // None of these is awaited, so a slow answer doesn't hold back the others.
    QPointer<ChatScreenState> self(this);
    restoreChat(self);
    refreshConversationDetails(self, false);
    loadPage(self);
    loadNotes(self);
    startPoll();
}

void ChatScreenState::rebuild(rt::ProviderWatcher &w)
{
    m_capabilities = w.watch(settledCapabilitiesProvider);
    m_now = w.watch(displayClockProvider);
    m_session = sessionOf(w.watch(authControllerProvider));
    m_principal = w.watch(activePrincipalProvider);
    // Checked before the timeline is built, so no row is made and no event is listened to on
    // behalf of another user.
    if (m_principal != m_openedPrincipal) {
        closeForOtherPrincipal();
        return;
    }
    if (!locked()) {
        w.listen(realtimeEventsProvider, [this](const rt::AsyncValue<RealtimeEvent> &next) {
            if (next.hasData())
                queueRealtimeRefresh(next.value());
        });
    }
    rebuildTimeline();
    emit stateChanged();
    scheduleReadReceipt();
}

void ChatScreenState::closeForOtherPrincipal()
{
    // Nothing of the old user stays on screen, and nothing started for them lands here.
    if (m_closed)
        return;
    // Set before the lists are emptied, so a rebuild or a new load set off by the signals below
    // stops at its first check.
    m_closed = true;
    m_realtimeTimer.cancel();
    m_pollTimer.cancel();
    m_lastPage.reset();
    m_olderMessages.clear();
    m_notes.clear();
    m_ownSends.clear();
    m_timeline.clear();
    m_shown.clear();
    m_latestConversation.reset();
    // Emptied directly, because rebuildTimeline() returns early once m_closed is set.
    m_model->setTimeline({});
    setComposer(QString());
    emit conversationChanged();
    emit stateChanged();
}

bool ChatScreenState::locked() const
{
    if (m_closed && m_opened)
        return true;
    // Capabilities that are not known count as no access here, so a screen opened with access then
    // depends on the assignee.
    if (!m_openedWithWorkspaceAccess || (m_capabilities && m_capabilities->viewWorkspace))
        return false;
    const std::optional<QString> assignee = conversation()->assignedUserId;
    // Without workspace access the conversation stays open to its assignee: assigned user "7" and
    // session user "7" unlock it, while a missing assignee or session locks it.
    return !(assignee && m_session && *assignee == m_session->user().id);
}

QString ChatScreenState::pageStatus() const
{
    // An error comes before a page already loaded: a failed refresh keeps m_lastPage and its rows,
    // but the status stays "error" until applyPage() clears it.
    if (m_pageError)
        return QString::fromUtf8("error");
    if (!m_lastPage)
        return QString::fromUtf8("loading");
    return QString::fromUtf8("ready");
}

bool ChatScreenState::hasMore() const
{
    if (m_timeline.isEmpty())
        return false;
    // Once an older page is in, its cursor decides, even when it is empty. The first page's cursor
    // could lead back to messages already loaded.
    if (m_olderLoaded)
        return m_olderCursor && !m_olderCursor->isEmpty();
    return m_lastPage && m_lastPage->nextCursor && !m_lastPage->nextCursor->isEmpty();
}

void ChatScreenState::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    // A query left behind would keep the timeline filtered after the search is closed.
    if (!searching)
        m_searchQuery.clear();
    rebuildTimeline();
    emit stateChanged();
    scheduleReadReceipt();
}

void ChatScreenState::setSearchQuery(const QString &text)
{
    // Compared in this form, so going from "abc" to "Abc " rebuilds nothing.
    const QString query = text.trimmed().toLower();
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    rebuildTimeline();
    emit stateChanged();
}

ChatScreenState::Owner ChatScreenState::owner() const
{
    // Loads take this before they wait and hand it to an owner check afterwards, so an answer
    // asked for under another user or access can be told apart.
    return {m_principal, conversation()->id, workspaceRead()};
}

std::optional<bool> ChatScreenState::workspaceRead() const
{
    if (!m_capabilities)
        return std::nullopt;
    return m_capabilities->viewWorkspace;
}

QDateTime ChatScreenState::clockNow() const
{
    return (m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc()).toUTC();
}

bool ChatScreenState::routeIsCurrent() const
{
    const rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    // A screen outside a navigator or a route counts as current.
    return !navigator || !route || navigator->isCurrent(*route);
}

void ChatScreenState::showSnack(const QString &text)
{
    if (rt::SnackBars *bars = snackBars())
        bars->show(text);
}

void ChatScreenState::setComposer(const QString &text)
{
    if (m_composerText == text)
        return;
    m_composerText = text;
    emit composerTextChanged();
    emit composerReplaced(text);
}

ChatRow ChatScreenState::rowFor(const ChatMessage &message) const
{
    ChatRow row;
    row.message = message;
    row.canRetry = retryOffered(message);
    row.recoveryLabel = recoveryLabelFor(message);
    return row;
}

void ChatScreenState::rebuildTimeline()
{
    if (m_closed)
        return;
    const QList<ChatMessage> page = m_lastPage ? m_lastPage->items : QList<ChatMessage>();
    m_timeline = mergeTimeline(m_olderMessages, page, m_notes);
    m_shown = searchTimeline(m_timeline, m_searchQuery);
    QList<ChatRow> rows;
    rows.reserve(m_shown.size());
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        ChatRow row = rowFor(m_shown.at(i));
        // The neighbours come from the filtered list, so each placement fits the rows that are on
        // screen.
        row.placement = timelinePlacement(m_shown.at(i), i > 0 ? &m_shown.at(i - 1) : nullptr,
                                          i + 1 < m_shown.size() ? &m_shown.at(i + 1) : nullptr, m_now);
        rows.push_back(std::move(row));
    }
    m_model->setTimeline(rows);
    // Comes after the model has its rows, so there is something to scroll to. It happens once per
    // screen; placeNewest() shares the flag.
    if (!m_timeline.isEmpty() && !m_initialScrollDone) {
        m_initialScrollDone = true;
        emit scrollToLatestRequested();
    }
}

void ChatScreenState::applyPage(const ChatMessagesPage &page)
{
    m_lastPage = page;
    // Must precede rebuildTimeline(), which reads m_lastPage and knows nothing of m_ownSends.
    keepOwnSends(*m_lastPage);
    m_pageError.reset();
    // A new first page may be read again.
    m_attemptedReceipts.clear();
    rebuildTimeline();
}

std::optional<ChatMessage> ChatScreenState::shownMessage(const QString &id) const
{
    // Searches the whole timeline, so a message hidden by the search query is found as well.
    for (const ChatMessage &m : m_timeline)
        if (m->id == id)
            return m;
    return std::nullopt;
}

QCoro::Task<> ChatScreenState::loadPage(QPointer<ChatScreenState> self)
{
    if (!self || self->m_closed)
        co_return;
    // Each call outdates those before it: with loads 4 and 5 under way, the answer to 4 finds 5
    // here and is dropped, whichever comes first.
    const quint64 generation = ++self->m_pageGeneration;
    const Owner started = self->owner();
    // A copy held by the coroutine, so the request doesn't depend on the screen staying alive.
    const InboxRepository repository = *self->m_repository;
    self->m_pageBusy = true;
    std::optional<ChatMessagesPage> page;
    std::optional<ApiFailure> failure;
    try {
        page = co_await repository.messagesPage(started.conversationId);
    } catch (const ApiFailure &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = ApiFailure(QString::fromUtf8(error.what()));
    }
    if (!self || generation != self->m_pageGeneration || !self->sameOwner(started))
        co_return;
    // Stays set after a failure, which holds read receipts back until a later load succeeds.
    self->m_pageBusy = bool(failure);
    if (page) {
        self->applyPage(*page);
    } else {
        self->m_pageError = failure;
    }
    emit self->stateChanged();
    self->scheduleReadReceipt();
}

QCoro::Task<> ChatScreenState::loadNotes(QPointer<ChatScreenState> self)
{
    if (!self || self->m_closed)
        co_return;
    // Notes count their own generations, so a new page load doesn't discard notes still on their
    // way.
    const quint64 generation = ++self->m_notesGeneration;
    const Owner started = self->owner();
    const InboxRepository repository = *self->m_repository;
    QList<ChatMessage> notes;
    try {
        notes = co_await repository.conversationNotes(started.conversationId);
    } catch (...) {
        // The timeline then shows no notes.
    }
    if (!self || generation != self->m_notesGeneration || !self->sameOwner(started))
        co_return;
    self->m_notes = notes;
    self->rebuildTimeline();
    emit self->stateChanged();
}

void ChatScreenState::retryPage()
{
    loadPage(QPointer<ChatScreenState>(this));
}

void ChatScreenState::loadOlder()
{
    if (m_loadingOlder)
        return;
    const std::optional<QString> cursor = m_olderLoaded ? m_olderCursor
                                                        : (m_lastPage ? m_lastPage->nextCursor : std::nullopt);
    if (!cursor || cursor->isEmpty())
        return;
    runLoadOlder(QPointer<ChatScreenState>(this), *cursor);
}

QCoro::Task<> ChatScreenState::runLoadOlder(QPointer<ChatScreenState> self, QString cursor)
{
    // Set before the first wait, so a further loadOlder() returns instead of asking for the same
    // cursor twice.
    self->m_loadingOlder = true;
    emit self->stateChanged();
    const Owner started = self->owner();
    const InboxRepository repository = self->container()->container().read(inboxRepositoryProvider);
    try {
        const ChatMessagesPage page = co_await repository.messagesPage(started.conversationId, cursor);
        if (self && self->sameOwner(started)) {
            // Ids already held are dropped and the rest goes in front, which keeps the list oldest
            // first: page [3, 4, 5] before [5, 6] gives [3, 4, 5, 6].
            QSet<QString> known;
            for (const ChatMessage &m : self->m_olderMessages)
                known.insert(m->id);
            QList<ChatMessage> kept;
            for (const ChatMessage &m : page.items)
                if (!known.contains(m->id))
                    kept.push_back(m);
            kept.append(self->m_olderMessages);
            self->m_olderMessages = kept;
            // Goes through the whole page and not just the kept messages, so an id already held
            // also becomes eligible for receipts.
            if (page.readReceiptSupported)
                for (const ChatMessage &m : page.items)
                    self->m_olderReceiptIds.insert(m->id);
            // Moves on only after success; a failed load leaves the cursor for the next try at the
            // same page.
            self->m_olderCursor = page.nextCursor;
            self->m_olderLoaded = true;
            self->rebuildTimeline();
        }
    } catch (const ApiFailure &error) {
        if (self && self->sameOwner(started))
            self->showSnack(error.message());
    } catch (...) {
    }
    if (!self)
        co_return;
    // Reset after a failure or a change of owner too, or no older page could be asked for again.
    self->m_loadingOlder = false;
    emit self->stateChanged();
}

void ChatScreenState::sync()
{
    QPointer<ChatScreenState> self(this);
    loadPage(self);
    loadNotes(self);
    refreshConversationDetails(self, true);
}

QCoro::Task<bool> ChatScreenState::refreshConversationDetails(QPointer<ChatScreenState> self, bool force)
{
    // A forced call goes ahead beside a running refresh and outdates it through the generation; an
    // unforced one yields. The result is true only when a fresh conversation was taken.
    if (!self || self->m_closed || (self->m_detailsRefreshing && !force))
        co_return false;
    const Owner started = self->owner();
    const quint64 generation = ++self->m_detailsGeneration;
    self->m_detailsRefreshing = true;
    // Counted from the start of the request, so a failed refresh also waits out detailsInterval in
    // recoverMessages().
    self->m_detailsRefreshedAt = self->clockNow();
    const InboxRepository repository = *self->m_repository;
    bool taken = false;
    try {
        const Conversation fresh = co_await repository.conversation(started.conversationId);
        if (self && generation == self->m_detailsGeneration && fresh->id == started.conversationId
            && self->sameRefreshOwner(started)) {
            self->m_latestConversation = fresh;
            self->liftMessengerRejection(fresh);
            emit self->conversationChanged();
            self->rebuildTimeline();
            emit self->stateChanged();
            taken = true;
        }
    } catch (...) {
    }
    // Only the latest refresh may clear the flag; an outdated one ending first would report that
    // nothing is running.
    if (self && generation == self->m_detailsGeneration)
        self->m_detailsRefreshing = false;
    co_return taken;
}

void ChatScreenState::queueRealtimeRefresh(const RealtimeEvent &event)
{
    const QString type = event.type().trimmed().toLower();
    // A "ready" event refreshes whatever conversation it names; any other must concern the inbox
    // or a note, and this conversation.
    if (type != u"ready") {
        if (!event.affectsInbox() && type != u"internal_note")
            return;
        if (event.conversationId() != conversation()->id)
            return;
    }
    scheduleRealtimeRefresh();
}

void ChatScreenState::scheduleRealtimeRefresh()
{
    if (m_closed)
        return;
    m_lastRealtimeAt = clockNow();
    m_realtimePending = true;
    // An event during a refresh only leaves m_realtimePending set, which refreshRealtime() picks
    // up at its end; one during the delay is covered by the timer already running.
    if (m_realtimeRefreshing || m_realtimeTimerActive)
        return;
    m_realtimeTimerActive = true;
    m_realtimeTimer = m_clock->singleShot(realtimeDelay, [this] {
        m_realtimeTimerActive = false;
        refreshRealtime(QPointer<ChatScreenState>(this));
    });
}

QCoro::Task<> ChatScreenState::refreshRealtime(QPointer<ChatScreenState> self)
{
    if (!self || self->m_closed)
        co_return;
    self->m_realtimeRefreshing = true;
    const Owner started = self->owner();
    // Cleared before the loads begin, so an event that arrives during them sets it again and leads
    // to one more refresh.
    self->m_realtimePending = false;
    // Not awaited: m_realtimeRefreshing spans the page and the details, not the notes.
    self->loadNotes(self);
    // Both together: the page and the conversation.
    QCoro::Task<> page = self->loadPage(self);
    QCoro::Task<bool> details = self->refreshConversationDetails(self, false);
    // QCoro tasks start when they are called, so both requests are under way before this first
    // wait.
    co_await page;
    co_await details;
    if (!self)
        co_return;
    self->m_realtimeRefreshing = false;
    if (!self->sameRefreshOwner(started)) {
        self->m_realtimePending = false;
        co_return;
    }
    if (self->m_realtimePending)
        self->scheduleRealtimeRefresh();
}

void ChatScreenState::startPoll()
{
    // A single shot that sets itself up again after each tick, even when recoverMessages() had
    // nothing to do, so polling resumes by itself once its conditions hold.
    m_pollTimer = m_clock->singleShot(pollInterval, [this] {
        recoverMessages();
        startPoll();
    });
}

void ChatScreenState::recoverMessages()
{
    if (m_closed || m_lifecycle != rt::AppLifecycleState::resumed || !routeIsCurrent() || m_sending || m_loadingOlder)
        return;
    const QDateTime now = clockNow();
    // Before the first event there is no time to compare, and the poll goes ahead.
    if (m_lastRealtimeAt && m_lastRealtimeAt->msecsTo(now) < std::chrono::milliseconds(realtimeQuiet).count())
        return;
    QPointer<ChatScreenState> self(this);
    loadPage(self);
    // The details are polled only with a messenger window or a rejection. After a refresh at
    // second 0, the ticks at 12, 24 and 36 are too early and the one at 48 asks again.
    const bool atStake = conversation()->messengerWindow || m_messengerRejection;
    if (atStake
        && (!m_detailsRefreshedAt || m_detailsRefreshedAt->msecsTo(now) >= std::chrono::milliseconds(detailsInterval).count()))
        refreshConversationDetails(self, false);
}

void ChatScreenState::lifecycleChanged(rt::AppLifecycleState state)
{
    m_lifecycle = state;
    if (state != rt::AppLifecycleState::resumed || m_closed)
        return;
    // Receipts that failed or were refused earlier may be tried again after a return to the
    // foreground.
    m_attemptedReceipts.clear();
    m_refusedReceipts.clear();
    QPointer<ChatScreenState> self(this);
    loadPage(self);
    loadNotes(self);
    refreshConversationDetails(self, false);
}

} // namespace vudar::chat
