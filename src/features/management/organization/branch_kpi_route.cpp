#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route branchKpiRoute(rt::ContainerHandle *, const AuthSessionPtr &)
{
    return managementPlaceholderRoute(QStringLiteral("Chỉ tiêu KPI tuyển dụng"), QStringLiteral("management/configuration/kpi-targets"));
}

} // namespace vudar
