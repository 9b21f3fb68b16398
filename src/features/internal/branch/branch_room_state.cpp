// The branch room's life: its guards, the listeners on scope, rights, session, connectivity and
// page, the poll and the realtime wake, and the timeline with its kept pages, older pages, read
// marks and attachments.
#include "features/internal/branch/branch_room_state.h"

#include "core/internal/branch_room_realtime.h"
#include "core/platform/attachment_opener.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/session_providers.h"
#include "core/utils/vietnam_time.h"
#include "runtime/navigator.h"
#include "shared/widgets/panels/panels.h"

#include <algorithm>

namespace vudar::internal {

namespace {

const QString readPath = QStringLiteral("/internal/chat/read");

// A failure without a status code counts as 0 and returns false, so a dropped connection does not
// trigger a re-read of the capabilities. The callers use true to mean that the user's rights may
// have changed on the server.
bool rereadsRights(const ApiFailure &failure)
{
    const int status = failure.statusCode().value_or(0);
    return status == 401 || status == 403 || status == 404 || status == 409;
}

QString fileIcon(const QString &mime)
{
    if (mime.startsWith(u"image/"))
        return QStringLiteral("image");
    if (mime.startsWith(u"video/"))
        return QStringLiteral("play_circle");
    if (mime.startsWith(u"audio/"))
        return QStringLiteral("headphones");
    return QStringLiteral("attach_file");
}

} // namespace

BranchRoomState::BranchRoomState(QObject *parent) : ScreenState(parent), m_model(new BranchMessagesModel(this)) {}

BranchRoomState::~BranchRoomState()
{
    // Closing comes first: from here graph() returns null, so anything the following steps set off
    // finds no container to read or invalidate.
    m_closed = true;
    m_pollTimer.cancel();
    cancelTimeline();
    if (m_sendToken)
        m_sendToken->cancel();
    // A send in flight still reads the draft's file; it is the recording's only owner then.
    if (m_mediaDraft && !m_sendToken)
        m_mediaDraft->discard();
    QObject::disconnect(m_routeConnection);
    watcher().reset();
}

// Before starting() has run, the flag is just stored. Afterwards, going inactive drops the kept
// pages and read progress, the poll is armed or stopped to match, and the rebuild comes last so
// that it sees the new flag.
void BranchRoomState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    if (!m_opened)
        return;
    if (!active)
        resetTimeline();
    schedulePoll();
    rebuildNow();
}

QVariant BranchRoomState::adminScopeValue() const
{
    return m_adminScope ? QVariant::fromValue(*m_adminScope) : QVariant();
}

// A value of any other type, including an invalid QVariant, leaves the scope empty and so clears
// the admin's choice. An equal scope returns early, which avoids a needless rebuild.
void BranchRoomState::setAdminScopeValue(const QVariant &value)
{
    std::optional<BranchRoomScope> scope;
    if (value.metaType() == QMetaType::fromType<BranchRoomScope>())
        scope = value.value<BranchRoomScope>();
    if (scope == m_adminScope)
        return;
    m_adminScope = scope;
    emit adminScopeChanged();
    rebuildNow();
}

void BranchRoomState::starting(rt::ProviderContainer &c)
{
    // m_clock and m_lifecycle must be set before the poll is scheduled, because schedulePoll()
    // gives up without a clock and reads the lifecycle through resumed(). That is why the first
    // schedulePoll() waits for started().
    m_opened = true;
    m_clock = c.read(branchRoomClockProvider);
    m_lifecycle = rt::AppLifecycle::instance().state();
    m_lifecycleSubscription = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState s) { lifecycleChanged(s); });
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        m_routeConnection = connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

void BranchRoomState::started()
{
    schedulePoll();
}

void BranchRoomState::containerGone()
{
    m_closed = true;
}

// Null once the room is closed or has no container. Every provider read in the guards goes through
// here and must handle null, since timers and coroutines can arrive late.
rt::ProviderContainer *BranchRoomState::graph() const
{
    return m_closed || !container() ? nullptr : &container()->container();
}

std::optional<BranchRoomScope> BranchRoomState::readScope() const
{
    rt::ProviderContainer *g = graph();
    return g ? g->read(branchRoomScopeProvider(request())) : std::nullopt;
}

