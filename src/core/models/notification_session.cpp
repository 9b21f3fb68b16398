/*
 * Compares two sessions by identity fields rather than by pointer, so separately built copies of
 * one session match.
 */
#include "core/models/notification_session.h"

namespace vudar {

bool isSameNotificationSession(const AuthSessionPtr &first, const AuthSessionPtr &second)
{
    if (!first || !second)
        return false;
    // Forming an identity can throw; the caller gets false instead.
    try {
        return first->principalNamespace() == second->principalNamespace()
            && first->credentialGeneration() == second->credentialGeneration()
            && first->deviceId() == second->deviceId() && first->user().role == second->user().role;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace vudar
