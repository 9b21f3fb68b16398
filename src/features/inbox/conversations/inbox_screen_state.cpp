/*
 * Drives the inbox screen: chips, search, advanced filters and drilldown are folded into one
 * query, whose first page rebuild() watches and showPage() turns into sorted rows. Further pages
 * are fetched by cursor and kept apart in m_extraItems, so a refreshed first page can be merged
 * with them again. Realtime events, or a poll when a feed is the source, lead to coalesced
 * refreshes that run only while the screen is visible. The coroutines hold a QPointer to the
 * screen where they use it after a wait, and results for an outdated query, scope or principal are
 * dropped. Changes to the query must go through queryChanged(), or old pages would mix with new
 * ones.
 */
#include "features/inbox/conversations/inbox_screen_state.h"

#include "core/network/realtime_event.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/display_clock.h"
#include "core/providers/personal_zalo_providers.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/repositories/repository_providers.h"
#include "features/inbox/conversations/inbox_filter_draft.h"
#include "runtime/app_lifecycle.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>

namespace vudar::inbox {

namespace {

// Typing waits 350 ms for a pause, bursts of events are gathered for 300 ms, and a feed is polled
// every 15 s.
constexpr std::chrono::milliseconds kSearchDebounce{350};
constexpr std::chrono::milliseconds kRealtimeCoalesce{300};
constexpr std::chrono::milliseconds kFeedPoll{15000};

// Zalo's public web host for profiles addressed by phone number.
const QString kZaloHost = QStringLiteral("zalo.me");

// QSet has no fixed order, so the ids are sorted to make equal selections give equal queries: {b,
// a} and {a, b} both become "a,b". Without that the same filter could be taken for a new query and
// lose its paging.
QString joinedSorted(const QSet<QString> &ids)
{
    QStringList list(ids.begin(), ids.end());
    list.sort();
    return list.join(QLatin1Char(','));
}

// `key` is the value that goes into the query's filter; `workspaceOnly` chips need the view of the
// whole workspace.
struct QuickChip {
    const char *key;
    const char *label;
    bool workspaceOnly;
};

// Chips appear in this order: all seven with the workspace view, five without it.
const QuickChip kChips[] = {
    {"mine", "Của tôi", false},        {"all", "Tất cả", true},          {"unassigned", "Hàng chờ", true},
    {"unread", "Chưa đọc", false},     {"processing", "Đang xử lý", false}, {"waiting", "Chờ khách", false},
    {"done", "Đã xử lý", false},
};

// The page's conversations, then the appended ones not on it, newest activity first; a stable
// sort keeps the server's order for equal times.
QList<Conversation> sortedItems(const QList<Conversation> &page, const QList<Conversation> &extra)
{
    // The first page goes in before the appended rows, so for a conversation in both, the fresher
    // first-page record wins and the appended one is skipped.
    QList<Conversation> out = page;
    QSet<QString> seen;
    for (const Conversation &c : page)
        seen.insert(c->id);
    for (const Conversation &c : extra) {
        if (!seen.contains(c->id)) {
            seen.insert(c->id);
            out.append(c);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Conversation &a, const Conversation &b) { return a->updatedAt > b->updatedAt; });
    return out;
}

} // namespace

InboxScreenState::InboxScreenState(QObject *parent) : ScreenState(parent), m_model(new ConversationListModel(this)) {}

// The timers and the watcher are stopped here and not left to the base class, whose destructor
// runs only after the members their callbacks use are gone.
InboxScreenState::~InboxScreenState()
{
    m_searchTimer.cancel();
    m_refreshTimer.cancel();
    m_pollTimer.cancel();
    watcher().reset();
}

// Asks for no rebuild by itself. The poll for a feed is armed in starting(), so the feed has to be
// set by then.
void InboxScreenState::setFeed(InboxFeedHandle *feed)
{
    if (m_feedHandle == feed)
        return;
    m_feedHandle = feed;
    emit feedChanged();
}

void InboxScreenState::setDrilldown(const QString &drilldown)
{
    if (m_drilldown == drilldown)
        return;
    m_drilldown = drilldown;
    emit drilldownChanged();
    rebuildNow();
}

// A script function has no useful equality, so every assignment counts as a change and rebuilds.
void InboxScreenState::setIsActive(const QJSValue &callback)
{
    m_isActive = callback;
    emit activeChanged();
    rebuildNow();
}

// The host hides the screen only with an explicit false. No callback, or one that returns
// something other than a boolean, counts as shown.
bool InboxScreenState::hostShows() const
{
    if (!m_active)
        return false;
    if (!m_isActive.isCallable())
        return true;
    const QJSValue shown = QJSValue(m_isActive).call();
    return !(shown.isBool() && !shown.toBool());
}

void InboxScreenState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    rebuildNow();
}