std::optional<BranchRoomScope> BranchRoomState::readWriteScope() const
{
    rt::ProviderContainer *g = graph();
    return g ? g->read(branchWriteScopeProvider(request())) : std::nullopt;
}

bool BranchRoomState::readTaskScope(const BranchRoomScope &scope) const
{
    rt::ProviderContainer *g = graph();
    return g && g->read(branchTaskScopeProvider(scope));
}

// A page provider that does not exist yet is reported as loading instead of being read, so asking
// for the state from a timer does not itself start a fetch.
BranchRoomState::PageState BranchRoomState::readPage(const BranchRoomScope &scope) const
{
    rt::ProviderContainer *g = graph();
    if (!g || !g->exists(branchRoomProvider(scope)))
        return PageState::loading();
    return g->read(branchRoomProvider(scope));
}

bool BranchRoomState::connectivityOnline() const
{
    rt::ProviderContainer *g = graph();
    return g && !knownOffline(g->read(connectivityProvider));
}

// A room outside any navigator, or one without a route, counts as current. Only a known route that
// is not on top blocks viewing.
bool BranchRoomState::routeIsCurrent() const
{
    const rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    return !navigator || !route || navigator->isCurrent(*route);
}

// Reads the scope afresh and compares it with the one the caller started with. An empty current
// scope never equals a real one, so work begun for one branch stops counting as soon as the user
// moves to another or loses access. Coroutines call this again after each wait for that reason.
bool BranchRoomState::canView(const BranchRoomScope &scope) const
{
    return graph() && m_active && resumed() && routeIsCurrent() && readScope() == scope && connectivityOnline();
}

// Looser than canView(): it does not ask for an active, resumed or topmost room, only for the same
// write scope and a connection.
bool BranchRoomState::canSend(const BranchRoomScope &scope) const
{
    return graph() && readWriteScope() == scope && connectivityOnline();
}

// Capabilities that have not settled count as a refusal. The lifecycle and the route are left out,
// unlike in canView().
bool BranchRoomState::mediaAllowed(const BranchRoomScope &scope) const
{
    rt::ProviderContainer *g = graph();
    if (!g || !m_active || readScope() != scope || !connectivityOnline())
        return false;
    const std::optional<MobileCapabilities> capabilities = g->read(settledCapabilitiesProvider);
    return capabilities && capabilities->branchInternalMedia;
}

void BranchRoomState::invalidateCapabilities()
{
    if (rt::ProviderContainer *g = graph())
        g->invalidate(mobileCapabilitiesProvider);
}

void BranchRoomState::invalidateRoom(const BranchRoomScope &scope)
{
    if (rt::ProviderContainer *g = graph())
        g->invalidate(branchRoomProvider(scope));
}

