/*
 * Keeps a page of personal Zalo threads, or the messages of one thread, up to date; an empty
 * m_threadId means the list. Timer ticks, realtime events, regained connectivity and a return to
 * the foreground lead to replayNow(), which asks whether anything changed since its cursor and
 * calls load() if so or after a failure. load() fetches a page and fills m_items. Both work only
 * while allowed() and visible() hold, and each marks its run with a token that discard() clears,
 * so late answers are ignored.
 */
#include "features/inbox/personal_zalo/personal_zalo_screen_state.h"

#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/display_clock.h"
#include "core/providers/personal_zalo_providers.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "runtime/navigator.h"

#include <QTimer>

#include <algorithm>

namespace vudar::inbox {

namespace {

// Failures after which report() empties the page. Others, such as a status 500 without one of
// these codes, leave the rows on show beside the error.
bool isDenial(const ApiFailure &failure)
{
    const int status = failure.statusCode().value_or(0);
    const QString code = failure.code().value_or(QString());
    return status == 401 || status == 403 || status == 404 || code == ApiFailureCode::principalChanged
        || code == ApiFailureCode::invalidResponse;
}

qint64 millis(const std::optional<QDateTime> &time)
{
    // A missing time becomes 0, the start of 1970, which sorts behind present-day times.
    return time ? time->toMSecsSinceEpoch() : 0;
}

// Merged by id: with `more` the rows on show first, a row of the page replacing its namesake;
// then newest first, rows without a time last.
template <typename T, typename Id, typename Time>
QList<T> merged(const QList<T> &shown, const QList<T> &page, bool more, Id id, Time time)
{
    // Without `more` the result starts empty, so rows missing from the new page disappear. With
    // it, shown A at 30 and B at 20 plus a page of B at 40 and C at 10 gives B 40, A 30, C 10.
    QList<T> rows = more ? shown : QList<T>();
    for (const T &row : page) {
        auto same = std::find_if(rows.begin(), rows.end(), [&](const T &r) { return id(r) == id(row); });
        if (same != rows.end())
            *same = row;
        else
            rows.append(row);
    }
    // The sort is stable, so rows with equal times keep their relative order.
    std::stable_sort(rows.begin(), rows.end(), [&](const T &a, const T &b) { return millis(time(a)) > millis(time(b)); });
    return rows;
}

} // namespace

PersonalZaloScreenState::PersonalZaloScreenState(QObject *parent) : ScreenState(Life{.followsForeground = true}, parent)
{
}

PersonalZaloScreenState::~PersonalZaloScreenState()
{
    m_timer.cancel();
    // The subscription was registered under this object's address, so it is withdrawn before that
    // address becomes invalid.
    if (m_subscribedClient)
        m_subscribedClient->setPersonalZaloSubscription(this, false);
}

void PersonalZaloScreenState::setPrincipal(const QString &principal)
{
    if (m_principal == principal)
        return;
    m_principal = principal;
    emit principalChanged();
}

void PersonalZaloScreenState::setThreadId(const QString &threadId)
{
    if (m_threadId == threadId)
        return;
    m_threadId = threadId;
    emit threadIdChanged();
}

bool PersonalZaloScreenState::allowed() const
{
    // An absent live principal never equals m_principal, and an empty one is refused as well, so a
    // page without an owner reads nothing.
    return container() && watching() && m_livePrincipal == m_principal && !m_principal.isEmpty();
}

QString PersonalZaloScreenState::title() const
{
    if (allowed() && m_thread)
        return m_thread->contactName;
    return QStringLiteral("Zalo cá nhân");
}

QString PersonalZaloScreenState::caption() const
{
    if (m_thread)
        return m_thread->channelName + QStringLiteral(" • Chỉ đọc");
    return QStringLiteral("Chỉ đọc");
}

QString PersonalZaloScreenState::emptyText() const
{
    return m_threadId.isEmpty() ? QStringLiteral("Chưa có hội thoại được phân công.") : QStringLiteral("Chưa có tin nhắn.");
}

void PersonalZaloScreenState::starting(rt::ProviderContainer &c)
{
    m_clock = c.read(displayClockSourceProvider);
    // Read ahead of rebuild(), which then sees no change of principal on its first run and leaves
    // the first load to started().
    m_livePrincipal = c.read(personalZaloPrincipalProvider);
}

void PersonalZaloScreenState::containerGone()
{
    m_timer.cancel();
    m_subscribedClient.reset();
}

void PersonalZaloScreenState::started()
{
    scheduleReplayTimer();
    QPointer<PersonalZaloScreenState> self(this);
    // Runs on the next turn of the event loop. The route connection lets the subscription follow
    // the navigator: it is dropped when another route covers the page and taken up again when the
    // page is current.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (rt::Navigator *navigator = rt::Navigator::of(self))
            self->m_routeWatch = connect(navigator, &rt::Navigator::currentRouteChanged, self,
                                         [self] { self->syncSubscription(); });
        self->syncSubscription();
        load(self, false);
    });
    emit stateChanged();
}

