/*
 * Computes where a picture lands in an item and keeps one scene graph node showing it. The
 * remembered image key belongs to the node last returned, so each item needs its own
 * FittedImageNode.
 */
#include "shared/widgets/controls/fitted_image.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

namespace vudar::widgets {

FittedImageRects fittedImageRects(const QSizeF &picture, const QSizeF &box, bool cover)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const QRectF whole(QPointF(0, 0), picture);
    if (!cover) {
        // A 400x200 picture in a 100x100 box is drawn 100x50, 25 down from the top.
        const QSizeF drawn = picture.scaled(box, Qt::KeepAspectRatio);
        return {QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn), whole};
    }
    // The part of the picture with the box's aspect, from its middle.
    const QSizeF shown = box.scaled(picture, Qt::KeepAspectRatio);
    return {QRectF(QPointF(0, 0), box),
            QRectF(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown)};
}

QSGNode *FittedImageNode::update(QQuickItem *item, QSGNode *old, const QImage &image, bool cover, Texture texture)
{
    const FittedImageRects rects = fittedImageRects(QSizeF(image.size()), item->size(), cover);
    QQuickWindow *window = item->window();
    if (image.isNull() || rects.target.isEmpty() || !window) {
        delete old;
        m_cacheKey = 0;
        return nullptr;
    }
    auto *node = static_cast<QSGImageNode *>(old);
    // The key changes with the image's content. The texture mode is read only here, so changing it
    // alone has no effect on an existing node.
    if (!node || m_cacheKey != image.cacheKey()) {
        // A new picture gets a node of its own, which owns its one texture and frees it with itself.
        delete old;
        node = window->createImageNode();
        const bool mipmapped = texture == Texture::mipmapped;
        node->setTexture(window->createTextureFromImage(
            image, mipmapped ? QQuickWindow::TextureHasMipmaps : QQuickWindow::TextureCanUseAtlas));
        // Without ownership, deleting the node would leave its texture behind.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        if (mipmapped)
            node->setMipmapFiltering(QSGTexture::Linear);
        m_cacheKey = image.cacheKey();
    }
    node->setRect(rects.target);
    node->setSourceRect(rects.source);
    return node;
}

} // namespace vudar::widgets