// Runs again whenever a watched provider changes. The listeners are registered before the inactive
// return, so a hidden room still reacts to lost rights, a new session or a lost connection, while
// the watches that load the page are skipped.
void BranchRoomState::rebuild(rt::ProviderWatcher &w)
{
    const BranchScopeRequest req = request();
    w.listen(branchWriteScopeProvider(req),
             [this](const std::optional<std::optional<BranchRoomScope>> &previous, const std::optional<BranchRoomScope> &next) {
                 onWriteScope(previous.value_or(std::nullopt), next);
             });
    w.listen(branchRoomScopeProvider(req),
             [this](const std::optional<std::optional<BranchRoomScope>> &previous, const std::optional<BranchRoomScope> &next) {
                 // A call without a previous value is treated as a change, so kept pages never
                 // carry over into a scope they were not loaded for.
                 if (!previous || *previous != next)
                     resetTimeline();
             });
    w.listen(verifiedCapabilitiesProvider, [this](const std::optional<MobileCapabilities> &next) { onCapabilities(next); });
    w.listen(authControllerProvider, [this](const rt::AsyncValue<AuthSessionPtr> &next) {
        if (next.hasData())
            onSession(next.value());
    });
    w.listen(connectivityProvider, [this](const rt::AsyncValue<bool> &next) {
        if (next.hasData() && !next.value()) {
            // Losing the connection stops reads and the upload but keeps the draft, since
            // pauseSend() does not touch the text, the media or the pending message.
            cancelTimeline();
            pauseSend();
        }
    });

    m_listeningHints = false;
    // The page is not watched while inactive, and the fields derived from it are put back to their
    // empty state so that rebuildRows() publishes no rows.
    if (!m_active) {
        m_scope.reset();
        m_pageWatched = false;
        m_writable = false;
        m_page = PageState::loading();
        rebuildRows();
        return;
    }
    m_scope = w.watch(branchRoomScopeProvider(req));
    m_capabilities = w.watch(settledCapabilitiesProvider);
    const rt::AsyncValue<bool> connectivity = w.watch(connectivityProvider);
    // Empty means the connection state is not known yet, which is distinct from a known false.
    m_online = connectivity.hasData() ? std::optional(connectivity.value()) : std::nullopt;
    m_writeScope = w.watch(branchWriteScopeProvider(req));
    m_pageWatched = m_scope && online();
    // The page provider needs a scope as its key, so it is watched only when m_pageWatched has
    // confirmed that there is one. The listener below captures a copy of that scope, because
    // m_scope may have changed by the time it fires.
    m_page = m_pageWatched ? w.watch(branchRoomProvider(*m_scope)) : PageState::loading();
    if (m_pageWatched) {
        const BranchRoomScope scope = *m_scope;
        w.listen(branchRoomProvider(scope), [this, scope](const std::optional<PageState> &previous, const PageState &next) {
            onPage(scope, previous, next);
        });
    }
    // Writing needs a settled page without error that says canPost, and a write scope equal to the
    // read scope. While a refresh is loading this is false, even if the old page is still shown.
    m_writable = m_pageWatched && !m_page.isLoading() && !m_page.hasError() && m_page.hasValue() && m_page.valueOrNull()->canPost
        && m_writeScope == m_scope;
    // Remembers the scope the draft belongs to. It is not cleared when m_writable turns false, so
    // that onCapabilities() and onSession() can still tell whether the draft's owner has changed;
    // clearDraft() resets it.
    if (m_writable)
        m_writableScope = m_scope;
    m_tasksOn = m_scope && w.watch(branchTaskScopeProvider(*m_scope));
    // Realtime hints are taken only on top of a page that has loaded, with the app resumed and the
    // route on top. Without a grant the room relies on the poll.
    if (m_pageWatched && !m_page.hasError() && m_page.hasValue() && resumed() && routeIsCurrent()) {
        const std::optional<BranchRealtimeGrant> grant = w.watch(branchRealtimeGrantProvider(*m_scope));
        if (grant) {
            const BranchRoomScope scope = *m_scope;
            m_listeningHints = true;
            w.listen(branchRoomHintsProvider(BranchRoomHintsKey{*grant, scope}), [this, scope](const rt::AsyncValue<qint64> &next) {
                if (next.hasData())
                    wake(scope);
            });
        }
    }
    rebuildRows();
}

// --- life ---

void BranchRoomState::schedulePoll()
{
    // The old timer is cancelled before the checks, so a call made while inactive or paused
    // doubles as the stop.
    m_pollTimer.cancel();
    if (!m_active || !resumed() || m_closed || !m_clock)
        return;
    // Each tick arms the next one even when it skipped the refresh, so a passing obstacle such as
    // a lost connection does not end the polling. A page still loading is not invalidated, which
    // would restart its fetch.
    m_pollTimer = m_clock->singleShot(pollInterval, [this] {
        const std::optional<BranchRoomScope> scope = readScope();
        if (scope && canView(*scope) && !readPage(*scope).isLoading())
            invalidateRoom(*scope);
        schedulePoll();
    });
}

void BranchRoomState::wake(BranchRoomScope scope, int retries)
{
    // A wake that is already waiting absorbs further hints, so a burst of messages leads to one
    // refresh.
    if (m_wakeTimer.isActive() || !canView(scope) || !m_clock)
        return;
    m_wakeTimer = m_clock->singleShot(wakeDelay, [this, scope, retries] {
        // The timer is cleared first so that the retry below can pass the isActive() check in
        // wake() and arm a new one.
        m_wakeTimer = rt::ClockTimer();
        rt::ProviderContainer *g = graph();
        if (!g || !canView(scope) || !g->read(branchRealtimeGrantProvider(scope)))
            return;
        // A hint that arrives during a fetch may concern a message the fetch missed, so it is
        // tried again after another delay. The retries start at 0 and stop at maxWakeRetries;
        // after that the poll picks the change up.
        if (readPage(scope).isLoading()) {
            if (retries < maxWakeRetries)
                wake(scope, retries + 1);
            return;
        }
        invalidateRoom(scope);
    });
}

