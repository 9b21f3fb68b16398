#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route branchRewardRulesRoute(rt::ContainerHandle *, const AuthSessionPtr &)
{
    return managementPlaceholderRoute(QStringLiteral("Chính sách thưởng chi nhánh"), QStringLiteral("management/configuration/reward-rules"));
}

} // namespace vudar
