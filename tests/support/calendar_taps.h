#pragma once

#include <QDate>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace vudar::testing {

// The delegate of a date grid that shows `day` (its "day" property, the day's "yyyy-MM-dd"), or null.
inline QQuickItem *calendarCell(QQuickItem *grid, const QDate &day)
{
    if (!grid)
        return nullptr;
    const QString text = day.toString(Qt::ISODate);
    for (QQuickItem *child : grid->childItems()) {
        if (child->property("day").toString() == text && child->isVisible())
            return child;
        if (QQuickItem *found = calendarCell(child, day))
            return found;
    }
    return nullptr;
}

// A real mouse tap on the cell of `day`, as a user picks it; false when no cell shows it.
inline bool tapCalendarDay(QQuickItem *grid, const QDate &day)
{
    QQuickItem *cell = calendarCell(grid, day);
    if (!cell || !cell->window())
        return false;
    const QPoint centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint();
    QTest::mouseClick(cell->window(), Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

} // namespace vudar::testing