void BranchRoomState::cancelTimeline()
{
    // Leaves m_sendToken alone: a send has its own life and ends through pauseSend(). Resetting
    // each token as well as cancelling it makes the coroutine's mine() check false, so a late
    // answer changes nothing.
    m_wakeTimer.cancel();
    for (std::optional<rt::CancelToken> *token : {&m_olderToken, &m_readToken, &m_mediaToken}) {
        if (*token)
            (*token)->cancel();
        token->reset();
    }
}

void BranchRoomState::resetTimeline()
{
    // Requests go first, so that no older page still in flight can be stored into the emptied
    // maps. Clearing m_olderHasMore hands the answer of hasMore() back to the live page.
    cancelTimeline();
    m_remembered.clear();
    m_rememberedRevision.clear();
    m_olderHasMore.reset();
    m_status.reset();
    m_readThrough = 0;
    if (!m_closed)
        rebuildRows();
}

void BranchRoomState::pauseSend()
{
    // Keeps m_pending, the text, the media and the reply, so the message can still be sent later.
    // clearDraft() is the variant that throws them away.
    if (m_sendToken)
        m_sendToken->cancel();
    m_sendToken.reset();
    m_uploadProgress.reset();
    if (!m_closed)
        emit stateChanged();
}

void BranchRoomState::clearDraft()
{
    // The send is stopped before its media is removed. composerReplaced tells the input field to
    // drop its text, and is emitted only if there was some.
    pauseSend();
    removeMedia();
    m_writableScope.reset();
    m_pending.reset();
    m_replyTo.reset();
    m_sendError.reset();
    if (!m_composerText.isEmpty()) {
        m_composerText.clear();
        emit composerTextChanged();
        emit composerReplaced(QString());
    }
    if (!m_closed)
        emit stateChanged();
}

void BranchRoomState::lifecycleChanged(rt::AppLifecycleState state)
{
    // The state is stored before anything else because resumed(), and through it schedulePoll()
    // and the rebuild, depend on it.
    m_lifecycle = state;
    if (!resumed())
        cancelTimeline();
    schedulePoll();
    if (!m_closed)
        rebuildNow();
}

void BranchRoomState::onWriteScope(const std::optional<BranchRoomScope> &previous, const std::optional<BranchRoomScope> &next)
{
    rt::ProviderContainer *g = graph();
    if (!g)
        return;
    // Covers a scope that was replaced or lost. The send and the read mark were made under the old
    // scope and are stopped in both cases; whether the draft goes too is decided below.
    if (previous && previous != next) {
        pauseSend();
        // A write scope that vanished only while the capabilities are read again keeps the draft.
        if (next || g->read(verifiedCapabilitiesProvider))
            clearDraft();
        if (m_readToken)
            m_readToken->cancel();
        m_readToken.reset();
        emit stateChanged();
        return;
    }
    // Write access has just appeared. A page that failed or was loaded with canPost false may
    // predate it and would keep the composer shut, so it is fetched again; a page still loading is
    // left to finish.
    if (!previous && next && m_active && g->exists(branchRoomProvider(*next))) {
        const PageState page = g->read(branchRoomProvider(*next));
        if (!page.isLoading() && (page.hasError() || (page.hasValue() && !page.valueOrNull()->canPost)))
            g->invalidate(branchRoomProvider(*next));
    }
}

void BranchRoomState::onCapabilities(const std::optional<MobileCapabilities> &next)
{
    // Empty means the capabilities are being verified again, which is no proof of lost rights, so
    // the draft stays.
    if (!next)
        return;
    if (m_writableScope && readWriteScope() != m_writableScope) {
        clearDraft();
        return;
    }
    // With media switched off, only a send that carries media is paused; a plain text send goes
    // on. A file being opened is cancelled as well.
    if (!next->branchInternalMedia) {
        if (m_pending && m_pending->media && m_sendToken)
            pauseSend();
        if (m_mediaToken)
            m_mediaToken->cancel();
        m_mediaToken.reset();
        emit stateChanged();
    }
}

