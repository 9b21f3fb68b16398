/*
 * Drives a lead list by turning watched providers and local filters into a status, an error and
 * the model's rows. Setters and user actions that affect the list change members and call
 * rebuild(), which watches the first page of the current query and hands it to showPage(). Later
 * pages are kept apart in m_extraVudar and joined to the first in rows(). Coroutines that fetch or
 * open something compare the state they started with, m_pageGeneration or a DetailReadScope, with
 * the present one after waiting, and drop an answer that no longer fits. starting() supplies the
 * clock, so a search does nothing before it has run.
 */
#include "features/vudar/vudar_screen_state.h"

#include "core/network/api_failure.h"
#include "core/platform/external_browser.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/display_clock.h"
#include "core/providers/lead_navigation.h"
#include "core/repositories/repository_providers.h"
#include "features/vudar/lead_detail_sheet.h"
#include "runtime/after_next_frame.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>

namespace vudar::leads {

namespace {

constexpr std::chrono::milliseconds kSearchDebounce{350};

// A key that matches no value gives `all`, so a misspelt key from QML shows the unfiltered list
// instead of failing.
LeadPhoneFilter filterOfKey(const QString &key)
{
    for (const LeadPhoneFilter &f : LeadPhoneFilter::values()) {
        if (f.key() == key)
            return f;
    }
    return LeadPhoneFilter::all;
}

// Capabilities that have not arrived count as no workspace right, so the scope stays "assigned"
// until they are known.
QString readScopeOf(const std::optional<MobileCapabilities> &capabilities)
{
    return capabilities && capabilities->viewWorkspace ? QStringLiteral("workspace") : QStringLiteral("assigned");
}

// Walks up the parents because the state object itself need not be a visual item. The first item
// met decides, even if it is in no window yet and the answer is null.
QQuickWindow *windowOf(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (const auto *item = qobject_cast<const QQuickItem *>(o))
            return item->window();
    }
    return nullptr;
}

// A detail answer for another lead is no answer for this one.
ApiFailure wrongLead()
{
    // The 404 puts a mismatched answer on the same path as a missing lead: showLead() then shows
    // the not-found text and opens no sheet.
    return ApiFailure(QStringLiteral("Hồ sơ Lead trả về không đúng."), 404);
}

} // namespace

VudarScreenState::VudarScreenState(QObject *parent) : ScreenState(parent), m_model(new LeadListModel(this)) {}

VudarScreenState::~VudarScreenState()
{
    m_searchTimer.cancel();
    // The provider listener captures a plain `this`, so the watcher is dropped here, while the
    // members it would touch still exist.
    watcher().reset();
}

void VudarScreenState::setBranchSource(LeadBranchSourceHandle *source)
{
    if (m_sourceHandle == source)
        return;
    m_sourceHandle = source;
    emit branchSourceChanged();
    rebuild();
}

// No rebuild follows, because the current filter is set from this key only in starting(); a later
// change leaves it alone.
void VudarScreenState::setInitialPhoneFilter(const QString &key)
{
    if (m_initialPhoneFilter == key)
        return;
    m_initialPhoneFilter = key;
    emit configChanged();
}

void VudarScreenState::setCreatedToday(bool today)
{
    if (m_createdToday == today)
        return;
    m_createdToday = today;
    emit configChanged();
    rebuild();
}

void VudarScreenState::setHasHeader(bool header)
{
    if (m_hasHeader == header)
        return;
    m_hasHeader = header;
    emit configChanged();
}

void VudarScreenState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    // Deep links are refused while the screen is inactive, so the rebuild on becoming active is
    // what picks up a waiting one.
    rebuild();
}

void VudarScreenState::rebuild()
{
    rebuildNow();
}

void VudarScreenState::starting(rt::ProviderContainer &c)
{
    m_phoneFilter = filterOfKey(m_initialPhoneFilter);
    m_clock = c.read(displayClockSourceProvider);
}

