#pragma once

#include "shared/widgets/controls/fitted_image.h"

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vudar::widgets {

// The application's logo, fitted in the item. Decoded by the built-in PNG reader from the bundled
// picture: an Image of a PNG file makes Qt Quick load and ask every image plugin it has first,
// which the sign-in screen's first frame would wait for. Decorative.
class AppLogo : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AppLogo(QQuickItem *parent = nullptr);

    // The logo at `pixels` a side at most, decoded once per size.
    static QImage picture(int pixels);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &now, const QRectF &before) override;

private:
    FittedImageNode m_node;
    QImage m_image;
};

} // namespace vudar::widgets
