/*
 * Builds the route to the identity editor page, wrapping the container, session and identity in
 * QVariants under the names the page takes. Nothing is checked here: an identity without metadata
 * still gives a route, and OfficerIdentityEditorState then expires.
 */
#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"

namespace vudar {

rt::Route officerIdentityEditorRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                     const ManagementOfficerIdentity &identity)
{
    return rt::Route::page(managementViewUrl("ManagementOfficerIdentityEditor.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("identity"), QVariant::fromValue(identity)}},
                           QStringLiteral("management/officer-identity"));
}

} // namespace vudar
