#include "features/documents/identity_card_view_route.h"

namespace vudar {

// The viewer's identity-card form. The page takes the container of the view it is pushed into.
rt::Route identityCardViewRoute(const AuthSessionPtr &session, const ManagementOfficerIdentity &identity,
                                ManagementIdentitySide side, bool worker)
{
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementAttachmentView.qml")),
                           {{QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("identity"), QVariant::fromValue(identity)},
                            {QStringLiteral("identitySide"), int(side)},
                            {QStringLiteral("worker"), worker}},
                           QStringLiteral("documents/identity-card"));
}

} // namespace vudar
