#pragma once

#include "core/management/management_branch_selection.h"
#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <functional>
#include <optional>

namespace vudar {

// The management branch that a session's owner selected, read afresh at each call so that a
// change while a request is under way is seen when its answer arrives.
using AttendanceSelectionReader = std::function<std::optional<ManagementBranchChoice>(const AuthSessionPtr &)>;

// Reads the selection of the container that built `ref`, never watched (a change of branch must
// not replace the client), and nothing once that provider is gone.
AttendanceSelectionReader attendanceSelectionReader(rt::Ref &ref);

} // namespace vudar
