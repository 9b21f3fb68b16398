#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route recruitmentNeedsRoute(rt::ContainerHandle *, const AuthSessionPtr &, const ManagementItem &)
{
    return managementPlaceholderRoute(QStringLiteral("Nhu cầu tuyển dụng"), QStringLiteral("management/recruitment-needs"));
}

} // namespace vudar
