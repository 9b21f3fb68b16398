/*
 * Builds URLs and routes for the management screens, asks the navigator whether an object's page
 * is on top, and pushes routes while turning a missing navigator or a thrown error into an empty
 * result.
 */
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

bool managementPageOnTop(const QObject *object)
{
    rt::Navigator *navigator = rt::Navigator::of(object);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(object);
    return !navigator || !route || navigator->isCurrent(*route);
}

QCoro::Task<QVariant> pushManagementPage(QObject *from, rt::Route route)
{
    rt::Navigator *navigator = rt::Navigator::of(from);
    if (!navigator)
        co_return QVariant();
    QVariant result;
    // A throw leaves the result invalid, so the caller cannot tell a failed push from a page
    // closed without a value.
    try {
        result = co_await navigator->push(std::move(route));
    } catch (...) {
    }
    co_return result;
}

} // namespace vudar
