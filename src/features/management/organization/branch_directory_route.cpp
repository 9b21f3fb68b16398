#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route branchDirectoryRoute(rt::ContainerHandle *, const AuthSessionPtr &)
{
    return managementPlaceholderRoute(QStringLiteral("Quản lý chi nhánh"), QStringLiteral("management/configuration/branches"));
}

} // namespace vudar