void BranchRoomState::onSession(const AuthSessionPtr &next)
{
    if (!m_writableScope)
        return;
    // Stays false if the session is null or reading it throws, so a session that cannot be matched
    // to the draft's principal, credential generation and user clears the draft.
    bool same = false;
    try {
        same = next && next->principalNamespace() == m_writableScope->principal
            && next->credentialGeneration() == m_writableScope->generation && next->user().id == m_writableScope->actorId;
    } catch (...) {
    }
    if (!same)
        clearDraft();
}

void BranchRoomState::onPage(const BranchRoomScope &scope, const std::optional<PageState> &previous, const PageState &next)
{
    // A result for a scope the user has left must not touch the current draft.
    if (readScope() == scope) {
        bool clears = next.hasData() && !next.valueOrNull()->canPost;
        if (!next.isLoading() && next.hasError()) {
            try {
                std::rethrow_exception(next.error());
            } catch (const ApiFailure &failure) {
                const int status = failure.statusCode().value_or(0);
                // Access refusals clear the draft, except those recognised by
                // isBranchRoomFailure(). A 409, a server error or a failure without a status keeps
                // it.
                clears = (status == 401 || status == 403 || status == 404) && !isBranchRoomFailure(failure);
            } catch (...) {
            }
        }
        if (clears)
            clearDraft();
    }
    // Kept pages survive a refresh only while it overlaps the page before it.
    if (!next.hasData() || !previous || !previous->hasValue() || m_remembered.isEmpty())
        return;
    // Nothing is kept until older pages have been loaded, so a plain refresh returns above.
    // Example: older pages are kept, the page before held ids 101 to 150 and the new one holds 131
    // to 180. They overlap, so the old page is remembered and 101 to 130 stay visible. If the new
    // page held 201 to 250, messages in between could be missing without a sign, so the kept pages
    // are dropped.
    const BranchRoomPage &before = *previous->valueOrNull();
    const BranchRoomPage &after = *next.valueOrNull();
    QSet<qint64> ids;
    for (const InternalMessage &m : after.messages)
        ids.insert(branchMessageId(m.id));
    const bool overlaps = std::any_of(before.messages.cbegin(), before.messages.cend(),
                                      [&](const InternalMessage &m) { return ids.contains(branchMessageId(m.id)); });
    if (overlaps)
        remember(before);
    else
        resetTimeline();
}

void BranchRoomState::refresh()
{
    if (m_scope && online())
        invalidateRoom(*m_scope);
}

void BranchRoomState::changeBranch()
{
    // The draft and the timeline are emptied before the request goes out, so nothing from the old
    // branch is left when the listener switches.
    clearDraft();
    resetTimeline();
    emit changeBranchRequested();
}

// --- the timeline ---

void BranchRoomState::remember(const BranchRoomPage &page)
{
    // Inserting replaces an earlier copy of the same id, so the page remembered last wins. The
    // revision is stored per message because kept pages may come from different ones;
    // rebuildRows() compares it before showing task cards.
    for (const InternalMessage &m : page.messages) {
        const qint64 id = branchMessageId(m.id);
        m_remembered.insert(id, m);
        m_rememberedRevision.insert(id, page.revision);
    }
}

// Returns pointers into m_remembered and m_page, oldest id first. They are valid only until either
// changes, so use them at once and do not hold them across a co_await or a call to remember().
// timeline() and find() return copies for longer use.
QList<const InternalMessage *> BranchRoomState::merged() const
{
    QHash<qint64, const InternalMessage *> byId;
    byId.reserve(m_remembered.size() + 50);
    for (auto it = m_remembered.cbegin(); it != m_remembered.cend(); ++it)
        byId.insert(it.key(), &it.value());
    // The live page is inserted after the kept messages, so its copy replaces a kept one with the
    // same id and a recall or edit shows up.
    if (const BranchRoomPage *page = m_pageWatched ? m_page.valueOrNull() : nullptr)
        for (const InternalMessage &m : page->messages)
            byId.insert(branchMessageId(m.id), &m);
    QList<qint64> keys = byId.keys();
    std::sort(keys.begin(), keys.end());
    QList<const InternalMessage *> list;
    list.reserve(keys.size());
    for (qint64 id : keys)
        list.append(byId.value(id));
    return list;
}

QList<InternalMessage> BranchRoomState::timeline() const
{
    QList<InternalMessage> list;
    for (const InternalMessage *m : merged())
        list.append(*m);
    return list;
}