void InboxScreenState::setScreenKey(const QString &key)
{
    if (m_screenKey == key)
        return;
    m_screenKey = key;
    emit screenKeyChanged();
}

// pushChat() names its route "chat/" plus the id, and that name is how the page is found here.
// m_selected was set when the page was pushed, so the middle pane has its conversation at once.
void InboxScreenState::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    // The conversation open as a page of its own moves into the workspace's middle pane.
    if (wide && m_selected)
        if (rt::Navigator *navigator = rt::Navigator::of(this))
            if (const auto route = navigator->find(QStringLiteral("chat/") + (*m_selected)->id))
                navigator->remove(*route);
    emit wideChanged();
}

// Pictures are fetched through a client read from the container, so the binding goes with it;
// bindMedia() makes a new one on a later rebuild.
void InboxScreenState::containerGone()
{
    m_media.reset();
}

void InboxScreenState::starting(rt::ProviderContainer &c)
{
    m_clock = c.read(displayClockSourceProvider);
    if (ownFeed()) {
        // The poll stands in for realtime events; it re-arms itself.
        struct Poll {
            static void arm(InboxScreenState *s)
            {
                QPointer<InboxScreenState> guard(s);
                s->m_pollTimer = s->m_clock->singleShot(kFeedPoll, [guard] {
                    if (!guard)
                        return;
                    guard->scheduleRealtimeRefresh();
                    arm(guard.data());
                });
            }
        };
        Poll::arm(this);
    }
    // The drilldown presets ordinary conditions once, so the user can change them afterwards.
    // "today" is missing here because query() reads it from m_drilldown each time.
    if (m_drilldown == u"unanswered")
        m_reply = QStringLiteral("unanswered");
    else if (m_drilldown == u"overdue")
        m_slaOverdue = true;
    else if (m_drilldown == u"processing" || m_drilldown == u"waiting") {
        m_filter = m_drilldown;
        // Without this mark rebuild() would replace the preset chip with "all" in the workspace
        // view.
        m_filterChosen = true;
    }
}

// No feed, or a feed without the `allowed` check, counts as allowed.
bool InboxScreenState::feedAllowed() const
{
    const InboxFeed *feed = ownFeed();
    return !feed || !feed->allowed || feed->allowed();
}

// A feed has the workspace view without a look at capabilities. Otherwise, as long as no
// capabilities are known, the narrower view applies.
bool InboxScreenState::workspaceView() const
{
    return ownFeed() || (m_capabilities && m_capabilities->viewWorkspace);
}