// A list without a branch source, or a source without an `allowed` callback, counts as allowed;
// only a callback that returns false blocks.
bool VudarScreenState::sourceAllowed() const
{
    const LeadBranchSource *s = source();
    return !s || !s->allowed || s->allowed();
}

QString VudarScreenState::title() const
{
    if (m_createdToday)
        return QStringLiteral("Lead mới hôm nay");
    return m_hasHeader ? QStringLiteral("Inbox") : QStringLiteral("Lead");
}

LeadListQuery VudarScreenState::query() const
{
    LeadListQuery q;
    q.createdToday = m_createdToday;
    q.phoneFilter = m_phoneFilter;
    // A branch source pins the scope to "assigned" whatever the capabilities say. The scope is
    // part of the query, so a change of capabilities can select another first page.
    q.readScope = source() ? QStringLiteral("assigned") : readScopeOf(m_capabilities);
    q.search = m_search;
    return q;
}

std::optional<DetailReadScope> VudarScreenState::detailReadScope() const
{
    // Without a principal or capabilities there is no scope, and openings are refused. The
    // generation may still be empty in a valid scope; contact actions check it separately.
    if (!m_principal || !m_capabilities)
        return std::nullopt;
    return DetailReadScope{m_generation, *m_principal, readScopeOf(m_capabilities)};
}

bool VudarScreenState::sameDetailRead(const DetailReadScope &scope, const LeadRepository &repository) const
{
    // An empty optional compares as different from `scope`, so losing the principal or the
    // capabilities fails the check just as changing them does. The container is tested first
    // because the repository is read through it.
    if (!container() || !selected() || detailReadScope() != scope)
        return false;
    return container()->container().read(leadRepositoryProvider).isSameAs(repository);
}

void VudarScreenState::rebuild(rt::ProviderWatcher &w)
{
    // A clock change runs this whole method again, so a rebuild must not discard pages already
    // loaded; showPage() sees to that with its PageMark.
    const QDateTime now = w.watch(displayClockProvider);
    m_model->setNow(now);
    // These members must be set before query() and queueDeepLink() run below, since both work from
    // the members and would otherwise use the previous user's rights.
    m_capabilities = w.watch(settledCapabilitiesProvider);
    m_principal = w.watch(activePrincipalProvider);
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    m_generation = session ? std::optional(session->credentialGeneration()) : std::nullopt;

    const LeadListQuery q = query();
    const LeadBranchSource *s = source();
    const rt::AsyncValue<LeadPage> state =
        std::visit([&w](const auto &member) { return w.watch(member); }, firstPageOf(q));

    if (!s) {
        // The listener catches requests that come later, the read one that is already waiting.
        // Both may report the same request; m_deepLinkPending lets only one through.
        w.listen(leadNavigationProvider, [this](const std::optional<QString> &id) { queueDeepLink(id); });
        queueDeepLink(container()->container().read(leadNavigationProvider));
    }

    const LeadPage *page = state.valueOrNull();
    // An error that is being retried does not take over the screen: a page still held stays
    // visible, and without one the status is "loading".
    if (state.hasError() && !state.isLoading()) {
        // Forgetting the mark makes the next good page count as new, so showPage() restarts the
        // paging even if the provider returns the same list.
        m_firstPage.reset();
        m_model->setLeads({});
        m_fromSnapshot = false;
        const std::optional<ApiFailure> failure = [&]() -> std::optional<ApiFailure> {
            try {
                std::rethrow_exception(state.error());
            } catch (const ApiFailure &f) {
                return f;
            } catch (...) {
                return std::nullopt;
            }
        }();
        if (failure && failure->statusCode() == 403) {
            m_status = QStringLiteral("forbidden");
            m_error = QStringLiteral("Tài khoản này chưa được cấp quyền xem Lead.");
        } else {
            m_status = QStringLiteral("error");
            m_error = widgets::PanelError::from(state.error()).toVariant();
        }
    } else if (page) {
        showPage(*page);
    } else {
        m_model->setLeads({});
        m_fromSnapshot = false;
        m_status = QStringLiteral("loading");
        m_error = {};
    }
    emit changed();
}

