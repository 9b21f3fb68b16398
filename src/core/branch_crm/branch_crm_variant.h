#pragma once

#include "core/branch_crm/branch_crm_scope.h"

#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace vudar {

// A scope as QML hands it between pages: { branchId, generation, principal }.
QVariantMap branchCrmScopeToVariant(const BranchCrmScope &scope);
// None unless the map names a positive branch and both texts.
std::optional<BranchCrmScope> branchCrmScopeFromVariant(const QVariant &value);

} // namespace vudar
