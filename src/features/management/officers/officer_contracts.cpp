#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route officerContractsRoute(rt::ContainerHandle *, const AuthSessionPtr &, const ManagementItem &)
{
    return managementPlaceholderRoute(QStringLiteral("Hợp đồng lao động"), QStringLiteral("management/officer-contracts"));
}

} // namespace vudar