void VudarScreenState::showPage(const LeadPage &page)
{
    // The address of the items tells a new list from the same shared one without comparing leads.
    // m_pageItems keeps a reference to that buffer, so another list cannot take the address while
    // the mark stands. A rebuild with the same page therefore keeps the extra pages and the
    // cursor.
    const PageMark mark{page.items.constData(), page.items.size(), page.nextCursor, page.fromSnapshot};
    if (m_firstPage != mark) {
        resetPagination();
        m_firstPage = mark;
        // An empty cursor is stored as none, because hasMore() only asks whether a value is
        // present.
        m_nextCursor = page.nextCursor && !page.nextCursor->isEmpty() ? page.nextCursor : std::nullopt;
    }
    m_pageItems = page.items;
    m_pageTotal = page.total;
    m_fromSnapshot = page.fromSnapshot;
    m_snapshotAt = page.snapshotAt;
    m_model->setLeads(rows());
    m_error = {};
    if (m_model->rowCount() > 0) {
        m_status = QStringLiteral("data");
    } else if (!page.fromSnapshot && (!page.total || *page.total < 1)) {
        m_status = QStringLiteral("empty");
    } else {
        m_status = QStringLiteral("unverified");
        m_error = page.fromSnapshot ? QStringLiteral("Chưa thể xác minh danh sách Lead khi mất kết nối.")
                                    : QStringLiteral("Máy chủ báo có Lead nhưng chưa trả về danh sách.");
    }
}

// The first page wins over later ones: with A, B on the first page and B, C in the extras, the
// result is A, B, C. This matters when a lead moves between pages while the user scrolls.
QList<Lead> VudarScreenState::rows() const
{
    QList<Lead> out = m_pageItems;
    QSet<QString> seen;
    for (const Lead &l : m_pageItems)
        seen.insert(l->id);
    for (const Lead &l : m_extraVudar) {
        if (!seen.contains(l->id))
            out.append(l);
    }
    return out;
}

void VudarScreenState::resetPagination()
{
    // The new number makes a next-page load still under way drop its result, which is also why
    // m_loadingMore can be cleared here at once.
    ++m_pageGeneration;
    m_firstPage.reset();
    m_extraVudar.clear();
    m_nextCursor.reset();
    m_loadingMore = false;
}

// The first matching reason wins: a search without hits is reported as such even when a phone chip
// is also set.
QString VudarScreenState::emptyText() const
{
    if (m_createdToday)
        return QStringLiteral("Chưa có Lead mới hôm nay khớp bộ lọc.");
    if (!m_search.isEmpty())
        return QStringLiteral("Không tìm thấy Lead khớp tìm kiếm.");
    if (m_phoneFilter == LeadPhoneFilter::noPhone)
        return QStringLiteral("Chưa có Lead thiếu SĐT trong phạm vi này.");
    if (m_phoneFilter == LeadPhoneFilter::hasPhone)
        return QStringLiteral("Chưa có Lead có SĐT trong phạm vi này.");
    if (source())
        return QStringLiteral("Chưa có Lead trong phạm vi chi nhánh.");
    if (query().readScope == u"assigned")
        return QStringLiteral("Chưa có Lead được phân công cho bạn.");
    return QStringLiteral("Chưa có Lead trong phạm vi công ty.");
}

QVariantList VudarScreenState::phoneChips() const
{
    QVariantList out;
    for (const LeadPhoneFilter &f : LeadPhoneFilter::values())
        out.append(QVariantMap{{QStringLiteral("key"), f.key()}, {QStringLiteral("label"), f.label()}});
    return out;
}

bool VudarScreenState::contactShown() const
{
    // Contact actions need a fresh read of the lead, so rows from an offline snapshot do not offer
    // them.
    if (m_fromSnapshot)
        return false;
    if (source())
        return true;
    const std::optional<DetailReadScope> scope = detailReadScope();
    return scope && scope->generation.has_value();
}