// The order matters: capabilities come first, then the chip and owners they permit, and only then
// the query, so that no page is watched for a filter the user may not use.
void InboxScreenState::rebuild(rt::ProviderWatcher &w)
{
    const QDateTime now = w.watch(displayClockProvider);
    m_model->setNow(now);
    const InboxFeed *feed = ownFeed();
    if (!feed) {
        // Listened to and not watched, so an event schedules a refresh without rebuilding the
        // screen. "ready" refreshes too, whether or not it affects the inbox.
        w.listen(realtimeEventsProvider, [this](const rt::AsyncValue<RealtimeEvent> &value) {
            const RealtimeEvent *event = value.valueOrNull();
            if (!event)
                return;
            if (event->affectsInbox() || event->type().trimmed().toLower() == u"ready")
                scheduleRealtimeRefresh();
        });
        m_capabilities = w.watch(settledCapabilitiesProvider);
        m_personalZalo = w.watch(personalZaloPrincipalProvider);
    } else {
        m_personalZalo.reset();
    }
    m_settingsAccess = w.watch(assignmentSettingsAccessProvider);
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    bindMedia(session);

    const bool workspace = workspaceView();
    // Until a chip is chosen the workspace view starts at "all"; a chip the user picked is left as
    // it is.
    if (!m_filterChosen && workspace)
        m_filter = QStringLiteral("all");
    bool shown = false;
    // A filter whose chip is not on offer falls back to "mine". If the workspace view is lost
    // while "unassigned" is set, for instance, the list becomes the user's own.
    for (const QuickChip &chip : kChips)
        shown = shown || (m_filter == QLatin1String(chip.key) && (workspace || !chip.workspaceOnly));
    if (!shown)
        m_filter = QStringLiteral("mine");
    // The owner condition belongs to the workspace view; left in place it would narrow the list
    // through a section the sheet no longer shows.
    if (!workspace)
        m_ownerIds.clear();

    const InboxQuery q = query();
    // The page is one of two provider types, but both give the same AsyncValue, so the code below
    // need not know the source.
    const rt::AsyncValue<ConversationPage> state =
        std::visit([&w](const auto &member) { return w.watch(member); }, firstPageOf(q));

    // watchScope stands before m_selected in the test so that the subscription is made even when
    // nothing is selected.
    if (feed && feed->watchScope && !feed->watchScope(w) && m_selected) {
        m_selected.reset();
        emit selectionChanged();
    }

    // An error shows only once loading has ended. While a refresh runs, a page already held stays
    // visible; a reload, or having no page yet, empties the rows and shows "loading".
    if (state.hasError() && !state.isLoading()) {
        m_model->setConversations({});
        setStatus(QStringLiteral("error"), widgets::PanelError::from(state.error()).toVariant());
    } else if (const ConversationPage *page = state.valueOrNull(); page && !(state.isLoading() && state.isReloading())) {
        showPage(*page);
    } else {
        m_model->setConversations({});
        setStatus(QStringLiteral("loading"));
    }
    // The sheet's `closed` property is notified by the draft's changed(), so this makes an open
    // sheet ask again whether its feed is still allowed.
    if (m_openDraft)
        emit m_openDraft->changed();
    emit changed();
}

// Merges a first page with the paging state. For the same query the appended rows and the cursor
// survive a refresh; a new query or another principal starts over.
void InboxScreenState::showPage(const ConversationPage &page)
{
    m_filterCounts = page.filterCounts;
    const InboxQuery q = query();
    // Pages and cursor belong to one principal too: another sign-in starts the paging again.
    const std::optional<QString> principal = container()->container().read(activePrincipalProvider);
    if (principal != m_pagedPrincipal) {
        resetPagination();
        m_pagedPrincipal = principal;
    }
    if (m_pagedQuery == q) {
        // The cursor is taken from the first page only when none is held and nothing was appended.
        // After loading pages 2 and 3 the cursor points to page 4, and a refresh of page 1 must
        // not send it back to page 2.
        if (m_extraItems.isEmpty() && !m_cursor)
            m_cursor = page.nextCursor;
    } else {
        m_pagedQuery = q;
        m_extraItems.clear();
        m_cursor = page.nextCursor;
    }
    // An empty cursor means the same as none: there is no further page.
    if (m_cursor && m_cursor->isEmpty())
        m_cursor.reset();
    m_fromSnapshot = page.fromSnapshot;
    m_snapshotAt = page.snapshotAt;
    m_pageItems = page.items;
    // Previews are off for a feed, for rows from a snapshot and while the host hides the screen.
    const bool preview = !ownFeed() && !page.fromSnapshot && hostShows();
    m_model->setMediaPreview(preview, [this](const QString &path) { return m_media.url(path, 524288); });
    m_model->setConversations(sortedItems(page.items, m_extraItems));
    // The detail pane follows the refreshed record of its conversation.
    if (m_selected) {
        for (const Conversation &c : page.items) {
            // Takes the new record only if it differs, so an unchanged refresh does not make the
            // detail pane rebuild.
            if (c->id == (*m_selected)->id && !(c == *m_selected)) {
                m_selected = c;
                emit selectionChanged();
                break;
            }
        }
    }
    setStatus(m_model->rowCount() == 0 ? QStringLiteral("empty") : QStringLiteral("data"));
}

