#pragma once

// The viewer of one side of an officer's or a worker's identity card.

#include "core/management/management_documents.h"
#include "core/models/auth_session.h"
#include "runtime/navigator.h"

namespace vudar {

rt::Route identityCardViewRoute(const AuthSessionPtr &session, const ManagementOfficerIdentity &identity,
                                ManagementIdentitySide side, bool worker);

} // namespace vudar