QString VudarScreenState::scrollKey() const
{
    const LeadListQuery q = query();
    const LeadBranchSource *s = source();
    // The two-argument arg() fills %2 and %3 in one pass, so a percent sequence inside the
    // generation is not replaced by the principal.
    const QString owner = s ? QStringLiteral("%1|%2|%3").arg(s->scope.branchId).arg(s->scope.generation, s->scope.principal)
                            : m_principal.value_or(QString());
    // Each part that changes the rows is in the key, so a remembered position is not applied to
    // another list. For example, the parts may be "lead-results", the principal, "0", "has_phone",
    // "assigned" and "an", joined by a control character that typed text is unlikely to contain.
    return QStringList{QStringLiteral("lead-results"), owner, q.createdToday ? u"1"_qs : u"0"_qs, q.phoneFilter.key(),
                       q.readScope, q.search}
        .join(QChar(0x1f));
}

void VudarScreenState::setSearch(const QString &text)
{
    if (!m_clock)
        return;
    // The callback reads this member instead of a captured copy, so it takes the latest text when
    // it fires. Typing " an " ends as the search "an".
    m_pendingSearch = text;
    m_searchTimer = m_clock->singleShot(kSearchDebounce, [this, guard = QPointer<VudarScreenState>(this)] {
        if (!guard)
            return;
        m_search = m_pendingSearch.trimmed();
        // Resetting before the rebuild keeps extra rows of the old search from being joined to the
        // first page of the new one.
        resetPagination();
        rebuild();
    });
}

void VudarScreenState::chooseFilter(const QString &key)
{
    const LeadPhoneFilter next = filterOfKey(key);
    if (next == m_phoneFilter)
        return;
    m_phoneFilter = next;
    resetPagination();
    rebuild();
}

void VudarScreenState::reload()
{
    if (!watching())
        return;
    // The order matters: the reset disowns loads under way, the rebuild shows the page still held
    // with its own cursor, and the refresh then asks for a new one.
    resetPagination();
    rebuild();
    refreshFirstPage(query());
}

// A source may supply its own first page; otherwise the shared provider family is used, still with
// the "assigned" scope that query() sets for sources.
LeadFirstPage VudarScreenState::firstPageOf(const LeadListQuery &q) const
{
    const LeadBranchSource *s = source();
    if (s && s->firstPage)
        return s->firstPage(q);
    return vudarProvider(q);
}

// The query is taken by value because reload() passes a temporary, which a reference would outlive
// once the coroutine is suspended.
QCoro::Task<> VudarScreenState::refreshFirstPage(LeadListQuery q)
{
    rt::ProviderContainer &c = container()->container();
    const LeadFirstPage member = firstPageOf(q);
    try {
        QCoro::Task<LeadPage> refreshed = std::visit([&c](const auto &m) { return c.refresh(m); }, member);
        co_await std::move(refreshed);
    } catch (...) {
        // The content area shows the provider's failure.
    }
}

void VudarScreenState::loadMore()
{
    loadMoreNow();
}

// A source without `nextPage` falls back to the repository, matching firstPageOf().
QCoro::Task<LeadPage> VudarScreenState::fetchNext(LeadListQuery q, QString cursor)
{
    if (const LeadBranchSource *s = source(); s && s->nextPage)
        co_return co_await s->nextPage(std::move(q), std::move(cursor));
    const LeadRepository repository = container()->container().read(leadRepositoryProvider);
    co_return co_await repository.listPage(q.createdToday, q.phoneFilter, q.readScope, q.search, cursor);
}

