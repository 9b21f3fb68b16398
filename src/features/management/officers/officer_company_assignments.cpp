/*
 * Lets the user choose the companies in an officer's scope across searched, paged lists and hands
 * the choice on for saving. The first answer of load() becomes m_baseline and seeds m_chosen;
 * later pages must agree with it and only supply rows. toggle() edits m_chosen by company id, so
 * the choice survives paging and searching. rebuild() locks the screen when the scope is lost, but
 * starts over from the server when just the access revision moves. saveNow() makes no write
 * request itself: it opens the account editor with the change.
 */
#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_pages.h"
#include "features/management/officers/officer_company_assignments_state.h"
#include "features/management/officers/officer_routes.h"
#include "shared/widgets/panels/panels.h"

#include <QPointer>
#include <QQuickItem>

namespace vudar {

namespace {

// The assignment every page must agree on with the first one.
bool sameAssignment(const ManagementOfficerCompanyAssignments &a, const ManagementOfficerCompanyAssignments &b)
{
    // The company list is left out because it differs by page and search. A difference in the
    // compared values makes load() fail with 409 rather than mix two versions.
    return a.accountId == b.accountId && a.expectedRevision == b.expectedRevision && a.primaryCompanyId == b.primaryCompanyId
        && a.minimumSelected == b.minimumSelected && a.selectedCompanyIds == b.selectedCompanyIds;
}

} // namespace

rt::Route officerCompanyAssignmentsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                         const ManagementItem &record)
{
    return rt::Route::page(managementViewUrl("ManagementOfficerCompanyAssignmentsScreen.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("record"), QVariant::fromValue(record)}},
                           QStringLiteral("management/officer-company-scope"));
}

OfficerCompanyAssignmentsState::OfficerCompanyAssignmentsState(QObject *parent) : ScreenState(parent)
{
    // Keystrokes at 0, 100 and 200 ms lead to one load, at about 450 ms, since setSearch()
    // restarts the wait.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(250);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { load(1); });
}

OfficerCompanyAssignmentsState::~OfficerCompanyAssignmentsState()
{
    m_mounted = false;
    invalidateReads();
}

void OfficerCompanyAssignmentsState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerCompanyAssignmentsState::setSession(AuthSessionPtr session)
{
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

void OfficerCompanyAssignmentsState::setRecordValue(const QVariant &value)
{
    if (value.canConvert<ManagementItem>())
        setRecord(value.value<ManagementItem>());
}

void OfficerCompanyAssignmentsState::setRecord(ManagementItem record)
{
    if (watching())
        return;
    m_record = std::move(record);
    emit changed();
}

void OfficerCompanyAssignmentsState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
    m_revision = c.read(managementAccessRevisionProvider);
}

void OfficerCompanyAssignmentsState::started()
{
    m_started = true;
    load(1);
}

bool OfficerCompanyAssignmentsState::hasScope(const AuthSessionPtr &session) const
{
    // The same owner, role and company role code, and the right on this record for both.
    return m_owner && sameWorkerScope(m_owner, session) && canManageOfficerCompanyScope(*m_owner, m_record)
        && canManageOfficerCompanyScope(*session, m_record);
}

bool OfficerCompanyAssignmentsState::isCurrent() const
{
    rt::ProviderContainer *c = providers();
    return m_mounted && c && !m_discarded && hasScope(c->read(currentSessionProvider));
}

void OfficerCompanyAssignmentsState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    m_inScope = hasScope(current);
    // Losing the scope drops the choice, the search and the failure, and m_discarded keeps body()
    // at Locked even when a later build finds the scope again.
    if (m_mounted && !m_discarded && !m_inScope) {
        m_discarded = true;
        invalidateReads();
        discardSelection();
        m_failure.reset();
        m_search.clear();
        m_loading = false;
    }
    // A moved revision does not lock this screen: the baseline and the unsaved choice are dropped
    // and page 1 is read anew. The m_started test leaves the first read to started(), and load()
    // returns at once if the scope is gone.
    if (revision != m_revision) {
        m_revision = revision;
        if (m_started)
            load(1, true);
    }
    emit changed();
}

void OfficerCompanyAssignmentsState::containerGone()
{
    m_mounted = false;
    invalidateReads();
    emit changed();
}

// Moving m_generation makes an earlier load() ignore its answer even if the cancel comes too late.
// The timer is stopped as well, so a pending search cannot replace the load that follows.
void OfficerCompanyAssignmentsState::invalidateReads()
{
    ++m_generation;
    m_searchTimer.stop();
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
}

void OfficerCompanyAssignmentsState::discardSelection()
{
    m_baseline.reset();
    m_current.reset();
    m_chosen.clear();
}

// Failed is tested before m_current because a failed load leaves a failure and no page. Loading
// follows from the missing page, not from m_loading, so it also covers the 250 ms wait after a
// keystroke.
OfficerCompanyAssignmentsState::Body OfficerCompanyAssignmentsState::body() const
{
    if (m_discarded || !m_inScope)
        return Body::Locked;
    if (m_failure)
        return Body::Failed;
    if (!m_current)
        return Body::Loading;
    return m_current->companies.isEmpty() ? Body::Empty : Body::List;
}

// While a save is in progress the text is stored without a read; the next load() picks it up. Text
// past kSearchLimit is cut, so typing on at the end of a full text changes nothing and returns
// early.
void OfficerCompanyAssignmentsState::setSearch(const QString &text)
{
    const QString bounded = text.left(kSearchLimit);
    if (bounded == m_search)
        return;
    m_search = bounded;
    if (isCurrent() && !m_busy) {
        // Each keystroke restarts the wait; the choice stays as it is.
        invalidateReads();
        m_current.reset();
        m_failure.reset();
        m_loading = false;
        m_searchTimer.start();
    }
    emit changed();
}

