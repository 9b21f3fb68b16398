#pragma once

// What the fake server's sample data holds for the document forms.

#include "core/management/management_documents.h"

namespace vudar::testing {

// Contract 261 of customer 201, as the customer's contract picker lists it.
inline ManagementDocumentContract sampleCustomerContract()
{
    ManagementDocumentContract contract;
    contract.scope = ManagementDocumentScope::customer;
    contract.recordId = 201;
    contract.id = 261;
    contract.contractNo = QStringLiteral("HĐ-2026/015");
    contract.title = QStringLiteral("Cung ứng lao động");
    return contract;
}

} // namespace vudar::testing
