#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route officerCompanyAssignmentsRoute(rt::ContainerHandle *, const AuthSessionPtr &, const ManagementItem &)
{
    return managementPlaceholderRoute(QStringLiteral("Phạm vi công ty"), QStringLiteral("management/officer-company-scope"));
}

} // namespace vudar