QString OfficerCompanyAssignmentsState::chosenLine() const
{
    if (!m_baseline)
        return {};
    if (m_chosen.size() < m_baseline->minimumSelected)
        return QStringLiteral("Hãy chọn ít nhất một công ty.");
    return QStringLiteral("Đã chọn ") + QString::number(m_chosen.size()) + QStringLiteral(" công ty");
}

QVariant OfficerCompanyAssignmentsState::error() const
{
    return m_failure ? widgets::PanelError::from(*m_failure).toVariant() : QVariant();
}

QVariantList OfficerCompanyAssignmentsState::rows() const
{
    QVariantList out;
    if (!m_current)
        return out;
    for (const ManagementIdName &company : m_current->companies) {
        const bool primary = m_baseline && m_baseline->primaryCompanyId == company.id;
        out.push_back(QVariantMap{{QStringLiteral("name"), company.name},
                                  {QStringLiteral("subtitle"), primary ? QStringLiteral("Công ty chính hiện tại") : QString()},
                                  {QStringLiteral("checked"), m_chosen.contains(company.id)}});
    }
    return out;
}

// Comparing the sets lets an undone edit disable saving again: from a baseline of 4 and 7, ticking
// 9 and unticking it gives 4 and 7. m_current is required, so saving stays off while a page loads
// or after it failed.
bool OfficerCompanyAssignmentsState::saveEnabled() const
{
    return isCurrent() && !m_busy && m_baseline && m_current && m_chosen.size() >= m_baseline->minimumSelected
        && m_chosen != m_baseline->selectedCompanyIds;
}

void OfficerCompanyAssignmentsState::toggle(int row, bool checked)
{
    if (m_busy || !isCurrent() || !m_current || row < 0 || row >= m_current->companies.size())
        return;
    const qint64 id = m_current->companies.at(row).id;
    if (checked)
        m_chosen.insert(id);
    else
        m_chosen.remove(id);
    emit changed();
}

void OfficerCompanyAssignmentsState::previousPage()
{
    if (previousEnabled())
        load(m_pageNumber - 1);
}

void OfficerCompanyAssignmentsState::nextPage()
{
    if (nextEnabled())
        load(m_pageNumber + 1);
}

QCoro::Task<> OfficerCompanyAssignmentsState::load(qint64 page, bool resetSelection)
{
    if (!isCurrent())
        co_return;
    invalidateReads();
    // Taken after invalidateReads() has moved it; taken before, this call would count as outdated
    // at once.
    const quint64 generation = m_generation;
    const rt::CancelToken token;
    m_cancel = token;
    const QString query = m_search.trimmed();
    if (resetSelection)
        discardSelection();
    m_pageNumber = page;
    m_current.reset();
    m_failure.reset();
    m_loading = true;
    emit changed();

    QPointer<OfficerCompanyAssignmentsState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    const auto current = [&] { return self && self->isCurrent() && self->m_generation == generation; };
    std::optional<ApiFailure> failed;
    try {
        ManagementOfficerCompanyAssignments answer = co_await api->officerCompanyAssignments(m_owner, m_record, token, page, query);
        if (current()) {
            // If the first answer and page 2 carry different expectedRevision values, page 2
            // throws here. The throw lands in the catch below and is then handled like a 409 from
            // the server.
            if (m_baseline && !sameAssignment(*m_baseline, answer))
                throw ApiFailure(QStringLiteral("Phạm vi công ty hoặc liên kết đã thay đổi. Hãy tải lại."), 409);
            if (!m_baseline) {
                m_baseline = answer;
                m_chosen = answer.selectedCompanyIds;
            }
            m_current = std::move(answer);
        }
    } catch (const ApiFailure &failure) {
        failed = failure;
    } catch (...) {
        failed = ApiFailure::invalidResponse();
    }
    if (!self)
        co_return;
    if (failed && current()) {
        // After a conflict or a denial the next load() must start from a new baseline. Other
        // failures keep the choice, so a retry goes on with the user's ticks.
        if (failed->statusCode() == 409 || isManagementAccessDenied(*failed))
            discardSelection();
        m_failure = std::move(failed);
    }
    // A newer load() may have stored its own token and set m_loading; this check and the next
    // leave both alone.
    if (m_cancel == token)
        m_cancel.reset();
    if (m_generation == generation)
        m_loading = false;
    emit changed();
}

QCoro::Task<> OfficerCompanyAssignmentsState::saveNow()
{
    if (!saveEnabled())
        co_return;
    if (auto *item = qobject_cast<QQuickItem *>(parent()))
        item->forceActiveFocus();
    m_busy = true;
    emit changed();
    QPointer<OfficerCompanyAssignmentsState> self(this);
    // A copy taken before the wait: a revision change can reload the page and reset m_baseline and
    // m_chosen while the editor is open.
    const OfficerCompanyScopeChange change{*m_baseline, m_chosen};
    const QVariant result =
        co_await pushManagementPage(this, officerAccountEditorRoute(container(), m_owner, change, m_record.title));
    if (!self)
        co_return;
    if (result == QVariant(true)) {
        m_saved = true;
        // m_busy stays set during this reload, which blocks toggles and saving until it ends.
        if (isCurrent())
            co_await load(1, true);
    }
    if (self && m_mounted) {
        m_busy = false;
        emit changed();
    }
}

} // namespace vudar
