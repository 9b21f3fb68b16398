/*
 * Loads one branch's reward rules, turns them into list rows and a branch drop-down, and opens the
 * editor that adds or changes a rule. Loading starts in started() and runs through reload(), which
 * clears the page, and fetch(), which fills in a page or a failure. rebuild() follows session,
 * branch, connectivity and access revision, and decides when to lock or load again. m_generation
 * ties the parts together: it moves on each accepted reload and on going offline, so late replies
 * and editors opened earlier can tell that they are out of date.
 */
#include "features/management/organization/branch_reward_rules_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/dashboard/kpi/kpi_config.h"
#include "features/dashboard/kpi/kpi_reward_texts.h"
#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"
#include "features/management/organization/recruitment_need_providers.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

namespace json = boost::json;

namespace {

ApiFailure scopeChanged()
{
    return ApiFailure(QStringLiteral("Phiên hoặc chi nhánh đã thay đổi."));
}

ApiFailure loadFailure()
{
    return ApiFailure(QStringLiteral("Chưa tải được chính sách."));
}

} // namespace

BranchRewardRulesSectionState::BranchRewardRulesSectionState(QObject *parent)
    : WorkerScreenState(parent), m_branchField(new KpiOptionFieldState(this))
{
    openEditor = [this](KpiBranchRules callbacks, json::object options, std::optional<json::object> rule) {
        return openBranchRewardEditor(this, container(), std::move(callbacks), std::move(options), std::move(rule));
    };
}

// Zero or a negative id means no fixed branch. The value only seeds m_branch in starting(), so a
// change made once the state is watching is ignored.
void BranchRewardRulesSectionState::setFixedBranch(qint64 branch)
{
    const std::optional<qint64> fixed = branch > 0 ? std::optional<qint64>(branch) : std::nullopt;
    if (watching() || m_fixedBranch == fixed)
        return;
    m_fixedBranch = fixed;
    emit inputsChanged();
}

void BranchRewardRulesSectionState::starting(rt::ProviderContainer &c)
{
    m_openedScope = c.read(recruitment::recruitmentBranch);
    m_branch = m_fixedBranch;
}

void BranchRewardRulesSectionState::started()
{
    m_started = true;
    if (canOpen(nullptr))
        reload();
}

// A null session fails, and so does the same account once it may no longer manage branch KPIs.
bool BranchRewardRulesSectionState::sameOwner(const AuthSessionPtr &session) const
{
    return session && sameWorkerScope(m_session, session) && canManageBranchKpi(*session);
}

// With a watcher the answer also subscribes the caller to what it depends on; with null it is a
// one-time read.
bool BranchRewardRulesSectionState::canOpen(rt::ProviderWatcher *watch) const
{
    rt::ProviderContainer *c = providers();
    if (!c || m_lost)
        return false;
    // All three values are fetched before they are combined, so a failing session check does not
    // leave the branch or connectivity unwatched.
    const AuthSessionPtr session = watch ? watch->watch(currentSessionProvider) : c->read(currentSessionProvider);
    const std::optional<qint64> branch = watch ? watch->watch(recruitment::recruitmentBranch) : c->read(recruitment::recruitmentBranch);
    const bool offline = knownOffline(watch ? watch->watch(connectivityProvider) : c->read(connectivityProvider));
    return sameOwner(session) && branch == m_openedScope && !offline;
}

void BranchRewardRulesSectionState::rebuild(rt::ProviderWatcher &w)
{
    const rt::AsyncValue<AuthSessionPtr> auth = w.watch(authControllerProvider);
    const std::optional<qint64> branch = w.watch(recruitment::recruitmentBranch);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    const qint64 revision = w.watch(managementAccessRevisionProvider);

    // While auth is loading or in error the session proves nothing, so that only locks the screen
    // for now. A settled foreign session or another branch sets m_lost, which is not cleared here
    // even if the old values return.
    const bool settled = !auth.isLoading() && !auth.hasError();
    if ((settled && !sameOwner(sessionOf(auth))) || branch != m_openedScope)
        m_lost = true;
    m_locked = !sameOwner(sessionOf(auth)) || branch != m_openedScope;
    // The first build only records what it saw; the first load belongs to started().
    const bool first = !m_seen;
    const bool wasOffline = m_offline;
    const bool revisionMoved = m_seen && revision != m_revision;
    m_seen = true;
    m_offline = offline;
    m_revision = revision;
    // Going offline also makes fetch() drop a reply still under way, which leaves m_loading set
    // until the reload on coming back online. A moved access revision reloads only while online.
    if (!first && !m_lost) {
        if (offline && !wasOffline)
            // An editor opened before loses its right to write.
            ++m_generation;
        else if (!offline && (wasOffline || revisionMoved))
            reload();
    }
    syncBranchField();
    emit changed();
}

BranchRewardRulesSectionState::Body BranchRewardRulesSectionState::body() const
{
    if (!m_seen || m_lost || m_locked)
        return Body::Locked;
    if (m_offline)
        return Body::Offline;
    if (m_loading || (!m_page && !m_failure))
        return Body::Loading;
    if (!m_page)
        return Body::Failed;
    return Body::Page;
}

// A failure without text would show an empty panel, so the general load message takes its place.
QVariant BranchRewardRulesSectionState::error() const
{
    return widgets::PanelError::from(m_failure && !m_failure->message().isEmpty() ? *m_failure : loadFailure()).toVariant();
}

bool BranchRewardRulesSectionState::addEnabled() const
{
    return m_page && !kpiOptions(m_page->options.if_contains("companies")).isEmpty();
}

