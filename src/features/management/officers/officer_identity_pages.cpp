/*
 * Holds the confirmation, closing and focus steps of the identity editors, each working from the
 * object passed in. Without a navigator the confirmation answers false and closing does nothing.
 */
#include "features/management/officers/officer_identity_pages.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>

namespace vudar {

QCoro::Task<bool> confirmOfficerIdentitySave(QObject *from, QString title, QString text)
{
    rt::Navigator *navigator = rt::Navigator::of(from);
    if (!navigator)
        co_return false;
    rt::Route dialog = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                       {{QStringLiteral("title"), title},
                                        {QStringLiteral("text"), text},
                                        {QStringLiteral("acceptText"), QStringLiteral("Xác nhận lưu")},
                                        {QStringLiteral("rejectText"), QStringLiteral("Hủy")},
                                        {QStringLiteral("rejectValue"), false}},
                                       QStringLiteral("management/officer-identity-confirm"));
    QVariant answer;
    try {
        answer = co_await navigator->showDialog(std::move(dialog));
    } catch (...) {
        co_return false;
    }
    // An empty answer, from a dialog that closed without a value, is not equal to true and so
    // counts as a refusal.
    co_return answer == QVariant(true);
}

void closeOfficerIdentityPage(QObject *from, const QVariant &result)
{
    rt::Navigator *navigator = rt::Navigator::of(from);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(from);
    // The route is removed by its own id, not by its place among the open pages.
    if (navigator && route)
        navigator->remove(*route, result);
}

void dropOfficerIdentityFocus(QObject *state)
{
    // This needs the state's parent to be a visual item; with another parent or none the focus
    // stays where it is.
    if (auto *item = qobject_cast<QQuickItem *>(state->parent()))
        item->forceActiveFocus();
}

} // namespace vudar