// Only stores the two values together; the caller sends changed() once the whole state is
// consistent.
void InboxScreenState::setStatus(QString status, QVariant error)
{
    m_status = std::move(status);
    m_error = std::move(error);
}

// Keeps the binding while the media scope stays the same. If there was no QML engine yet, the
// binding stays unbound and the next rebuild tries again; signing out changes the scope and drops
// it.
void InboxScreenState::bindMedia(const AuthSessionPtr &session)
{
    const QString scope = session ? widgets::mediaScopeOf(*session) : QString();
    if (scope == m_mediaScope && (m_media.isBound() || !session))
        return;
    m_mediaScope = scope;
    m_media.reset();
    QQmlEngine *engine = qmlEngine(this);
    if (!session || !engine)
        return;
    rt::ProviderContainer *c = &container()->container();
    const std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
    m_media = widgets::MediaImageBinding::bind(engine, *session, widgets::fetchThrough(client));
}

// The one place where the conditions become a query. Pending requests compare its result before
// and after their wait, so a condition left out here would let outdated results through.
InboxQuery InboxScreenState::query() const
{
    InboxQuery q;
    q.channelIds = joinedSorted(m_channelIds);
    q.createdToday = m_drilldown == u"today";
    q.filter = m_filter;
    q.ownerIds = joinedSorted(m_ownerIds);
    q.phone = m_phone;
    q.priority = m_priority;
    q.readState = m_readState;
    q.reply = m_reply;
    q.search = m_search;
    q.slaOverdue = m_slaOverdue;
    q.stageIds = joinedSorted(m_stageIds);
    return q;
}

// The fields always stand in the same order, empty ones included, and are joined by a control
// character rather than a comma, which the id lists already contain.
QString InboxScreenState::queryKey() const
{
    const InboxQuery q = query();
    return QStringList{m_screenKey, q.channelIds, q.createdToday ? u"1"_qs : u"0"_qs, q.filter, q.ownerIds, q.phone,
                       q.priority, q.readState, q.reply, q.search, q.slaOverdue ? u"1"_qs : u"0"_qs, q.stageIds}
        .join(QChar(0x1f));
}

QString InboxScreenState::title() const
{
    return m_drilldown == u"today" ? QStringLiteral("Hội thoại hôm nay") : QStringLiteral("Inbox");
}

QString InboxScreenState::emptyText() const
{
    if (m_drilldown == u"today")
        return QStringLiteral("Chưa có hội thoại hôm nay khớp bộ lọc.");
    if (m_filter == u"mine")
        return QStringLiteral("Chưa có hội thoại được phân công cho bạn.");
    return QStringLiteral("Không có hội thoại phù hợp với bộ lọc.");
}

QVariantList InboxScreenState::chips() const
{
    QVariantList out;
    const bool workspace = workspaceView();
    for (const QuickChip &chip : kChips) {
        if (chip.workspaceOnly && !workspace)
            continue;
        out.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(chip.key)},
                               {QStringLiteral("label"), QString::fromUtf8(chip.label)}});
    }
    return out;
}

// Each ticked option counts as one, as does each condition off its default: two pages, one stage,
// a phone condition and the SLA switch give 2 + 1 + 1 + 1 = 5. The chip and the search text are
// not counted.
int InboxScreenState::advancedFilterCount() const
{
    return int(m_channelIds.size() + m_ownerIds.size() + m_stageIds.size()) + (m_phone != u"all") +
           (m_readState != u"all") + (m_reply != u"all") + (!m_priority.isEmpty()) + (m_slaOverdue ? 1 : 0);
}

QVariantMap InboxScreenState::selected() const
{
    if (!m_selected)
        return {};
    return chatProperties(*m_selected);
}

