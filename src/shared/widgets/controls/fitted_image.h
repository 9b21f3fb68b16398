#pragma once

// A picture drawn fitted inside an item from one texture of the picture itself, which the scene
// graph scales: an item that a zoom makes five times larger costs no more memory than the picture,
// where a painted item's backing store would grow with the square of the zoom.

#include <QImage>
#include <QRectF>

class QQuickItem;
class QSGNode;

namespace vudar::widgets {

// Where a picture goes inside a box: the whole of it with its aspect kept, centred (contain), or
// filling the box with the middle part of it (cover). `source` is in the picture's pixels.
struct FittedImageRects {
    QRectF target;
    QRectF source;
};
FittedImageRects fittedImageRects(const QSizeF &picture, const QSizeF &box, bool cover);

// The node of an item's updatePaintNode: made anew when the picture changes, else only moved.
class FittedImageNode {
public:
    // Mipmapped for a picture drawn smaller than it was decoded; in the atlas for one decoded at
    // the size it is drawn, which is then sampled as the scene's other small pictures are.
    enum class Texture { mipmapped, atlas };
    QSGNode *update(QQuickItem *item, QSGNode *old, const QImage &image, bool cover, Texture texture = Texture::mipmapped);

private:
    qint64 m_cacheKey = 0;
};

} // namespace vudar::widgets
