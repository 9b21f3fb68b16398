#include "features/documents/identity_card_view_route.h"

namespace vudar {

// A titled stand-in until the viewer's identity-card form lands.
rt::Route identityCardViewRoute(const AuthSessionPtr &, const ManagementOfficerIdentity &, ManagementIdentitySide side, bool)
{
    const QString title = side == ManagementIdentitySide::front ? QStringLiteral("Mặt trước") : QStringLiteral("Mặt sau");
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/PlaceholderScreen.qml")),
                           {{QStringLiteral("title"), title}, {QStringLiteral("canGoBack"), true}},
                           QStringLiteral("documents/identity-card"));
}

} // namespace vudar