// A missing avatar stays an invalid QVariant, while missing texts become empty strings. The phone
// is trimmed before it is tested, so `callable` speaks of the same text that is handed out.
QVariantMap InboxScreenState::chatProperties(const Conversation &conversation) const
{
    const ConversationData &c = *conversation;
    const QString phone = c.customerPhone.value_or(QString()).trimmed();
    return {{QStringLiteral("id"), c.id},
            {QStringLiteral("name"), c.customerName},
            {QStringLiteral("avatarUrl"), c.customerAvatarUrl ? QVariant(*c.customerAvatarUrl) : QVariant()},
            {QStringLiteral("pageName"), c.pageName.value_or(QString())},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("callable"), isCallable(phone)},
            {QStringLiteral("stageName"), c.inboxStageName.value_or(QString())},
            {QStringLiteral("ownerName"), c.ownerName.value_or(QString()).trimmed()}};
}

// The whole text must match: an optional plus and 8 to 15 digits. A plus with 11 digits passes; 7
// digits or digits with spaces between them fail. \z is used because $ would also accept a
// trailing line break.
bool InboxScreenState::isCallable(const QString &phone)
{
    static const QRegularExpression pattern(QStringLiteral("\\A\\+?[0-9]{8,15}\\z"));
    return pattern.match(phone).hasMatch();
}

// Built from parts, so the phone can only become the path and cannot alter the host.
QUrl InboxScreenState::zaloLink(const QString &phone)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kZaloHost);
    url.setPath(QLatin1Char('/') + phone);
    return url;
}

// Gates the background refreshes. A screen that belongs to no route is not held back by the
// navigator; one that does must be the current route, so a page pushed on top pauses refreshing.
bool InboxScreenState::isVisible() const
{
    if (!watching() || !feedAllowed() || !hostShows())
        return false;
    if (const rt::Navigator *navigator = rt::Navigator::of(this)) {
        const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
        if (route && !navigator->isCurrent(*route))
            return false;
    }
    return rt::AppLifecycle::instance().state() == rt::AppLifecycleState::resumed;
}

void InboxScreenState::resetPagination()
{
    m_pagedQuery.reset();
    m_extraItems.clear();
    m_cursor.reset();
    // Cleared as well, so that a request for the old list does not block paging in the new one;
    // loadMoreNow() checks its result against the current query and cursor.
    m_loadingMore = false;
}

// The paging goes first, so the rebuild finds no pages or cursor of the previous query.
void InboxScreenState::queryChanged()
{
    resetPagination();
    rebuildNow();
}

// Only the text of the last call is used, as it is read when the timer fires. Text that differs
// just in outer spaces starts no new query. Before starting() there is no clock and the call is
// ignored.
void InboxScreenState::setSearch(const QString &text)
{
    if (!m_clock)
        return;
    m_pendingSearch = text;
    m_searchTimer = m_clock->singleShot(kSearchDebounce, [this, guard = QPointer<InboxScreenState>(this)] {
        if (!guard)
            return;
        const QString trimmed = m_pendingSearch.trimmed();
        if (trimmed == m_search)
            return;
        m_search = trimmed;
        queryChanged();
    });
}

void InboxScreenState::chooseFilter(const QString &key)
{
    // Set even when the key is unchanged: tapping "mine" while it is active must keep a later
    // rebuild from switching to "all".
    m_filterChosen = true;
    if (m_filter == key)
        return;
    m_filter = key;
    queryChanged();
}

// The chip, the search text and the drilldown stay as they are.
void InboxScreenState::clearAdvancedFilters()
{
    m_channelIds.clear();
    m_ownerIds.clear();
    m_stageIds.clear();
    m_phone = m_readState = m_reply = QStringLiteral("all");
    m_priority.clear();
    m_slaOverdue = false;
    queryChanged();
}

// Takes over the conditions together and rebuilds once at the end, so no request goes out for a
// half-applied filter.
void InboxScreenState::applyDraft(const InboxFilterDraft &draft)
{
    m_channelIds = draft.pages()->chosen;
    m_stageIds = draft.stages()->chosen;
    m_ownerIds = draft.ownersShown() ? draft.owners()->chosen : QSet<QString>{};
    m_phone = draft.phone;
    m_readState = draft.readState;
    m_reply = draft.reply;
    m_priority = draft.priority;
    m_slaOverdue = draft.slaOverdue;
    queryChanged();
}

