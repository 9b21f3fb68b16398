#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route officerIdentityEditorRoute(rt::ContainerHandle *, const AuthSessionPtr &, const ManagementOfficerIdentity &)
{
    return managementPlaceholderRoute(QStringLiteral("Sửa thông tin CCCD"), QStringLiteral("management/officer-identity"));
}

} // namespace vudar
