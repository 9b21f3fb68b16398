#pragma once

// What the shell reads of the branch internal rooms.

#include "core/internal/branch_room.h"
#include "runtime/provider.h"

namespace vudar {

// True while the signed-in user is an administrator who chooses among the branch rooms.
inline const rt::Provider<bool> branchInternalAdminAllowedProvider{
    [](rt::Ref &ref) { return ref.watch(branchAdminIdentityProvider).has_value(); }};

} // namespace vudar
