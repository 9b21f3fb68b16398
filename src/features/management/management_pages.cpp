#include "features/management/management_pages.h"

namespace vudar {

QUrl managementViewUrl(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Management/") + QString::fromLatin1(file));
}

rt::Route managementPlaceholderRoute(const QString &title, const QString &name)
{
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/PlaceholderScreen.qml")),
                           {{QStringLiteral("title"), title}, {QStringLiteral("canGoBack"), true}}, name);
}

} // namespace vudar
