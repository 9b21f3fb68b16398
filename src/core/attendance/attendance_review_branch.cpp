/*
 * Reads the selected management branch on demand; a shared flag, cleared when the provider is
 * disposed, stops a surviving reader before it touches the container through its raw pointer.
 */
#include "core/attendance/attendance_review_branch.h"

#include <memory>

namespace vudar {

AttendanceSelectionReader attendanceSelectionReader(rt::Ref &ref)
{
    auto alive = std::make_shared<bool>(true);
    ref.onDispose([alive] { *alive = false; });
    rt::ProviderContainer *container = &ref.container();
    return [alive, container](const AuthSessionPtr &session) -> std::optional<ManagementBranchChoice> {
        if (!*alive || !session)
            return std::nullopt;
        return container->read(managementBranchSelectionProvider.notifier())->forOwner(session);
    };
}

} // namespace vudar
