/*
 * Paints evenly spaced vertical and horizontal lines across the item and asks for a repaint when
 * its colour or size changes.
 */
#include "features/attendance/supervision/workplace_map_grid.h"

#include <QPainter>

namespace vudar {

WorkplaceMapGrid::WorkplaceMapGrid(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void WorkplaceMapGrid::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void WorkplaceMapGrid::paint(QPainter *painter)
{
    QColor line = m_color;
    // Scales the colour's own alpha: one that is already at 0.5 is drawn at 0.2.
    line.setAlphaF(line.alphaF() * 0.4);
    painter->setPen(QPen(line, 1));
    // An item 100 pixels wide gets lines at 20, 50 and 80; one of 20 or less gets none.
    for (qreal x = 20; x < width(); x += 30)
        painter->drawLine(QPointF(x, 0), QPointF(x, height()));
    for (qreal y = 20; y < height(); y += 30)
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
}

} // namespace vudar
