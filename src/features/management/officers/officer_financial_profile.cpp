#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route officerFinancialProfileRoute(rt::ContainerHandle *, const AuthSessionPtr &, const ManagementOfficerFinancialProfile &)
{
    return managementPlaceholderRoute(QStringLiteral("Tài khoản ngân hàng"), QStringLiteral("management/officer-financial-profile"));
}

} // namespace vudar
