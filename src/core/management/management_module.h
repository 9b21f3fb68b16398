/*
 * Turns a record module into its fixed URL path segment, which can differ from the enumerator's
 * name: legalEntities gives "legal-entities" and documentLibrary gives "documents".
 */
#pragma once

#include <QString>

namespace vudar {

// The record modules of the management API, each a path segment under its root.
enum class ManagementModule { officers, companies, legalEntities, contracts, contractAppendices, support, workers, documentLibrary };

inline QString managementModuleSegment(ManagementModule module)
{
    // Without a default case, a compiler that warns about unhandled enumerators points here when a
    // module is added.
    switch (module) {
    case ManagementModule::officers:
        return QStringLiteral("officers");
    case ManagementModule::companies:
        return QStringLiteral("companies");
    case ManagementModule::legalEntities:
        return QStringLiteral("legal-entities");
    case ManagementModule::contracts:
        return QStringLiteral("contracts");
    case ManagementModule::contractAppendices:
        return QStringLiteral("contract-appendices");
    case ManagementModule::support:
        return QStringLiteral("support");
    case ManagementModule::workers:
        return QStringLiteral("workers");
    case ManagementModule::documentLibrary:
        return QStringLiteral("documents");
    }
    // Reached for a value outside the enumerators, such as a cast integer.
    return {};
}

} // namespace vudar