// Rows keep the order of the page's items, because edit() uses the row number as an index into
// them.
QVariantList BranchRewardRulesSectionState::rows() const
{
    QVariantList rows;
    if (!m_page)
        return rows;
    for (const json::object &item : m_page->items) {
        const KpiRowText text = kpiConfigRowText(KpiConfigKind::rules, item, m_page->options);
        rows.push_back(QVariantMap{{QStringLiteral("title"), text.title}, {QStringLiteral("subtitle"), text.subtitle}});
    }
    return rows;
}

void BranchRewardRulesSectionState::syncBranchField()
{
    KpiOptions branches;
    if (m_page) {
        for (const auto &[id, name] : m_page->branches)
            branches.push_back({id, name});
    }
    QPointer<BranchRewardRulesSectionState> self(this);
    const bool choosable = m_page && m_page->branches.size() > 1;
    // With fewer than two branches the field gets an empty handler. Picking the branch already
    // shown does nothing.
    m_branchField->setUp(QStringLiteral("Chi nhánh"), branches, m_page ? std::optional<qint64>(m_page->branchId) : std::nullopt, true,
                         choosable ? KpiOptionFieldState::Change([self](std::optional<qint64> id) {
                             if (self && id && (!self->m_page || *id != self->m_page->branchId))
                                 self->reload(*id);
                         })
                                   : KpiOptionFieldState::Change());
}

// Without an argument the last requested branch is kept: after choosing branch 7, retry() asks for
// 7 again.
void BranchRewardRulesSectionState::reload(std::optional<qint64> branch)
{
    if (!canOpen(nullptr))
        return;
    ++m_generation;
    if (branch)
        m_branch = branch;
    m_loading = true;
    m_failure.reset();
    // The old page goes before the request starts, so rules of the previous branch are neither
    // shown nor editable while the next ones load.
    m_page.reset();
    syncBranchField();
    emit changed();
    fetch(m_generation);
}

QCoro::Task<> BranchRewardRulesSectionState::fetch(int generation)
{
    QPointer<BranchRewardRulesSectionState> self(this);
    std::optional<ApiFailure> failed;
    std::optional<BranchRewardRulesPage> page;
    if (!canOpen(nullptr)) {
        failed = scopeChanged();
    } else {
        const ErpManagementApiPtr api = providers()->read(managementApiProvider);
        try {
            page = co_await api->branchRewardRules(m_session, m_branch);
        } catch (const ApiFailure &failure) {
            failed = failure;
        } catch (...) {
            failed = loadFailure();
        }
    }
    // The state may have been destroyed during the wait, so self is tested before any member is
    // touched. If generation 4 is answered after a reload made it 5, the reply is dropped and
    // m_loading stays with request 5.
    if (!self || self->m_generation != generation)
        co_return;
    m_loading = false;
    m_failure = failed;
    if (page)
        m_page = std::make_shared<const BranchRewardRulesPage>(std::move(*page));
    syncBranchField();
    emit changed();
}

void BranchRewardRulesSectionState::retry()
{
    reload();
}

// Everything is captured as it stands when the editor opens. An editor opened at generation 5 is
// refused once going offline makes it 6, and reconnecting does not bring it back, since the count
// only grows.
KpiBranchRules BranchRewardRulesSectionState::editorCallbacks()
{
    QPointer<BranchRewardRulesSectionState> self(this);
    const int generation = m_generation;
    const qint64 revision = providers() ? providers()->read(managementAccessRevisionProvider) : 0;
    const ErpManagementApiPtr api = providers() ? providers()->read(managementApiProvider) : nullptr;
    const AuthSessionPtr session = m_session;
    const qint64 branch = m_page ? m_page->branchId : 0;
    KpiBranchRules callbacks;
    callbacks.allowed = [self, generation, revision](rt::ProviderWatcher *watch) {
        if (!self || !self->providers() || !self->canOpen(watch) || self->m_generation != generation)
            return false;
        const qint64 now = watch ? watch->watch(managementAccessRevisionProvider) : self->providers()->read(managementAccessRevisionProvider);
        return now == revision;
    };
    // Saves to the branch of the page the editor was opened from, and does not touch the state,
    // which may be gone by then.
    callbacks.save = [api, session, branch](json::object rule, bool preview) {
        return api->saveBranchRewardRule(session, branch, std::move(rule), preview);
    };
    return callbacks;
}

void BranchRewardRulesSectionState::add()
{
    if (addEnabled())
        editRule(std::nullopt);
}

void BranchRewardRulesSectionState::edit(int row)
{
    if (m_page && row >= 0 && row < m_page->items.size())
        editRule(m_page->items.at(row));
}

// No rule means a new one. The local pointer keeps the page alive while the editor is open, since
// a reload may reset m_page meanwhile.
QCoro::Task<> BranchRewardRulesSectionState::editRule(std::optional<json::object> rule)
{
    if (!canOpen(nullptr) || !m_page)
        co_return;
    const std::shared_ptr<const BranchRewardRulesPage> page = m_page;
    const int generation = m_generation;
    QPointer<BranchRewardRulesSectionState> self(this);
    const bool saved = co_await openEditor(editorCallbacks(), page->options, std::move(rule));
    // Reloads only if nothing has moved the generation since. Passing the page's branch keeps the
    // user on it even when m_branch was never set.
    if (saved && self && self->m_generation == generation)
        self->reload(page->branchId);
}

rt::Route branchRewardRulesPageRoute(rt::ContainerHandle *container, const AuthSessionPtr &session)
{
    return rt::Route::page(managementViewUrl("BranchRewardRulesPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)}},
                           QStringLiteral("management/configuration/reward-rules"));
}

rt::Route branchRewardRulesRoute(rt::ContainerHandle *container, const AuthSessionPtr &session)
{
    return branchRewardRulesPageRoute(container, session);
}

} // namespace vudar
