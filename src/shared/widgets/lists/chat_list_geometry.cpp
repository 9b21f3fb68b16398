/*
 * Answers whether a chat list is at rest and whether a bubble counts as seen within its viewport.
 */
#include "shared/widgets/lists/chat_list_geometry.h"

namespace vudar::widgets {

// The bottom edge decides, with one unit of tolerance: for a viewport ending at 600, a bubble
// ending at 601 counts and one ending at 602 does not. Its top may be cut off.
bool ChatListGeometry::countsAsVisible(const QRectF &bubble, const QRectF &viewport)
{
    if (bubble.isEmpty() || viewport.isEmpty())
        return false;
    const bool overlaps = bubble.bottom() > viewport.top() && bubble.top() < viewport.bottom();
    return overlaps && bubble.bottom() <= viewport.bottom() + 1.0;
}

bool ChatListGeometry::isSettled(const QQuickItem *list)
{
    if (!list || !list->window() || list->width() <= 0 || list->height() <= 0)
        return false;
    return !list->property("moving").toBool() && !list->property("flicking").toBool()
           && !list->property("dragging").toBool();
}

// In scene coordinates, so bubbles compared with it must be mapped likewise; `list` must not be
// null.
QRectF ChatListGeometry::viewport(const QQuickItem *list)
{
    return list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
}

QQuickItem *ChatListGeometry::contentOf(const QQuickItem *list)
{
    return list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
}

} // namespace vudar::widgets