// Starts again from the first page under the same conditions. Pages appended before are dropped,
// so the cursor comes from the first page again.
void InboxScreenState::reload()
{
    if (!watching())
        return;
    resetPagination();
    rt::ProviderContainer &c = container()->container();
    if (!ownFeed())
        c.invalidate(inboxFilterOptionsProvider);
    rebuildNow();
    refreshFirstPage(query());
}

InboxFirstPage InboxScreenState::firstPageOf(const InboxQuery &q) const
{
    const InboxFeed *feed = ownFeed();
    if (feed && feed->firstPage)
        return feed->firstPage(q);
    return conversationsProvider(q);
}

// The query is taken by value because it must outlive the caller's temporary. The counter rises
// after a failed refresh too.
QCoro::Task<> InboxScreenState::refreshFirstPage(InboxQuery q)
{
    QPointer<InboxScreenState> self(this);
    rt::ProviderContainer &c = container()->container();
    const InboxFirstPage member = firstPageOf(q);
    try {
        QCoro::Task<ConversationPage> refreshed = std::visit([&c](const auto &m) { return c.refresh(m); }, member);
        co_await std::move(refreshed);
    } catch (...) {
        // The list shows the provider's error.
    }
    if (self)
        ++m_refreshes;
}

// Later events do not restart the timer, so a steady stream cannot put the refresh off: ten events
// within 300 ms give one refresh. While a refresh runs, an event only leaves its mark in
// m_refreshPending.
void InboxScreenState::scheduleRealtimeRefresh()
{
    if (!isVisible())
        return;
    m_refreshPending = true;
    if (m_refreshing || m_refreshTimer.isActive())
        return;
    m_refreshTimer = m_clock->singleShot(kRealtimeCoalesce, [this, guard = QPointer<InboxScreenState>(this)] {
        if (guard)
            refreshRealtime();
    });
}

