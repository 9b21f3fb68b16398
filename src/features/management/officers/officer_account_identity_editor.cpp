/*
 * Wraps the container handle, the session and the identity record in QVariants and names them for
 * the QML page. The container travels as a raw pointer, so the route does not own it and the
 * caller must keep it alive.
 */
#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"

namespace vudar {

rt::Route officerAccountIdentityEditorRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                            const ManagementOfficerAccountIdentity &identity)
{
    return rt::Route::page(managementViewUrl("ManagementOfficerAccountIdentityEditor.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("identity"), QVariant::fromValue(identity)}},
                           QStringLiteral("management/officer-login-identity"));
}

} // namespace vudar