QCoro::Task<> VudarScreenState::loadMoreNow()
{
    QPointer<VudarScreenState> self(this);
    // The cursor, query and generation are copied before the wait, so that the answer can be
    // compared with what was asked.
    const std::optional<QString> cursor = m_nextCursor;
    const LeadListQuery q = query();
    const quint64 generation = m_pageGeneration;
    // m_loadingMore keeps a list that reports its end repeatedly from fetching the same cursor
    // twice.
    if (!container() || !cursor || cursor->isEmpty() || m_loadingMore || !sourceAllowed())
        co_return;
    m_loadingMore = true;
    emit changed();
    try {
        const LeadPage page = co_await fetchNext(q, *cursor);
        if (!self)
            co_return;
        // Both checks are needed: the generation catches a reload with an unchanged query, and the
        // query catches a change of scope that did not reset the paging.
        if (sourceAllowed() && m_pageGeneration == generation && query() == q) {
            QSet<QString> seen;
            for (const Lead &l : m_extraVudar)
                seen.insert(l->id);
            for (const Lead &l : page.items) {
                if (!seen.contains(l->id)) {
                    seen.insert(l->id);
                    m_extraVudar.append(l);
                }
            }
            // A server that returns the cursor it was given would make paging endless, so a
            // repeated cursor ends the list. Asked with "c2", an answer of "c3" goes on, while
            // "c2" or an empty one stops.
            const bool same = page.nextCursor == cursor;
            m_nextCursor = !same && page.nextCursor && !page.nextCursor->isEmpty() ? page.nextCursor : std::nullopt;
            m_model->setLeads(rows());
        }
    } catch (...) {
        if (self && m_pageGeneration == generation)
            snack(QStringLiteral("Chưa tải được trang tiếp theo: ") + rt::errorMessage(std::current_exception()));
    }
    // After a reset m_loadingMore may already belong to a newer load, so an outdated one must
    // leave it alone.
    if (!self || m_pageGeneration != generation)
        co_return;
    m_loadingMore = false;
    emit changed();
}

void VudarScreenState::openLead(const QString &id, QObject *context)
{
    const std::optional<Lead> lead = m_model->lead(id);
    if (!lead)
        return;
    // With a source, the opening is left entirely to it; a source that forbids it or has no `open`
    // makes the tap do nothing.
    if (const LeadBranchSource *s = source()) {
        if (sourceAllowed() && s->open)
            openThroughSource(QPointer<QObject>(context ? context : this), *lead);
        return;
    }
    const std::optional<DetailReadScope> scope = detailReadScope();
    if (!scope) {
        snack(QStringLiteral("Chưa xác minh được quyền xem Lead này."));
        return;
    }
    showLead(*lead, *scope);
}

QCoro::Task<> VudarScreenState::openThroughSource(QPointer<QObject> context, Lead lead)
{
    const LeadBranchSource *s = source();
    if (!s || !s->open)
        co_return;
    QPointer<VudarScreenState> self(this);
    // The callback may outlive this screen, hence the guarded pointer, and it reloads only while
    // the source still allows access.
    std::function<void()> onChanged = [self] {
        if (self && self->sourceAllowed())
            self->reload();
    };
    co_await s->open(context.data(), std::move(lead), std::move(onChanged));
}

QCoro::Task<> VudarScreenState::showLead(Lead lead, DetailReadScope scope)
{
    QPointer<VudarScreenState> self(this);
    if (detailReadScope() != scope) {
        snack(QStringLiteral("Chưa xác minh được quyền xem Lead này."));
        co_return;
    }
    const LeadRepository repository = container()->container().read(leadRepositoryProvider);
    std::optional<Lead> fresh;
    std::exception_ptr failure;
    try {
        Lead read = co_await repository.detail(lead->id, scope.readScope);
        // The identity is checked before the answer is kept, so a mismatch leaves `fresh` empty
        // and follows the failure path.
        if (read->id != lead->id)
            throw wrongLead();
        fresh = std::move(read);
    } catch (...) {
        // The exception is kept for later because the screen must first be known to be alive and
        // under the same scope before any message appears.
        failure = std::current_exception();
    }
    if (!self || !sameDetailRead(scope, repository))
        co_return;
    if (failure) {
        std::optional<ApiFailure> api;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiFailure &f) {
            api = f;
        } catch (...) {
        }
        // Failures without an HTTP status, such as a lost connection, become 0 and so miss the
        // access cases below unless their code names one.
        const int status = api ? api->statusCode().value_or(0) : 0;
        const QString code = api ? api->code().value_or(QString()) : QString();
        if (status == 401 || status == 403 || status == 404 || code == u"principal_changed"
            || code == u"auth_refresh_unavailable") {
            snack(status == 403   ? QStringLiteral("Bạn chưa có quyền xem Lead này.")
                  : status == 404 ? QStringLiteral("Không tìm thấy Lead trong phạm vi của bạn.")
                                  : QStringLiteral("Chưa xác minh được phiên để mở Lead. Vui lòng thử lại."));
            co_return;
        }
        // Other failures do not block the opening: after a 500 the user sees this message and then
        // the sheet with the row's copy, marked as not verified.
        snack(QStringLiteral("Chưa tải được lịch sử mới nhất: ") + rt::errorMessage(failure));
    }
    co_await showLeadSheet(fresh.value_or(lead), scope, repository, fresh.has_value());
}

