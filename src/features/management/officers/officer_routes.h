#pragma once

// The officer screens the record detail opens from an officer's tabs. Each route completes with
// true once the server confirmed a change, so the opener refreshes what stands behind it.

#include "core/management/management_documents.h"
#include "core/management/management_officer_records.h"
#include "core/management/management_records.h"
#include "core/models/auth_session.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"

#include <QSet>
#include <QString>

#include <variant>

namespace vudar {

// The companies chosen for an account's scope, with the assignments page they were chosen on.
struct OfficerCompanyScopeChange {
    ManagementOfficerCompanyAssignments assignments;
    QSet<qint64> companyIds;
};

// The one operation the account editor carries out, from the block the record's answer carried.
using OfficerAccountOperation = std::variant<ManagementOfficerAccountCreate, ManagementOfficerAccountRole,
                                             ManagementOfficerAccountStatus, ManagementOfficerAccountPassword,
                                             ManagementOfficerAccountSessions, OfficerCompanyScopeChange>;

rt::Route officerAccountEditorRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                    OfficerAccountOperation operation, const QString &recordTitle);
rt::Route officerCompanyAssignmentsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                         const ManagementItem &record);
rt::Route officerAccountIdentityEditorRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                            const ManagementOfficerAccountIdentity &identity);
rt::Route officerIdentityEditorRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                     const ManagementOfficerIdentity &identity);
rt::Route officerContractsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, const ManagementItem &record);
rt::Route officerFinancialProfileRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                       const ManagementOfficerFinancialProfile &profile);

} // namespace vudar
