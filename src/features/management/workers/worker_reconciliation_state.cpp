/*
 * Works out which of five bodies the reconciliation screen shows and supplies its chips, rows and
 * pager texts. Everything is derived in rebuild(), which tests session, connectivity, grant and
 * page in that order and goes on only while each one holds. The user's choices live in m_kind and
 * m_stack; the actions change those and call rebuildNow(), and the page itself comes from the
 * provider under a key made of both.
 */
#include "features/management/workers/worker_reconciliation_state.h"

#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "features/management/workers/worker_reconciliation_grant.h"
#include "features/management/workers/worker_values.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

ManagementWorkerReconciliationState::ManagementWorkerReconciliationState(QObject *parent) : WorkerScreenState(parent)
{
    // An empty model from the start; syncChips() puts another in its place each time, so chips()
    // is not null once constructed.
    m_chips = new widgets::ChoiceListModel({}, this);
}

void ManagementWorkerReconciliationState::starting(rt::ProviderContainer &c)
{
    // Seeds the comparison in rebuild(), so that only a session differing from this one counts as
    // a change.
    m_lastSession = c.read(currentSessionProvider);
}

// Page and error are cleared first and filled again only by the branch that earns them, so rows of
// an earlier page can't stay under a Denied, Offline or Loading body.
void ManagementWorkerReconciliationState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    if (current != m_lastSession) {
        m_lastSession = current;
        // For good, even if the administrator comes back.
        if (!sameWorkerReconciliationAdmin(m_session, current))
            m_sessionChanged = true;
    }
    m_online = !knownOffline(w.watch(connectivityProvider));
    m_admin = !m_sessionChanged && sameWorkerReconciliationAdmin(m_session, current);
    m_page.reset();
    m_error = nullptr;
    if (!m_admin) {
        m_body = Body::Denied;
    } else if (!m_online) {
        m_body = Body::Offline;
    } else {
        const rt::AsyncValue<bool> grant = w.watch(workerReconciliationGrant(ManagementSessionKey{m_session}));
        if (grant.isLoading()) {
            m_body = Body::Loading;
        } else if (grant.hasError()) {
            m_error = grant.error();
        } else if (!grant.value()) {
            m_body = Body::Denied;
        } else {
            // The last cursor in m_stack selects the page, and an empty stack the first one. If
            // the first page gave nextBeforeId 900 and the second 850, the stack is [900, 850],
            // the key asks for documents before 850 and pageText() says "Trang 3".
            const WorkerReconciliationKey key{m_stack.isEmpty() ? std::nullopt : std::optional<qint64>(m_stack.last()), m_kind, m_session};
            const rt::AsyncValue<WorkerIdentityReconciliationPage> page = w.watch(workerReconciliationPageProvider(key));
            if (page.isLoading())
                m_body = Body::Loading;
            else if (page.hasError())
                m_error = page.error();
            else
                m_page = page.value();
        }
        // Takes the error of either read, grant or page. With neither an error nor a page, the
        // body set above (Loading or Denied) stands.
        if (m_error)
            m_body = workerLoadLocked(m_error) ? Body::Denied : Body::Failed;
        else if (m_page)
            m_body = Body::Page;
    }
    syncChips();
    emit changed();
}

// The counts come with the page, so without one there are no chips. The empty value of the first
// chip is what chooseKind() takes as all kinds.
void ManagementWorkerReconciliationState::syncChips()
{
    QList<widgets::Choice> chips;
    if (m_page) {
        chips.push_back({QString(), QStringLiteral("Tất cả (") + QString::number(m_page->total) + u')', !m_kind});
        for (const WorkerIdentityClassification kind : workerIdentityClassification::all())
            chips.push_back({workerIdentityClassification::wireValue(kind),
                             workerIdentityClassification::label(kind) + QStringLiteral(" (") + QString::number(m_page->counts.value(kind)) + u')',
                             m_kind == kind});
    }
    // The old model is deleted later, not here: views may still be bound to it until changed()
    // makes them read chips() again.
    auto *model = new widgets::ChoiceListModel(std::move(chips), this);
    std::swap(model, m_chips);
    model->deleteLater();
}

QVariant ManagementWorkerReconciliationState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

QVariantList ManagementWorkerReconciliationState::cases() const
{
    QVariantList rows;
    if (!m_page)
        return rows;
    for (const WorkerIdentityCase &c : m_page->cases) {
        QStringList lines{workerIdentityClassification::label(c.classification), QStringLiteral("Tài liệu #") + QString::number(c.documentId)};
        // Either branch may be absent; its line is then left out rather than shown blank.
        if (c.workerBranchId)
            lines << QStringLiteral("Chi nhánh hồ sơ #") + QString::number(*c.workerBranchId);
        if (c.documentBranchId)
            lines << QStringLiteral("Chi nhánh tài liệu #") + QString::number(*c.documentBranchId);
        rows.push_back(QVariantMap{{QStringLiteral("title"), QStringLiteral("Hồ sơ lao động #") + QString::number(c.workerId)},
                                   {QStringLiteral("subtitle"), lines.join(u'\n')}});
    }
    return rows;
}

// Invalidates the grant that rebuild() watches. Kind and cursor stack are kept, so the user stays
// on the same page.
void ManagementWorkerReconciliationState::refresh()
{
    if (providers() && m_session)
        providers()->invalidate(workerReconciliationGrant(ManagementSessionKey{m_session}));
}

void ManagementWorkerReconciliationState::chooseKind(const QString &value)
{
    const std::optional<WorkerIdentityClassification> kind = workerIdentityClassification::fromWire(value);
    // A non-empty value that is no known kind is ignored, as is the kind already chosen, which
    // would otherwise throw the user back to the first page.
    if ((!value.isEmpty() && !kind) || kind == m_kind)
        return;
    m_kind = kind;
    // The cursors were given for the list of the former kind, so the new one starts at its first
    // page.
    m_stack.clear();
    rebuildNow();
}

void ManagementWorkerReconciliationState::previousPage()
{
    if (m_stack.isEmpty())
        return;
    m_stack.removeLast();
    rebuildNow();
}

void ManagementWorkerReconciliationState::nextPage()
{
    // While a page is loading or has failed m_page is empty, so a second tap can't push the same
    // cursor twice.
    if (!m_page || !m_page->nextBeforeId)
        return;
    m_stack.push_back(*m_page->nextBeforeId);
    rebuildNow();
}

} // namespace vudar
