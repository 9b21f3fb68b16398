/*
 * Decides whether two sessions share one management scope, testing both pointers for null before
 * it dereferences either of them.
 */
#include "core/workers/worker_scope.h"

#include "core/management/management_scope.h"

namespace vudar {

bool sameWorkerScope(const AuthSessionPtr &owner, const AuthSessionPtr &current)
{
    if (!owner || !current || !sameManagementOwner(*owner, current.get()))
        return false;
    return owner->user().role == current->user().role
        && owner->user().companyRoleCode == current->user().companyRoleCode;
}

} // namespace vudar