void VudarScreenState::queueDeepLink(const std::optional<QString> &requested)
{
    const QString id = requested.value_or(QString()).trimmed();
    // Nothing is consumed here. A request refused for lack of a scope or because the screen is
    // inactive stays in the provider and is tried again at the next rebuild.
    if (id.isEmpty() || m_deepLinkPending || !selected())
        return;
    const std::optional<DetailReadScope> scope = detailReadScope();
    if (!scope)
        return;
    m_deepLinkPending = true;
    QPointer<VudarScreenState> self(this);
    rt::afterNextFrame(windowOf(this), this, [self, scope] {
        if (!self)
            return;
        // The user or the rights may have changed while waiting for the frame. The pending flag is
        // cleared before the rebuild, or queueDeepLink() would refuse to queue the request again.
        if (!self->container() || !self->selected() || self->detailReadScope() != scope) {
            self->m_deepLinkPending = false;
            self->rebuild();
            return;
        }
        // The request is taken only after the checks, so a failed check leaves it for the rebuild.
        // The taken id is used rather than the queued one, as a newer request may have replaced
        // it.
        const std::optional<QString> taken = self->container()->container().read(leadNavigationProvider.notifier())->take();
        if (!taken) {
            self->m_deepLinkPending = false;
            return;
        }
        // The pending flag stays set here; showLeadById() clears it when it ends.
        self->showLeadById(*taken);
    });
}

QCoro::Task<> VudarScreenState::showLeadById(QString id)
{
    QPointer<VudarScreenState> self(this);
    try {
        const std::optional<DetailReadScope> scope = detailReadScope();
        if (!scope)
            throw ApiFailure(QStringLiteral("Chưa xác minh được quyền xem Lead này."));
        const LeadRepository repository = container()->container().read(leadRepositoryProvider);
        const Lead lead = co_await repository.detail(id, scope->readScope);
        if (!self)
            co_return;
        if (lead->id != id)
            throw wrongLead();
        // If the scope or the repository changed during the read, the lead is dropped without a
        // message.
        if (sameDetailRead(*scope, repository))
            co_await showLeadSheet(lead, *scope, repository, true);
    } catch (...) {
        if (self)
            snack(QStringLiteral("Không mở được Lead từ thông báo: ") + rt::errorMessage(std::current_exception()));
    }
    if (!self)
        co_return;
    // Requests that arrived meanwhile were turned away by the pending flag, so the rebuild gives
    // them another chance once it is cleared.
    m_deepLinkPending = false;
    rebuild();
}

QCoro::Task<> VudarScreenState::showLeadSheet(Lead lead, DetailReadScope scope, LeadRepository repository, bool verified)
{
    if (!sameDetailRead(scope, repository))
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<LeadDetailSheetState> sheet = new LeadDetailSheetState(this, lead, scope, repository, verified);
    // The QML engine may now collect the sheet state, so C++ holds it only through a QPointer.
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::JavaScriptOwnership);
    rt::SheetOptions options;
    options.heightFraction = 1.0;
    options.showDragHandle = false;
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Vudar/LeadDetailSheet.qml")),
                                      {{QStringLiteral("sheet"), QVariant::fromValue(sheet.data())}});
    // The id must be read before the route is moved into the navigator. The sheet needs it to
    // start contact actions on its own route.
    sheet->setRoute(route.id);
    co_await navigator->showModalBottomSheet(std::move(route), options);
}