void PersonalZaloScreenState::rebuild(rt::ProviderWatcher &w)
{
    const std::optional<QString> live = w.watch(personalZaloPrincipalProvider);
    // Kept before the overwrite, since the branch further down needs to know whether the principal
    // has just changed.
    const std::optional<QString> previous = m_livePrincipal;
    m_livePrincipal = live;
    if (live == m_principal && !m_principal.isEmpty()) {
        // Kept alive while the page may use it.
        w.watch(personalZaloRepositoryProvider(m_principal));
    }
    m_items.setNow(w.watch(displayClockProvider));
    w.listen(realtimeEventsProvider, [this](const auto &, const rt::AsyncValue<RealtimeEvent> &next) {
        if (!next.hasData())
            return;
        const QString type = next.value().type().trimmed().toLower();
        // Only the type of the event is used. The rows come from the repository, so an event
        // merely prompts a replay.
        if (type == u"personal_zalo_changed" || type == u"ready")
            replay();
    });
    w.listen(connectivityProvider, [this](const auto &, const rt::AsyncValue<bool> &next) {
        if (!next.hasData())
            return;
        // m_online is empty until a value is known, and empty does not equal false, so a first
        // true is not taken for a reconnection.
        const bool wasOffline = m_online == false;
        m_online = next.value();
        if (wasOffline && *m_online)
            replay();
    });
    // Takes over the value already known: a page that opens offline starts with false and replays
    // on the first true.
    const rt::AsyncValue<bool> connectivity = w.read(connectivityProvider);
    if (connectivity.hasData())
        m_online = connectivity.value();

    if (live != m_principal) {
        // Another principal, or none, empties the page at once, so rows read for the former one do
        // not stay on show.
        discard();
    } else if (previous != live) {
        QPointer<PersonalZaloScreenState> self(this);
        // Reached when the page's own principal comes back. The load is put off until rebuild()
        // has returned, as is the subscription below.
        QTimer::singleShot(0, this, [self] { load(self, false); });
    }
    QTimer::singleShot(0, this, [self = QPointer<PersonalZaloScreenState>(this)] {
        if (self)
            self->syncSubscription();
    });
    emit stateChanged();
}

bool PersonalZaloScreenState::visible() const
{
    if (!resumed())
        return false;
    rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    // A page outside a navigator or without a route has nothing that could cover it, so being in
    // the foreground is enough.
    return !navigator || !route || navigator->isCurrent(*route);
}

void PersonalZaloScreenState::syncSubscription()
{
    if (!container() || !watching())
        return;
    // Stays null unless the page is allowed and visible, so the one comparison below covers
    // subscribing, unsubscribing and a replaced client.
    std::shared_ptr<RealtimeClient> wanted;
    if (allowed() && visible())
        wanted = container()->container().read(realtimeClientProvider);
    if (wanted == m_subscribedClient)
        return;
    if (m_subscribedClient)
        m_subscribedClient->setPersonalZaloSubscription(this, false);
    m_subscribedClient = wanted;
    if (m_subscribedClient)
        m_subscribedClient->setPersonalZaloSubscription(this, true);
    emit stateChanged();
}

