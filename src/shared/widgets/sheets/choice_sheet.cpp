/*
 * Wraps the choices in a model, shows them in a modal sheet and completes with the picked value.
 */
#include "shared/widgets/sheets/choice_sheet.h"

#include <QQmlEngine>
#include <QUrl>

namespace vudar::widgets {

QCoro::Task<std::optional<QString>> chooseInSheet(QPointer<rt::Navigator> navigator, QString title, QList<Choice> choices,
                                                  QString icon)
{
    if (!navigator)
        co_return std::nullopt;
    auto *model = new ChoiceListModel(std::move(choices));
    // The model has no parent, so the QML engine is made responsible for deleting it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/ChoiceSheet.qml")),
                                      {{QStringLiteral("title"), title},
                                       {QStringLiteral("icon"), icon},
                                       {QStringLiteral("choices"), QVariant::fromValue(model)}});
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(route));
    // Tests the type, not the text: a row whose value is empty still counts as chosen.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace vudar::widgets
