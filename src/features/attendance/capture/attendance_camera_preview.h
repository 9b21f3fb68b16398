#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QVideoSink;

namespace vudar {

// The live picture of the check-in camera, scaled to fit and centred.
class AttendanceCameraPreview : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The picture is cut to these rounded corners (a plain clip would keep square ones).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit AttendanceCameraPreview(QQuickItem *parent = nullptr);
    ~AttendanceCameraPreview() override;

    QVideoSink *sink() const { return m_sink; }
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    void paint(QPainter *painter) override;

signals:
    void radiusChanged();

private:
    QVideoSink *m_sink = nullptr;
    qreal m_radius = 0;
    QImage m_frame;
};

} // namespace vudar