void PersonalZaloScreenState::discard()
{
    // Clearing the tokens disowns a load or replay still waiting. m_nextToken is not reset, so an
    // old number can never match a later run.
    m_loadToken.reset();
    m_replayToken.reset();
    m_replayCursor.reset();
    m_nextCursor.reset();
    m_thread.reset();
    m_failure.reset();
    m_items.clear();
    m_loaded = false;
    emit stateChanged();
}

void PersonalZaloScreenState::report(const ApiFailure &failure, bool refreshCapabilities)
{
    // Must come before the failure is stored, because discard() clears m_failure too.
    if (isDenial(failure))
        discard();
    m_failure = failure;
    emit stateChanged();
    const int status = failure.statusCode().value_or(0);
    // The flag is true for replays and loads of the list, and false for loads of a single thread.
    if (refreshCapabilities && container() && (status == 401 || status == 403 || status == 404))
        container()->container().invalidate(mobileCapabilitiesProvider);
}

void PersonalZaloScreenState::scheduleReplayTimer()
{
    if (!m_clock)
        return;
    m_timer = m_clock->singleShot(replayInterval, [this] {
        // The timer fires once, so it is set again first; the rhythm then goes on even if the
        // replay returns early.
        scheduleReplayTimer();
        replay();
    });
}

void PersonalZaloScreenState::foregroundChanged(bool resumed)
{
    // Needed in both directions: in the background visible() is false and the subscription is
    // given up. On return, the replay asks for what was missed.
    syncSubscription();
    if (resumed)
        replay();
}

std::optional<PersonalZaloRepository> PersonalZaloScreenState::repository() const
{
    if (!allowed())
        return std::nullopt;
    return container()->container().read(personalZaloRepositoryProvider(m_principal));
}

void PersonalZaloScreenState::sync()
{
    load(QPointer<PersonalZaloScreenState>(this), false);
}

void PersonalZaloScreenState::loadMore()
{
    load(QPointer<PersonalZaloScreenState>(this), true);
}

void PersonalZaloScreenState::replay()
{
    replayNow(QPointer<PersonalZaloScreenState>(this));
}

void PersonalZaloScreenState::openThread(const QString &id)
{
    openThreadNow(QPointer<PersonalZaloScreenState>(this), id);
}

// Reads the first page, or with `more` the one after m_nextCursor, and returns true only if the
// result was put on show.
QCoro::Task<bool> PersonalZaloScreenState::load(QPointer<PersonalZaloScreenState> self, bool more)
{
    // A set m_loadToken doubles as a lock: a second request is turned away with false, not queued.
    if (!self || !self->allowed() || !self->visible() || self->m_loadToken)
        co_return false;
    if (more && !self->m_nextCursor)
        co_return false;
    const std::optional<QString> cursor = more ? self->m_nextCursor : std::nullopt;
    const std::optional<PersonalZaloRepository> repository = self->repository();
    if (!repository)
        co_return false;
    // Loads and replays draw from one counter, so no number is used twice.
    const quint64 token = ++self->m_nextToken;
    self->m_loadToken = token;
    emit self->stateChanged();
    const bool list = self->m_threadId.isEmpty();
    // Asked again after each wait, because the object, the principal or the token may have gone
    // meanwhile. self is tested first since the rest reads through it.
    const auto current = [&self, token] { return self && self->allowed() && self->m_loadToken == token; };
    bool succeeded = false;
    try {
        if (list) {
            const PersonalZaloThreadPage page = co_await repository->list(cursor);
            if (current()) {
                self->m_items.setThreads(merged(self->m_items.threads(), page.items, more,
                                                [](const PersonalZaloThread &t) { return t.id; },
                                                [](const PersonalZaloThread &t) { return t.lastMessageAt; }));
                self->m_nextCursor = page.nextCursor;
                succeeded = true;
            }
        } else {
            const PersonalZaloThreadId id{self->m_threadId};
            PersonalZaloMessagePage page;
            std::optional<PersonalZaloThread> thread;
            // Older pages need only messages. The first read fetches the detail, which also brings
            // the thread for the title; with `more` the thread stays unset and the known one is
            // kept.
            if (more) {
                page = co_await repository->messages(id, cursor);
            } else {
                PersonalZaloThreadDetail detail = co_await repository->detail(id);
                thread = detail.thread;
                page = std::move(detail.messages);
            }
            if (current()) {
                if (thread)
                    self->m_thread = thread;
                self->m_items.setMessages(merged(self->m_items.messages(), page.items, more,
                                                 [](const PersonalZaloMessage &m) { return m.id; },
                                                 [](const PersonalZaloMessage &m) { return m.sentAt; }));
                // After a reload this points behind the first page again, matching the rows, since
                // older pages were dropped by the merge.
                self->m_nextCursor = page.nextCursor;
                succeeded = true;
            }
        }
        if (succeeded) {
            self->m_loaded = true;
            self->m_failure.reset();
        }
    } catch (const ApiFailure &failure) {
        if (current())
            self->report(failure, list);
    }
    // Only the run that owns the token releases it. If discard() cleared 4 and load 5 has started
    // since, the late end of 4 finds 5 and leaves that lock alone.
    if (self && self->m_loadToken == token) {
        self->m_loadToken.reset();
        emit self->stateChanged();
    }
    co_return succeeded;
}

