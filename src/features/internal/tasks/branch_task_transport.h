#pragma once

#include "core/internal/branch_internal_tasks.h"
#include "runtime/provider.h"

#include <memory>

namespace vudar::internal {

// The right the task sheets' owner gate watches, held by the transport that hands it out.
struct BranchTaskRight {
    rt::Provider<bool> provider;
};

// A branch task transport that owns the right it names, so a sheet keeps both alive together.
class OwnedBranchTasks : private BranchTaskRight, public BranchInternalTasks {
public:
    OwnedBranchTasks(std::shared_ptr<ApiClient> client, qint64 branchId, rt::Provider<bool> right, IsCurrent isCurrent,
                     std::function<void()> onAccessRejected)
        : BranchTaskRight{std::move(right)},
          BranchInternalTasks(std::move(client), branchId, &provider, std::move(isCurrent), std::move(onAccessRejected))
    {
    }
};

} // namespace vudar::internal
