#pragma once

#include "core/models/auth_session.h"

namespace vudar {

// The signed-in session still acts for the owner of a management view: the same management owner,
// and the same role and company role code. False without a current session.
bool sameWorkerScope(const AuthSessionPtr &owner, const AuthSessionPtr &current);

} // namespace vudar