QCoro::Task<> PersonalZaloScreenState::replayNow(QPointer<PersonalZaloScreenState> self)
{
    if (!self || !self->allowed() || !self->visible() || self->m_loadToken || self->m_replayToken)
        co_return;
    // Only a known offline state stops the replay; an unknown one lets it try.
    if (self->m_online == false)
        co_return;
    const std::optional<PersonalZaloRepository> repository = self->repository();
    if (!repository)
        co_return;
    const quint64 token = ++self->m_nextToken;
    // Held through the follow-up load as well, so timer ticks and events in the meantime do not
    // start a second replay.
    self->m_replayToken = token;
    const auto current = [&self, token] { return self && self->allowed() && self->m_replayToken == token; };
    try {
        const PersonalZaloReplay result = co_await repository->replay(self->m_replayCursor);
        if (current()) {
            bool succeeded = true;
            // An earlier failure forces a load even when nothing changed, because a replay alone
            // neither fills the rows nor clears the error.
            if (result.changed || self->m_failure) {
                const bool loadedNow = co_await load(self, false);
                succeeded = loadedNow;
            }
            // A follow-up load that failed leaves the cursor, so the next replay asks again.
            if (current() && succeeded)
                self->m_replayCursor = result.cursor;
        }
    } catch (const ApiFailure &failure) {
        if (current())
            self->report(failure, true);
    }
    if (self && self->m_replayToken == token)
        self->m_replayToken.reset();
}

QCoro::Task<> PersonalZaloScreenState::openThreadNow(QPointer<PersonalZaloScreenState> self, QString id)
{
    // Threads open only from the list, and an id that lacks the repository's form is dropped
    // before a route is built from it.
    if (!self || !self->allowed() || !self->m_threadId.isEmpty() || !PersonalZaloRepository::isIdForm(id))
        co_return;
    QPointer<rt::Navigator> navigator = rt::Navigator::of(self);
    if (!navigator)
        co_return;
    const PersonalZaloThreadId thread{id};
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/PersonalZaloScreen.qml")),
                                      {{QStringLiteral("container"), QVariant::fromValue(self->container())},
                                       {QStringLiteral("principal"), self->m_principal},
                                       {QStringLiteral("threadId"), id}},
                                      thread.route());
    co_await navigator->push(std::move(route));
    if (self) {
        // While another route was current the list was unsubscribed and skipped its replays, so it
        // subscribes again and catches up once push() has completed.
        self->syncSubscription();
        self->replay();
    }
}

} // namespace vudar::inbox
