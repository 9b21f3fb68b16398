// A webcam for the tests and the screen gallery, which have none.
#pragma once

#include "shared/widgets/media/camera_capture.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <memory>

namespace vudar::testing {

// A webcam that shows a drawn picture, saves that picture as its photo and a few bytes as its video.
class TestCamera : public widgets::CameraDevice {
public:
    void start() override
    {
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(QColor(32, 72, 96));
        QPainter painter(&picture);
        painter.setBrush(QColor(250, 200, 80));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(320, 180), 90, 90);
        painter.end();
        m_picture = picture;
        emit frame(picture);
    }
    void stop() override {}
    void takePhoto(const QString &path) override
    {
        if (widgets::saveCameraPhoto(m_picture, path))
            emit saved(path);
        else
            emit failed();
    }
    void startRecording(const QString &path) override { m_recording = path; }
    void stopRecording() override
    {
        QFile file(m_recording);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2048, 'v'));
        file.close();
        emit saved(m_recording);
    }

private:
    QImage m_picture;
    QString m_recording;
};

inline std::unique_ptr<widgets::CameraDevice> testCamera()
{
    return std::make_unique<TestCamera>();
}

inline std::unique_ptr<widgets::CameraDevice> noCamera()
{
    return nullptr;
}

} // namespace vudar::testing