void VudarScreenState::contact(const QString &id, const QString &action)
{
    const std::optional<Lead> lead = m_model->lead(id);
    const std::optional<LeadContactAction> kind = contactActionNamed(action);
    if (!lead || !kind || !contactShown())
        return;
    const std::optional<DetailReadScope> scope = detailReadScope();
    if (!source() && !scope)
        return;
    // With a source the scope may be missing; an empty one is passed then, as that path is checked
    // through the source instead.
    openContactAction(*lead, scope.value_or(DetailReadScope{}), *kind, ownRoute());
}

// No navigator gives no route, which routeIsTop() treats as not on top. A screen outside any
// pushed route counts as being on the home route.
std::optional<quint64> VudarScreenState::ownRoute() const
{
    if (!rt::Navigator::of(this))
        return std::nullopt;
    return rt::Navigator::routeOf(this).value_or(rt::kHomeRoute);
}

bool VudarScreenState::routeIsTop(std::optional<quint64> route) const
{
    const rt::Navigator *navigator = rt::Navigator::of(this);
    return route && navigator && navigator->isCurrent(*route);
}

// Reads the lead again before calling out, so the number dialled is the one the user saw and still
// current. Only one such action runs at a time; another tap meanwhile is ignored.
QCoro::Task<> VudarScreenState::openContactAction(Lead lead, DetailReadScope scope, LeadContactAction action,
                                                  std::optional<quint64> route)
{
    QPointer<VudarScreenState> self(this);
    const std::optional<QString> phone = leadIdentityPhone(lead);
    const LeadBranchSource *s = source();
    if (!phone || (!s && !scope.generation) || m_contactBusy || !container())
        co_return;
    std::optional<LeadRepository> repository;
    if (!s)
        repository = container()->container().read(leadRepositoryProvider);
    const quint64 generation = m_pageGeneration;
    // Decides before and after the wait whether the action still belongs to what is on screen. The
    // repository path compares the read scope, while the source path compares the page generation,
    // so a reload or a new filter cancels it.
    const auto canContinue = [self, route, scope, repository, generation]() {
        if (!self || !self->routeIsTop(route))
            return false;
        if (repository)
            return self->sameDetailRead(scope, *repository);
        return self->selected() && self->sourceAllowed() && self->m_pageGeneration == generation;
    };
    if (!canContinue())
        co_return;
    m_contactBusy = true;
    try {
        std::optional<Lead> fresh;
        if (repository) {
            fresh = co_await repository->detail(lead->id, scope.readScope);
        } else {
            fresh = co_await s->readLead(lead->id);
        }
        if (!canContinue()) {
            if (self)
                m_contactBusy = false;
            co_return;
        }
        // A changed or removed number stops the action, because the user agreed to contact the one
        // shown in the row.
        if ((*fresh)->id != lead->id || leadIdentityPhone(*fresh) != phone)
            throw ApiFailure(QStringLiteral("SĐT đã thay đổi. Làm mới Lead rồi thử lại."));
        const ExternalUrlOpener opener = container()->container().read(externalUrlOpenerProvider);
        // A refused link is thrown as an ApiFailure so that the handler just below shows its text
        // like any other failure.
        if (!opener(contactLink(action, *phone)))
            throw ApiFailure(QStringLiteral("Thiết bị chưa hỗ trợ thao tác ") + contactLabel(action) + u'.');
    } catch (const ApiFailure &failure) {
        // The check is repeated so that a late failure does not show a message over another
        // screen.
        if (canContinue())
            snack(failure.message());
    } catch (...) {
        if (canContinue())
            snack(QStringLiteral("Không mở được ") + contactLabel(action) + u'.');
    }
    if (self)
        m_contactBusy = false;
}

void VudarScreenState::snack(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->showText(text);
}

} // namespace vudar::leads
