#include "shared/widgets/style/app_logo.h"

#include <QHash>
#include <QImageReader>
#include <QQuickWindow>

#include <cmath>

namespace vudar::widgets {

AppLogo::AppLogo(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

QImage AppLogo::picture(int pixels)
{
    static QHash<int, QImage> decoded;
    if (pixels <= 0)
        return {};
    if (const auto found = decoded.constFind(pixels); found != decoded.constEnd())
        return *found;
    // The format named, so the reader takes the built-in handler without probing plugins.
    QImageReader reader(QStringLiteral(":/assets/images/app_icon.png"), "png");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > pixels || size.height() > pixels))
        reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    decoded.insert(pixels, image);
    return image;
}

QSGNode *AppLogo::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // Decoded at the size it is drawn: without mipmaps, so the software renderer of a first frame
    // needs no program of its own for it.
    return m_node.update(this, old, m_image, false, FittedImageNode::Texture::atlas);
}

void AppLogo::geometryChange(const QRectF &now, const QRectF &before)
{
    QQuickItem::geometryChange(now, before);
    if (now.size() == before.size())
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    m_image = picture(int(std::ceil(std::max(now.width(), now.height()) * ratio)));
    update();
}

} // namespace vudar::widgets
