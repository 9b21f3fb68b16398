/*
 * Decides by pure checks whether a session may enter the company room and whether two sessions
 * belong to one login; missing capabilities refuse entry.
 */
#include "core/internal/internal_access.h"

#include "core/models/notification_session.h"

namespace vudar {

bool companyRoomAllowed(const std::optional<MobileCapabilities> &capabilities)
{
    return capabilities && capabilities->viewInternalRoom != false && !capabilities->branchInternalRequired
        && !capabilities->branchInternalBranchId && !capabilities->branchInternalAdminSelect;
}

bool isSameInternalOwner(const AuthSessionPtr &opened, const AuthSessionPtr &current)
{
    // Role codes are compared only after the session match succeeded.
    return isSameNotificationSession(opened, current) && opened->user().companyRoleCode == current->user().companyRoleCode;
}

} // namespace vudar
