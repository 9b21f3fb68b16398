#pragma once

#include "core/models/auth_session.h"
#include "core/models/mobile_capabilities.h"

#include <optional>

namespace vudar {

// Whether verified capabilities admit the session to the company room: an absent
// view_internal_room passes, and a user of a branch room (or one who picks branch rooms) is kept out.
bool companyRoomAllowed(const std::optional<MobileCapabilities> &capabilities);

// The same login as `opened`: principal, credential generation, device, role and company role code.
bool isSameInternalOwner(const AuthSessionPtr &opened, const AuthSessionPtr &current);

} // namespace vudar
