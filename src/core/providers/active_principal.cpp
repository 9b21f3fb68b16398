/*
 * Derives the principal namespace from a session's backend profile and ids, or clears it without
 * one.
 */
#include "core/providers/active_principal.h"

namespace vudar {

void ActivePrincipal::bind(const AuthSessionPtr &session)
{
    if (!session) {
        setState(std::nullopt);
        return;
    }
    setState(session->backendProfile().principalNamespace(session->user().workspaceId, session->user().id));
}

} // namespace vudar