QCoro::Task<> InboxScreenState::refreshRealtime()
{
    QPointer<InboxScreenState> self(this);
    m_refreshTimer.cancel();
    if (!isVisible())
        co_return;
    m_refreshing = true;
    rt::ProviderContainer &c = container()->container();
    const InboxQuery q = query();
    const std::optional<QString> principal = c.read(activePrincipalProvider);
    const QString scope = inboxReadScope(m_capabilities);
    const InboxFirstPage member = firstPageOf(q);
    const bool loading = std::visit([&c](const auto &m) { return c.read(m).isLoading(); }, member);
    // A load already under way is awaited first; its own failure is of no interest here, because a
    // fresh request follows.
    if (loading) {
        try {
            QCoro::Task<ConversationPage> settled = std::visit([&c](const auto &m) { return c.readFuture(m); }, member);
            co_await std::move(settled);
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    // The wait may have outlasted the situation it started in. If the query, principal or read
    // scope changed, or the screen is hidden, this refresh is given up and both flags are cleared
    // so that later events can start another.
    const bool same = self && isVisible() && query() == q && container() &&
                      container()->container().read(activePrincipalProvider) == principal &&
                      inboxReadScope(m_capabilities) == scope;
    if (!same) {
        if (self)
            m_refreshing = m_refreshPending = false;
        co_return;
    }
    // Cleared right before the request: events up to here are covered by it, while one that
    // arrives during it sets the flag again and leads to another round below.
    m_refreshPending = false;
    try {
        QCoro::Task<ConversationPage> refreshed = std::visit([&c](const auto &m) { return c.refresh(m); }, member);
        co_await std::move(refreshed);
    } catch (...) {
        // A failed refresh shows in the list as the provider's error.
    }
    if (!self)
        co_return;
    ++m_refreshes;
    m_refreshing = false;
    if (m_refreshPending)
        scheduleRealtimeRefresh();
}

void InboxScreenState::loadMore()
{
    loadMoreNow();
}

// The feed's own paging is used if it has any, without the read scope, which only the repository
// takes. The parameters are values, since they must live through the wait.
QCoro::Task<ConversationPage> InboxScreenState::fetchNext(InboxQuery q, QString scope, QString cursor)
{
    if (const InboxFeed *feed = ownFeed(); feed && feed->nextPage)
        co_return co_await feed->nextPage(std::move(q), std::move(cursor));
    const InboxRepository repository = container()->container().read(inboxRepositoryProvider);
    co_return co_await repository.conversationsPage(std::move(q), std::move(scope), std::move(cursor));
}

QCoro::Task<> InboxScreenState::loadMoreNow()
{
    QPointer<InboxScreenState> self(this);
    const std::optional<QString> cursor = m_cursor;
    const InboxQuery q = query();
    const QString scope = inboxReadScope(m_capabilities);
    if (!container() || !cursor || cursor->isEmpty() || m_loadingMore || !feedAllowed())
        co_return;
    const std::optional<QString> principal = container()->container().read(activePrincipalProvider);
    // Blocks a second request for the same cursor while this one runs.
    m_loadingMore = true;
    emit changed();
    try {
        const ConversationPage page = co_await fetchNext(q, scope, *cursor);
        if (!self)
            co_return;
        // The page is appended only if nothing it was asked for has changed. The cursor is
        // compared too, because a reload under the same query restarts the paging.
        const bool accepted = container() && feedAllowed() && query() == q && inboxReadScope(m_capabilities) == scope &&
                              container()->container().read(activePrincipalProvider) == principal &&
                              m_cursor == cursor;
        if (accepted) {
            // Duplicates are sought among the appended rows only; those shared with the first page
            // are left to sortedItems(), so a conversation that later drops off the first page is
            // still at hand.
            QSet<QString> seen;
            for (const Conversation &c : m_extraItems)
                seen.insert(c->id);
            for (const Conversation &c : page.items) {
                if (!seen.contains(c->id)) {
                    seen.insert(c->id);
                    m_extraItems.append(c);
                }
            }
            m_cursor = page.nextCursor && !page.nextCursor->isEmpty() ? page.nextCursor : std::nullopt;
            m_model->setConversations(sortedItems(m_pageItems, m_extraItems));
        }
    } catch (...) {
        // The cursor is unchanged after a failure, so the next call asks for the same page again.
        if (self)
            snack(QStringLiteral("Chưa tải được trang tiếp theo: ") + rt::errorMessage(std::current_exception()));
    }
    if (!self)
        co_return;
    m_loadingMore = false;
    emit changed();
}

// A wide layout selects the row for the middle pane. A narrow one pushes the chat page, or leaves
// opening to the feed, which does nothing if it has no `open`. An id that has left the rows is
// ignored.
void InboxScreenState::openConversation(const QString &id, QObject *context)
{
    const std::optional<Conversation> conversation = m_model->conversation(id);
    if (!conversation)
        return;
    const InboxFeed *feed = ownFeed();
    if (m_wide && feedAllowed()) {
        m_selected = *conversation;
        emit selectionChanged();
        return;
    }
    if (!feed) {
        pushChat(*conversation);
        return;
    }
    if (feedAllowed() && feed->open)
        openThroughFeed(QPointer<QObject>(context ? context : this), *conversation);
}

QCoro::Task<> InboxScreenState::pushChat(Conversation conversation)
{
    QPointer<InboxScreenState> self(this);
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator || !container())
        co_return;
    // Kept, so that a wider window shows it in the workspace.
    m_selected = conversation;
    emit selectionChanged();
    QVariantMap properties;
    properties.insert(QStringLiteral("container"), QVariant::fromValue(container()));
    properties.insert(QStringLiteral("conversation"), QVariant::fromValue(conversation));
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Chat/ChatScreen.qml")),
                                      std::move(properties), QStringLiteral("chat/") + conversation->id);
    co_await navigator->push(std::move(route));
    // Events were ignored while the chat covered the list, so it catches up when the chat closes.
    if (self)
        scheduleRealtimeRefresh();
}

QCoro::Task<> InboxScreenState::openThroughFeed(QPointer<QObject> context, Conversation conversation)
{
    const InboxFeed *feed = ownFeed();
    if (!feed || !feed->open)
        co_return;
    co_await feed->open(context.data(), std::move(conversation));
}

void InboxScreenState::showFilters()
{
    showFiltersNow();
}

