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

public:
    explicit AttendanceCameraPreview(QQuickItem *parent = nullptr);
    ~AttendanceCameraPreview() override;

    QVideoSink *sink() const { return m_sink; }
    void paint(QPainter *painter) override;

private:
    QVideoSink *m_sink = nullptr;
    QImage m_frame;
};

} // namespace vudar
