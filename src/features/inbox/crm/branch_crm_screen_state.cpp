/*
 * Supplies an inbox list and a leads list with data for one branch scope, and opens the lead sheet
 * and the page staff screen. starting() builds both sources as sets of closures that carry their
 * own copy of the scope, so a new scope needs a restart to replace them. rebuild() follows the
 * live scope, from which current() and the round counter are derived. The closures hold the
 * container through a guarded pointer and check it before use, as they may be called after it is
 * gone.
 */
#include "features/inbox/crm/branch_crm_screen_state.h"

#include "core/branch_crm/branch_crm_dashboard.h"
#include "core/branch_crm/branch_crm_providers.h"
#include "core/branch_crm/branch_crm_variant.h"
#include "core/branch_crm/branch_page_staff.h"
#include "runtime/navigator.h"

namespace vudar::inbox {

namespace {

// The parameters are taken by value because the coroutine frame must own them across the wait. A
// vanished container and a detail without a lead both end in the scope failure, so the caller has
// one case to handle.
QCoro::Task<Lead> readBranchLead(QPointer<rt::ContainerHandle> container, BranchCrmScope scope, QString id)
{
    if (!container)
        throw BranchCrmApi::scopeFailure();
    const std::shared_ptr<const BranchCrmApi> api = container->container().read(branchCrmApiProvider);
    const BranchCrmDetail detail = co_await api->detail(scope, BranchCrmSection::vudar, std::move(id));
    if (!detail.lead)
        throw BranchCrmApi::scopeFailure();
    co_return *detail.lead;
}

} // namespace

BranchCrmScreenState::BranchCrmScreenState(QObject *parent) : ScreenState(parent)
{
}

BranchCrmScreenState::~BranchCrmScreenState() = default;

QVariantMap BranchCrmScreenState::scopeMap() const
{
    return m_scope ? branchCrmScopeToVariant(*m_scope) : QVariantMap();
}

void BranchCrmScreenState::setScopeMap(const QVariantMap &scope)
{
    const std::optional<BranchCrmScope> next = branchCrmScopeFromVariant(scope);
    if (next == m_scope)
        return;
    m_scope = next;
    emit inputChanged();
    restart();
}

// Requires m_scope to be set; starting() checks that before calling.
InboxFeed BranchCrmScreenState::makeFeed()
{
    QPointer<BranchCrmScreenState> self(this);
    QPointer<rt::ContainerHandle> container = this->container();
    const BranchCrmScope scope = *m_scope;
    // Reads the live scope at each call instead of remembering an answer, so it turns false as
    // soon as the scope differs or either object is destroyed.
    const auto allowed = [self, container, scope] {
        return self && container && container->container().read(branchCrmScopeProvider) == std::optional(scope);
    };
    InboxFeed feed;
    feed.allowed = allowed;
    // A scope that is no longer live gives no task at all here, whereas nextPage below throws when
    // the container is gone.
    feed.filters = [container, scope, allowed]() -> std::optional<QCoro::Task<InboxFilterOptions>> {
        if (!allowed())
            return std::nullopt;
        return container->container().read(branchCrmApiProvider)->inboxFilters(scope);
    };
    feed.firstPage = [scope](const InboxQuery &query) { return branchInboxPageProvider({query, scope}); };
    // This lambda has no co_await or co_return, so it is a plain function returning a task: its
    // throw leaves the call itself, not the awaited task.
    feed.nextPage = [container, scope](InboxQuery query, QString cursor) -> QCoro::Task<ConversationPage> {
        if (!container)
            throw BranchCrmApi::scopeFailure();
        return container->container().read(branchCrmApiProvider)->inboxPage(scope, std::move(query), std::move(cursor));
    };
    feed.open = [container, scope](QObject *context, Conversation conversation) -> QCoro::Task<> {
        return openBranchCrmConversation(context, container.data(), scope, conversation->id);
    };
    // Watching, unlike the read in allowed, ties the caller's watcher to the scope, so that it
    // hears of later changes.
    feed.watchScope = [scope](rt::ProviderWatcher &w) { return w.watch(branchCrmScopeProvider) == std::optional(scope); };
    return feed;
}

leads::LeadBranchSource BranchCrmScreenState::makeLeadSource()
{
    QPointer<BranchCrmScreenState> self(this);
    QPointer<rt::ContainerHandle> container = this->container();
    const BranchCrmScope scope = *m_scope;
    leads::LeadBranchSource source;
    source.allowed = [self, container, scope] {
        return self && container && container->container().read(branchCrmScopeProvider) == std::optional(scope);
    };
    source.firstPage = [scope](const LeadListQuery &query) { return branchLeadPageProvider({query, scope}); };
    source.nextPage = [container, scope](LeadListQuery query, QString cursor) -> QCoro::Task<LeadPage> {
        if (!container)
            throw BranchCrmApi::scopeFailure();
        return container->container().read(branchCrmApiProvider)->leadPage(scope, std::move(query), std::move(cursor));
    };
    // container.data() is null once the container is gone; showBranchLeadSheet then returns
    // without opening anything.
    source.open = [container, scope](QObject *context, Lead lead, std::function<void()> onChanged) -> QCoro::Task<> {
        return showBranchLeadSheet(context, container.data(), scope, lead->id, std::move(onChanged));
    };
    source.readLead = [container, scope](QString id) -> QCoro::Task<Lead> { return readBranchLead(container, scope, std::move(id)); };
    source.scope = scope;
    return source;
}

void BranchCrmScreenState::starting(rt::ProviderContainer &)
{
    // Cleared before the scope check, so that without a scope feed() and leadSource() return null
    // instead of sources bound to the previous one.
    m_feed.reset();
    m_leadSource.reset();
    if (!m_scope)
        return;
    m_feed = std::make_unique<InboxFeedHandle>(makeFeed());
    m_leadSource = std::make_unique<leads::LeadBranchSourceHandle>(makeLeadSource());
}

void BranchCrmScreenState::rebuild(rt::ProviderWatcher &w)
{
    if (!m_scope) {
        emit changed();
        return;
    }
    const std::optional<BranchCrmScope> live = w.watch(branchCrmScopeProvider);
    // The scope (back) in force: a fresh list.
    if (live == m_scope && m_live != m_scope)
        ++m_round;
    // Stored only after the comparison, which needs the previous value. For scope A, live values
    // A, B, A give rounds 1, 1, 2.
    m_live = live;
    m_pageStaff = w.watch(branchPageStaffScopeProvider);
    emit changed();
}

void BranchCrmScreenState::openPageStaff()
{
    if (!container() || !pageStaffShown())
        return;
    // pageStaffShown() relies on values kept from the last rebuild, so both scopes are read afresh
    // before navigating.
    rt::ProviderContainer &c = container()->container();
    if (c.read(branchCrmScopeProvider) != m_scope || c.read(branchPageStaffScopeProvider) != m_scope)
        return;
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        navigator->push(branchPageStaffRoute(container(), *m_scope));
}

QCoro::Task<> showBranchLeadSheet(QObject *context, rt::ContainerHandle *container, BranchCrmScope scope, QString leadId,
                                  std::function<void()> onChanged)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(context);
    if (!navigator || !container || container->container().read(branchCrmScopeProvider) != std::optional(scope))
        co_return;
    // Lives while the sheet does; the sheet only borrows it.
    auto callback = std::make_unique<ChangeCallback>(std::move(onChanged));
    rt::SheetOptions options;
    options.heightFraction = 1.0;
    options.showDragHandle = false;
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchCrmLeadSheet.qml")),
                                      {{QStringLiteral("container"), QVariant::fromValue(container)},
                                       {QStringLiteral("scope"), branchCrmScopeToVariant(scope)},
                                       {QStringLiteral("leadId"), leadId},
                                       {QStringLiteral("changeCallback"), QVariant::fromValue(callback.get())}});
    // Waiting here keeps the coroutine frame, and with it the callback, alive. Returning earlier
    // would destroy the callback while the sheet still holds its raw pointer.
    co_await navigator->showModalBottomSheet(std::move(route), options);
}

} // namespace vudar::inbox