// Loads the options, opens the sheet on a copy of the conditions and applies the copy only if the
// sheet returns true. Access is checked again after each wait, since the feed's scope can change
// meanwhile.
QCoro::Task<> InboxScreenState::showFiltersNow()
{
    QPointer<InboxScreenState> self(this);
    if (!container())
        co_return;
    const bool ownersShown = workspaceView();
    InboxFilterOptions options;
    try {
        const InboxFeed *feed = ownFeed();
        std::optional<QCoro::Task<InboxFilterOptions>> fromFeed =
            feed && feed->filters ? feed->filters() : std::nullopt;
        if (fromFeed)
            options = co_await std::move(*fromFeed);
        else {
            // Kept while it loads: nothing else may be watching it.
            rt::Subscription keep = container()->container().listen(inboxFilterOptionsProvider, [](const auto &) {});
            options = co_await container()->container().readFuture(inboxFilterOptionsProvider);
        }
    } catch (...) {
        if (self)
            snack(QStringLiteral("Chưa tải được bộ lọc: ") + rt::errorMessage(std::current_exception()));
        co_return;
    }
    if (!self || !feedAllowed())
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<InboxFilterDraft> draft = new InboxFilterDraft(options, m_filterCounts, ownersShown, [self] {
        return self && self->feedAllowed();
    });
    // The sheet's content may outlive this wait while it closes: the engine frees the copy once
    // nothing refers to it.
    QQmlEngine::setObjectOwnership(draft, QQmlEngine::JavaScriptOwnership);
    m_openDraft = draft;
    // Filled before the sheet exists, so these direct writes need no change signals.
    draft->phone = m_phone;
    draft->readState = m_readState;
    draft->reply = m_reply;
    draft->priority = m_priority;
    draft->slaOverdue = m_slaOverdue;
    draft->pages()->chosen = m_channelIds;
    draft->stages()->chosen = m_stageIds;
    draft->owners()->chosen = m_ownerIds;
    rt::SheetOptions sheet;
    sheet.heightFraction = 0.92;
    QVariantMap properties;
    properties.insert(QStringLiteral("draft"), QVariant::fromValue(draft.data()));
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/InboxFilterSheet.qml")),
                                      std::move(properties));
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(route), sheet);
    if (self && draft && result.toBool() && feedAllowed())
        applyDraft(*draft);
}

// Access is read again at the tap and not taken from the value the last rebuild stored.
void InboxScreenState::openSettings()
{
    if (!container() || !container()->container().read(assignmentSettingsAccessProvider))
        return;
    if (rt::Navigator *navigator = rt::Navigator::of(this)) {
        navigator->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Account/AssignmentSettingsScreen.qml")),
                                        {{QStringLiteral("container"), QVariant::fromValue(container())}},
                                        QStringLiteral("assignmentSettings")));
    }
}

void InboxScreenState::openPersonalZalo()
{
    if (!container() || ownFeed() || !m_personalZalo)
        return;
    // Only for the principal the button was shown for: a change since then shows nothing.
    const std::optional<QString> principal = container()->container().read(personalZaloPrincipalProvider);
    if (principal != m_personalZalo)
        return;
    if (rt::Navigator *navigator = rt::Navigator::of(this)) {
        navigator->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/PersonalZaloScreen.qml")),
                                        {{QStringLiteral("container"), QVariant::fromValue(container())},
                                         {QStringLiteral("principal"), *principal}},
                                        QStringLiteral("/inbox/zalo-personal")));
    }
}

// "tel" opens the dialler and any other kind the Zalo profile. The phone is tested again, as the
// selected record may have changed since the button was drawn.
void InboxScreenState::openContact(const QString &kind)
{
    if (!m_selected)
        return;
    const QString phone = (*m_selected)->customerPhone.value_or(QString()).trimmed();
    if (!isCallable(phone))
        return;
    openLinkNow(kind == u"tel" ? QUrl(QStringLiteral("tel:") + phone) : zaloLink(phone));
}

QCoro::Task<> InboxScreenState::openLinkNow(QUrl link)
{
    if (!QDesktopServices::openUrl(link))
        snack(QStringLiteral("Không mở được ứng dụng liên hệ."));
    co_return;
}

void InboxScreenState::snack(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->showText(text);
}

} // namespace vudar::inbox