// An id of zero or below never matches, so an unusable messageId finds nothing.
std::optional<InternalMessage> BranchRoomState::find(const QString &messageId) const
{
    const qint64 id = branchMessageId(messageId);
    for (const InternalMessage *m : merged())
        if (branchMessageId(m->id) == id && id > 0)
            return *m;
    return std::nullopt;
}

bool BranchRoomState::hasMore() const
{
    // Once an older page has been loaded, its answer counts, since the live page's hasMore
    // describes only what precedes that page.
    if (m_olderHasMore)
        return *m_olderHasMore;
    const BranchRoomPage *page = m_pageWatched ? m_page.valueOrNull() : nullptr;
    return page && page->hasMore;
}

void BranchRoomState::rebuildRows()
{
    // Without a live page the row list is published empty, even if older pages are still kept.
    const BranchRoomPage *page = m_pageWatched && m_scope ? m_page.valueOrNull() : nullptr;
    QList<BranchRow> rows;
    if (page) {
        const QList<const InternalMessage *> list = merged();
        QHash<qint64, const InternalMessage *> lookup;
        for (const InternalMessage *m : list)
            lookup.insert(branchMessageId(m->id), m);
        // Ids on the live page, as opposed to kept ones. It decides below whether task cards can
        // be shown without comparing revisions.
        QSet<qint64> current;
        for (const InternalMessage &m : page->messages)
            current.insert(branchMessageId(m.id));
        const bool media = mediaOn();
        rows.reserve(list.size());
        // merged() is oldest first, so walking it backwards puts the newest message in the first
        // row.
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            const InternalMessage &m = **it;
            BranchRow row;
            row.id = branchMessageId(m.id);
            row.messageId = m.id;
            row.title = m.authorName;
            const bool mine = m.authorId == m_scope->actorId;
            row.mine = mine;
            QStringList lines;
            if (!m.replyToId.isEmpty()) {
                // The message replied to may lie on an older page that is not loaded; then the
                // line names no author.
                const InternalMessage *target = lookup.value(branchMessageId(m.replyToId));
                lines.append(target ? QStringLiteral("Trả lời ") + target->authorName : QStringLiteral("Trả lời một tin nhắn"));
            }
            const bool offered = std::any_of(m.attachments.cbegin(), m.attachments.cend(), isBranchAttachment);
            if (m.recalled)
                lines.append(QStringLiteral("Tin nhắn đã thu hồi"));
            else if (!m.text.isEmpty())
                lines.append(m.text);
            else if (!media || !offered)
                lines.append(QStringLiteral("Tin nhắn đính kèm"));
            if (m.createdAt)
                lines.append(VietnamTime::format(*m.createdAt, QStringLiteral("dd/MM/yyyy HH:mm")));
            if (mine && m.seenCount > 0)
                lines.append(QStringLiteral("Đã xem ") + QString::number(m.seenCount));
            row.body = lines.join(u'\n');
            // Cards hold a task's status and progress, which go stale. A message on the live page
            // shows them; a kept one does so only if it was stored under the revision the page has
            // now.
            const bool cardsShown = m_tasksOn && !m.recalled
                && (current.contains(row.id) || (page->revision && m_rememberedRevision.value(row.id) == page->revision));
            if (cardsShown)
                for (const InternalTask &t : m.workTaskCards)
                    row.cards.append(QVariantMap{
                        {QStringLiteral("taskId"), t.id},
                        {QStringLiteral("label"),
                         t.title + QStringLiteral(" · ") + internalTaskStatus(t.status) + QStringLiteral(" · ") + QString::number(t.progress) + u'%'}});
            // The index is the position in m.attachments, not among the listed files, because
            // openMedia() looks it up there. If the first of two attachments is skipped, the
            // single entry carries index 1.
            if (media && !m.recalled)
                for (int i = 0; i < m.attachments.size(); ++i)
                    if (isBranchAttachment(m.attachments.at(i)))
                        row.files.append(QVariantMap{{QStringLiteral("index"), i},
                                                     {QStringLiteral("icon"), fileIcon(m.attachments.at(i).mime)},
                                                     {QStringLiteral("name"), m.attachments.at(i).name}});
            if (m_writable) {
                // Offered for other people's messages beyond both read marks: the page's
                // lastReadId and the one confirmed in this room. With lastReadId 40 and
                // m_readThrough 45, message 43 gets no button and 46 does.
                row.markRead = !mine && row.id > m_readThrough && row.id > page->lastReadId;
                row.reply = !m.recalled;
                row.longPress = !m.recalled && m_tasksOn;
            }
            rows.append(std::move(row));
        }
    }
    m_model->setRows(std::move(rows));
    emit stateChanged();
}

