/*
 * Turns a scope into a map for QML and back. The two functions must use the same three keys, and
 * reading back is strict, so a damaged map never gives a partly filled scope.
 */
#include "core/branch_crm/branch_crm_variant.h"

namespace vudar {

QVariantMap branchCrmScopeToVariant(const BranchCrmScope &scope)
{
    return {{QStringLiteral("branchId"), scope.branchId},
            {QStringLiteral("generation"), scope.generation},
            {QStringLiteral("principal"), scope.principal}};
}

std::optional<BranchCrmScope> branchCrmScopeFromVariant(const QVariant &value)
{
    // A value that is not a map becomes an empty one, whose missing branch leaves `number` false
    // and so gives none.
    const QVariantMap map = value.toMap();
    bool number = false;
    const qint64 branchId = map.value(QStringLiteral("branchId")).toLongLong(&number);
    const QString generation = map.value(QStringLiteral("generation")).toString();
    const QString principal = map.value(QStringLiteral("principal")).toString();
    if (!number || branchId <= 0 || generation.isEmpty() || principal.isEmpty())
        return std::nullopt;
    return BranchCrmScope{branchId, generation, principal};
}

} // namespace vudar
