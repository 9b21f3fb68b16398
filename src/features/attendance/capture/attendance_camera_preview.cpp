/*
 * Keeps the latest camera frame as an image and paints it with rounded corners. Each frame
 * reaching the sink replaces m_frame and schedules a repaint; until the first one arrives nothing
 * is drawn. The sink is a child of the item and is destroyed with it.
 */
#include "features/attendance/capture/attendance_camera_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoFrame>
#include <QVideoSink>

namespace vudar {

AttendanceCameraPreview::AttendanceCameraPreview(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_sink(new QVideoSink(this))
{
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        m_frame = frame.toImage();
        update();
    });
}

AttendanceCameraPreview::~AttendanceCameraPreview() = default;

void AttendanceCameraPreview::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void AttendanceCameraPreview::paint(QPainter *painter)
{
    if (m_frame.isNull())
        return;
    // A 640x480 frame in a 300x300 item becomes 300x225, drawn 37.5 from the top.
    const QSizeF size = QSizeF(m_frame.size()).scaled(boundingRect().size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter->setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(target, m_radius, m_radius);
    painter->setClipPath(rounded);
    painter->drawImage(target, m_frame);
}

} // namespace vudar
