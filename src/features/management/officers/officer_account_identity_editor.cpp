#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route officerAccountIdentityEditorRoute(rt::ContainerHandle *, const AuthSessionPtr &, const ManagementOfficerAccountIdentity &)
{
    return managementPlaceholderRoute(QStringLiteral("Sửa thông tin đăng nhập"), QStringLiteral("management/officer-login-identity"));
}

} // namespace vudar