QVariant BranchRoomState::failureValue() const
{
    if (!pageFailed())
        return {};
    return widgets::PanelError::from(m_page.error()).toVariant();
}

void BranchRoomState::loadOlder()
{
    // A held token means a request is already running, so repeated scrolling does not start a
    // second one.
    if (!m_scope || !canView(*m_scope) || m_olderToken)
        return;
    const QList<const InternalMessage *> list = merged();
    const BranchRoomPage *page = m_page.valueOrNull();
    if (list.isEmpty() || !page)
        return;
    // The first entry of merged() has the smallest id, so the next page is asked for from before
    // everything already held. The page is passed by value because m_page may be replaced during
    // the fetch.
    runLoadOlder(QPointer(this), *m_scope, *page, branchMessageId(list.first()->id));
}

QCoro::Task<> BranchRoomState::runLoadOlder(QPointer<BranchRoomState> self, BranchRoomScope scope, BranchRoomPage current,
                                            qint64 before)
{
    // The parameters are values, since the coroutine outlives its caller, and self may become null
    // during any co_await. loadOlder() has checked canView(), so self and graph() are present at
    // the start.
    const rt::CancelToken token;
    const quint64 serial = ++self->m_serial;
    self->m_olderToken = token;
    self->m_olderSerial = serial;
    self->m_status.reset();
    emit self->stateChanged();
    // True while this run still owns the request. cancelTimeline() empties the token, and a later
    // run takes a new serial, so a cancelled run cannot write its result or clear its successor's
    // token.
    const auto mine = [&] { return self && self->m_olderToken && self->m_olderSerial == serial; };
    try {
        const std::shared_ptr<ApiClient> client = self->graph()->read(apiClientProvider);
        BranchRoomPage older = co_await fetchBranchRoomPage(client, scope, token, std::nullopt, before);
        if (mine() && self->canView(scope)) {
            // The current page is kept along with the older one. Otherwise its messages could
            // vanish from the middle of the timeline when a refresh moves the live page on. It is
            // stored second, so its copy wins on a shared id.
            self->m_olderHasMore = older.hasMore;
            self->remember(older);
            self->remember(current);
        }
    } catch (const ApiFailure &failure) {
        if (mine() && self->canView(scope)) {
            self->m_status = failure.message();
            if (rereadsRights(failure) && !isBranchRoomFailure(failure))
                self->invalidateCapabilities();
        }
    } catch (...) {
    }
    if (mine()) {
        // Released before the rows are rebuilt, so listeners to stateChanged already see the
        // request as finished.
        self->m_olderToken.reset();
        self->rebuildRows();
    }
}

void BranchRoomState::markRead(const QString &messageId)
{
    const qint64 through = branchMessageId(messageId);
    // Reading through an id covers the ones before it, so an id at or below m_readThrough needs no
    // request. As that mark starts at 0, an id of 0 is refused too.
    if (!m_scope || !canView(*m_scope) || !canSend(*m_scope) || m_readThrough >= through || m_readToken)
        return;
    runMarkRead(QPointer(this), *m_scope, through);
}

