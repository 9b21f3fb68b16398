/*
 * Loads a branch director's branches and keeps the selector's visibility, names and current index
 * in step with session, connectivity and stored selection. The state is derived afresh in rebuild,
 * while choose only writes to the selection provider, and the new index comes back through the
 * rebuild that this triggers.
 */
#include "features/management/management_branch_selector_state.h"

#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"

namespace vudar {

QCoro::Task<QList<ManagementBranchChoice>> build::managementDirectorBranches(rt::Ref ref, ManagementSessionKey key)
{
    const ErpManagementApiPtr api = ref.read(managementApiProvider);
    try {
        co_return co_await api->directorBranches(key.session);
    } catch (const ApiFailure &failure) {
        // These two answers become an ordinary empty list, which hides the selector. Other
        // failures are rethrown, so the provider ends in an error and has no list to offer.
        if (failure.statusCode() == 403 || failure.statusCode() == 404)
            co_return QList<ManagementBranchChoice>{};
        throw;
    }
}

void ManagementBranchSelectorState::setSession(const QVariant &session)
{
    const AuthSessionPtr value = session.value<AuthSessionPtr>();
    // Once the state is watching, the session is fixed; a later assignment is ignored.
    if (watching() || value == m_session)
        return;
    m_session = value;
    emit sessionChanged();
}

void ManagementBranchSelectorState::starting(rt::ProviderContainer &c)
{
    if (!m_session) {
        m_session = c.read(currentSessionProvider);
        emit sessionChanged();
    }
}

QStringList ManagementBranchSelectorState::names() const
{
    QStringList out;
    for (const ManagementBranchChoice &branch : m_branches)
        out.push_back(branch.name);
    return out;
}

void ManagementBranchSelectorState::rebuild(rt::ProviderWatcher &w)
{
    // Both providers are watched before any condition is tested, so a change in either runs
    // rebuild again even while the selector is hidden.
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    bool shown = false;
    QList<ManagementBranchChoice> branches;
    int index = -1;
    if (m_session && m_session->user().isBranchDirector() && current && current->user().isBranchDirector()
        && sameManagementOwner(*m_session, current.get()) && !offline) {
        const rt::AsyncValue<QList<ManagementBranchChoice>> list
            = w.watch(managementDirectorBranchesProvider(ManagementSessionKey{m_session}));
        if (list.hasData() && list.value().size() >= 2) {
            shown = true;
            branches = list.value();
            // The watch only registers the dependency; the selection itself is read through the
            // notifier, limited to this session's owner.
            w.watch(managementBranchSelectionProvider);
            const auto selection = w.read(managementBranchSelectionProvider.notifier())->forOwner(m_session);
            for (qsizetype i = 0; i < branches.size(); ++i) {
                // The primary branch counts only when nothing is selected. A selected id missing
                // from the list leaves the index at -1 and does not fall back to the primary.
                if (selection ? branches.at(i).id == selection->id : branches.at(i).primary) {
                    index = int(i);
                    break;
                }
            }
        }
    }
    if (shown == m_shown && branches == m_branches && index == m_current)
        return;
    m_shown = shown;
    m_branches = std::move(branches);
    m_current = index;
    emit changed();
}

void ManagementBranchSelectorState::choose(int index)
{
    if (!providers() || !m_shown || index < 0 || index >= m_branches.size())
        return;
    providers()->read(managementBranchSelectionProvider.notifier())->select(m_session, m_branches.at(index));
}

} // namespace vudar
