/*
 * Picks a placeholder route by scope: `workspace` true gives the shared title and route name,
 * false the plain ones. The container and the session play no part in it.
 */
#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route departmentsRoute(rt::ContainerHandle *, const AuthSessionPtr &, bool workspace)
{
    return workspace ? managementPlaceholderRoute(QStringLiteral("Phòng ban dùng chung"),
                                                  QStringLiteral("management/configuration/workspace-departments"))
                     : managementPlaceholderRoute(QStringLiteral("Phòng ban"), QStringLiteral("management/configuration/departments"));
}

} // namespace vudar
