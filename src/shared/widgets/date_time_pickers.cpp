/*
 * Opens a picker dialog through the navigator, waits for its result and passes on only a value of
 * the expected type that is valid, and for dates within the bounds.
 */
#include "shared/widgets/date_time_pickers.h"

namespace vudar::widgets {

QCoro::Task<std::optional<QDate>> pickDate(QPointer<rt::Navigator> navigator, QDate initial, QDate first, QDate last)
{
    if (!navigator || !first.isValid() || !last.isValid() || last < first)
        co_return std::nullopt;
    // An unusable start day is replaced by today, moved to the nearest bound: with 1 to 10 March
    // and today 20 March, the dialog opens on 10 March.
    if (!initial.isValid() || initial < first || initial > last)
        initial = qBound(first, QDate::currentDate(), last);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/DatePickerDialog.qml")),
                                      {{QStringLiteral("selectedDate"), initial},
                                       {QStringLiteral("firstDate"), first},
                                       {QStringLiteral("lastDate"), last}});
    const QVariant result = co_await navigator->showDialog(std::move(route));
    const QDate picked = result.toDate();
    // Tests the type itself because toDate() would also convert text. A QML Date may arrive as a
    // QDateTime, so both types are accepted.
    if (result.typeId() != QMetaType::QDate && result.typeId() != QMetaType::QDateTime)
        co_return std::nullopt;
    if (!picked.isValid() || picked < first || picked > last)
        co_return std::nullopt;
    co_return picked;
}

QCoro::Task<std::optional<QTime>> pickTime(QPointer<rt::Navigator> navigator, QTime initial)
{
    if (!navigator)
        co_return std::nullopt;
    if (!initial.isValid())
        initial = QTime(9, 0);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/TimePickerDialog.qml")),
                                      {{QStringLiteral("hour"), initial.hour()}, {QStringLiteral("minute"), initial.minute()}});
    const QVariant result = co_await navigator->showDialog(std::move(route));
    const QTime picked = result.toTime();
    // TimeValues::make() returns an invalid QTime for an hour such as 24, which ends here as no
    // choice.
    if (result.typeId() != QMetaType::QTime || !picked.isValid())
        co_return std::nullopt;
    co_return picked;
}

} // namespace vudar::widgets
