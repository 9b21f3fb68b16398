#pragma once

#include <QQuickItem>
#include <QRectF>
#include <QString>

namespace vudar::widgets {

// Which rows of the reversed chat list are in view, from the laid-out delegates themselves.
// A delegate takes part when it has a non-empty `receiptId` property; its `receiptItem`
// property (an Item) is the bubble whose rectangle counts, else the delegate itself.
class ChatListGeometry {
public:
    // Whether a bubble counts as read: it overlaps the viewport and ends at most one logical
    // pixel below the viewport's bottom edge.
    static bool countsAsVisible(const QRectF &bubble, const QRectF &viewport);
    // The list is laid out and still (not moving, flicking or dragged).
    static bool isSettled(const QQuickItem *list);
    // The viewport in scene coordinates.
    static QRectF viewport(const QQuickItem *list);
    // The ids of the visible delegates with their bubbles' scene rectangles.
    template <typename F>
    static void forEachVisible(const QQuickItem *list, F visit);

private:
    static QQuickItem *contentOf(const QQuickItem *list);
};

template <typename F>
void ChatListGeometry::forEachVisible(const QQuickItem *list, F visit)
{
    QQuickItem *content = contentOf(list);
    if (!content)
        return;
    const QRectF view = viewport(list);
    for (QQuickItem *row : content->childItems()) {
        if (!row->isVisible())
            continue;
        const QString id = row->property("receiptId").toString();
        if (id.isEmpty())
            continue;
        auto *bubble = row->property("receiptItem").value<QQuickItem *>();
        QQuickItem *target = bubble ? bubble : row;
        const QRectF rect = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        if (countsAsVisible(rect, view))
            visit(id, rect);
    }
}

} // namespace vudar::widgets
