#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"

namespace vudar {

// A titled stand-in until the screen itself lands.
rt::Route officerAccountEditorRoute(rt::ContainerHandle *, const AuthSessionPtr &, OfficerAccountOperation, const QString &)
{
    return managementPlaceholderRoute(QStringLiteral("Tài khoản liên kết"), QStringLiteral("management/officer-account"));
}

} // namespace vudar