QCoro::Task<> BranchRoomState::runMarkRead(QPointer<BranchRoomState> self, BranchRoomScope scope, qint64 through)
{
    const rt::CancelToken token;
    const quint64 serial = ++self->m_serial;
    self->m_readToken = token;
    self->m_readSerial = serial;
    self->m_status.reset();
    emit self->stateChanged();
    const auto mine = [&] { return self && self->m_readToken && self->m_readSerial == serial; };
    try {
        const std::shared_ptr<ApiClient> client = self->graph()->read(apiClientProvider);
        // Any profile other than company ends here, before a request is sent.
        if (client->config().profile() != BackendProfile::company)
            throw branchRoomFailure();
        RequestOptions options = branchRequestOptions(scope, true);
        options.cancel = token;
        boost::json::value body = boost::json::object{{"through_message_id", through}};
        const ApiResponse response = co_await client->post(readPath, std::move(body), std::move(options));
        // Both rights are checked again after the wait; if either is gone, the answer is ignored.
        if (mine() && self->canView(scope) && self->canSend(scope)) {
            const boost::json::object *answer = response.data.if_object();
            const boost::json::value *ok = answer ? answer->if_contains("ok") : nullptr;
            const boost::json::value *data = answer ? answer->if_contains("data") : nullptr;
            const boost::json::object *map = data ? data->if_object() : nullptr;
            // A successful response is not enough: ok must be true and last_read_id must reach the
            // requested id. For a request through 120, an answer of 118 counts as a failure, while
            // 125 is accepted.
            if (!ok || !ok->is_bool() || !ok->get_bool() || !map || branchMessageId(map->if_contains("last_read_id")) < through)
                throw ApiFailure(QStringLiteral("ERP chưa xác nhận đã đọc."));
            self->m_readThrough = through;
        }
    } catch (const HttpException &failure) {
        // Caught before the general ApiFailure, so the rights are re-read only for a refusal of
        // the HTTP call. The unconfirmed answer thrown above lands in the next handler and just
        // shows its message.
        if (mine() && self->canView(scope)) {
            self->m_status = failure.message();
            if (rereadsRights(failure))
                self->invalidateCapabilities();
        }
    } catch (const ApiFailure &failure) {
        if (mine() && self->canView(scope))
            self->m_status = failure.message();
    } catch (...) {
    }
    if (mine()) {
        self->m_readToken.reset();
        self->rebuildRows();
    }
}

void BranchRoomState::openMedia(const QString &messageId, int index)
{
    const std::optional<InternalMessage> message = find(messageId);
    // The index comes from the view and the message may have changed since the row was built, so
    // both are looked up again here.
    if (!m_scope || !message || index < 0 || index >= message->attachments.size() || !mediaAllowed(*m_scope) || m_mediaToken)
        return;
    const InternalAttachment attachment = message->attachments.at(index);
    if (!isBranchAttachment(attachment))
        return;
    runOpenMedia(QPointer(this), *m_scope, attachment);
}

QCoro::Task<> BranchRoomState::runOpenMedia(QPointer<BranchRoomState> self, BranchRoomScope scope, InternalAttachment attachment)
{
    const rt::CancelToken token;
    const quint64 serial = ++self->m_serial;
    self->m_mediaToken = token;
    self->m_mediaSerial = serial;
    self->m_status.reset();
    emit self->stateChanged();
    const auto mine = [&] { return self && self->m_mediaToken && self->m_mediaSerial == serial; };
    try {
        const std::shared_ptr<ApiClient> client = self->graph()->read(apiClientProvider);
        const QPointer<BranchRoomState> guard = self;
        // Captures by value, unlike mine, because it is handed to the opener and the downloader.
        // It turns false when the room is gone, media rights or the scope change, or the token is
        // cancelled.
        const auto authorised = [guard, scope, token] { return guard && guard->mediaAllowed(scope) && !token.isCancelled(); };
        AttachmentOpener::ScopedDownloader download = [client, attachment, scope, token, authorised](QString,
                                                                                                    SessionScope) -> QCoro::Task<QByteArray> {
            // Checked again right before the bytes are read, as rights may have been lost since
            // the tap.
            if (!authorised())
                throw branchRoomFailure();
            return readBranchAttachment(client, attachment, branchRequestOptions(scope), token);
        };
        // The opener gets a raw client pointer; the shared_ptr held by this coroutine keeps the
        // client alive until open() has finished.
        const AttachmentOpener opener = AttachmentOpener::fromApi(client.get(), std::move(download), authorised);
        co_await opener.open(attachment.mime, attachment.name, attachment.path, true);
    } catch (const ApiFailure &failure) {
        if (mine() && self->mediaAllowed(scope))
            self->m_status = failure.message();
    } catch (const AttachmentOpenFailure &failure) {
        if (mine() && self->mediaAllowed(scope))
            self->m_status = failure.message();
    } catch (...) {
        if (mine() && self->mediaAllowed(scope))
            self->m_status = QStringLiteral("Chưa mở được tệp Nội bộ.");
    }
    if (mine()) {
        self->m_mediaToken.reset();
        // Opening a file changes no message, so a state signal is enough and the rows are not
        // rebuilt.
        emit self->stateChanged();
    }
}

} // namespace vudar::internal
