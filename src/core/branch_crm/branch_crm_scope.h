#pragma once

#include "runtime/provider.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace vudar {

// The branch whose CRM a branch director works in, and the sign-in it was given to. Two scopes are
// the same scope only when all three fields are equal; everything of the branch CRM is tied to
// one scope and stops when it changes.
struct BranchCrmScope {
    qint64 branchId = 0;
    // The session's credential generation when the scope was made.
    QString generation;
    // The session's principal namespace.
    QString principal;
    bool operator==(const BranchCrmScope &) const = default;
};

inline size_t qHash(const BranchCrmScope &scope, size_t seed = 0) noexcept
{
    return qHashMulti(seed, scope.branchId, scope.generation, scope.principal);
}

namespace build {
std::optional<BranchCrmScope> branchCrmScope(rt::Ref &ref);
} // namespace build

// The scope of a branch director signed in to the company backend, not known to be offline, whose
// verified capabilities name a branch CRM branch (the right to use the branch CRM at all). The
// branch is the management branch selected for this sign-in when there is one, else that
// capability's branch. None for everyone else. It reads the settled capabilities, so a reload of
// the same grants neither closes nor reopens the branch's screens; the narrower rights of a scope
// read them too.
inline const rt::Provider<std::optional<BranchCrmScope>> branchCrmScopeProvider{build::branchCrmScope};

} // namespace vudar
