#include "features/management/management_branch_selector_state.h"

#include "core/providers/auth_controller.h"
#include "core/management/management_branch_selection.h"

namespace vudar {

void ManagementBranchSelectorState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    w.watch(managementBranchSelectionProvider);
    const auto selection = w.read(managementBranchSelectionProvider.notifier())->forOwner(session);
    const QString name = selection ? selection->name : QString();
    if (name != m_name) {
        m_name = name;
        emit changed();
    }
}

} // namespace vudar
