/*
 * Shows live webcam frames in a painted item and turns a shot or a recording into a file.
 * CameraView opens its device once it is both complete and given a container, using the factory
 * read from that container. Requests go down to the device as calls; frames, saved files and
 * failures come back as signals, which alone clear the busy flag. The desktop device feeds one
 * capture session from the camera and reports through the same signals, so the view never touches
 * Qt Multimedia types.
 */
#include "shared/widgets/media/camera_capture.h"

#include <QCamera>
#include <QDir>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPainter>
#include <QUuid>
#include <QVideoFrame>
#include <QVideoSink>

#include <utility>

namespace vudar::widgets {

namespace {

class DesktopCamera : public CameraDevice {
public:
    DesktopCamera() : m_camera(QMediaDevices::defaultVideoInput())
    {
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_still);
        m_session.setRecorder(&m_recorder);
        m_session.setVideoSink(&m_sink);
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setVideoCodec(QMediaFormat::VideoCodec::H264);
        m_recorder.setMediaFormat(format);
        // The frame is encoded here, not by the backend, whose quality is a coarse scale.
        connect(&m_still, &QImageCapture::imageCaptured, this, [this](int, const QImage &image) {
            // Takes the path and empties it in one step, so it serves a single image. An image
            // that arrives with no path stored ends in failed().
            const QString path = std::exchange(m_photoPath, QString());
            if (!path.isEmpty() && saveCameraPhoto(image, path))
                emit saved(path);
            else
                emit failed();
        });
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &f) { emit frame(f.toImage()); });
        connect(&m_still, &QImageCapture::errorOccurred, this, [this] { emit failed(); });
        connect(&m_recorder, &QMediaRecorder::errorOccurred, this, [this] { emit failed(); });
        connect(&m_recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
            // The recorder also reaches StoppedState through stop(), which clears the flag first,
            // so only a recording ended on its own terms is announced as saved.
            if (state == QMediaRecorder::StoppedState && m_recording) {
                m_recording = false;
                emit saved(m_recorder.actualLocation().toLocalFile());
            }
        });
        connect(&m_camera, &QCamera::errorOccurred, this, [this] { emit failed(); });
    }

    void start() override { m_camera.start(); }
    void stop() override
    {
        // Must come before the recorder stops, or closing the camera in mid-recording would emit
        // saved() for a clip nobody asked to keep.
        m_recording = false;
        m_recorder.stop();
        m_camera.stop();
    }
    void takePhoto(const QString &path) override
    {
        // Stored before the capture, because the image handler reads it when the image arrives.
        m_photoPath = path;
        if (m_still.capture() < 0) {
            m_photoPath.clear();
            emit failed();
        }
    }
    void startRecording(const QString &path) override
    {
        m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
        m_recording = true;
        m_recorder.record();
    }
    void stopRecording() override { m_recorder.stop(); }

private:
    // Members are destroyed in reverse order: the sink, recorder and still capture go before the
    // session, and the camera goes last.
    QCamera m_camera;
    QMediaCaptureSession m_session;
    QImageCapture m_still;
    QMediaRecorder m_recorder;
    QVideoSink m_sink;
    QString m_photoPath;
    bool m_recording = false;
};

} // namespace

bool saveCameraPhoto(const QImage &photo, const QString &path)
{
    // The format is fixed here, so the path's extension has no say in it.
    return !photo.isNull() && photo.save(path, "JPG", cameraPhotoQuality);
}

std::unique_ptr<CameraDevice> openDesktopCamera()
{
    if (QMediaDevices::videoInputs().isEmpty())
        return nullptr;
    return std::make_unique<DesktopCamera>();
}

CameraView::CameraView(QQuickItem *parent) : QQuickPaintedItem(parent) {}

CameraView::~CameraView()
{
    if (m_device)
        m_device->stop();
}

// A container given after a device is open is stored and announced, but open() returns early and
// the device stays.
void CameraView::setContainer(rt::ContainerHandle *container)
{
    if (m_container == container)
        return;
    m_container = container;
    emit containerChanged();
    open();
}

void CameraView::setMode(const QString &mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit stateChanged();
}

void CameraView::setFolder(const QString &folder)
{
    if (m_folder == folder)
        return;
    m_folder = folder;
    emit stateChanged();
}

void CameraView::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_complete = true;
    open();
}

void CameraView::open()
{
    // Called from both setContainer() and componentComplete(), in either order; the later of the
    // two gets past this check. When the factory gave no device, a new container tries again.
    if (!m_complete || !m_container || m_device)
        return;
    const CameraDeviceFactory factory = m_container->container().read(cameraDeviceProvider);
    m_device = factory ? factory() : nullptr;
    if (m_device) {
        connect(m_device.get(), &CameraDevice::frame, this, [this](const QImage &image) {
            // showing() depends only on the frame being non-null, so stateChanged goes out while
            // the previous frame was null; later frames just repaint.
            const bool first = m_frame.isNull();
            m_frame = image;
            update();
            if (first)
                emit stateChanged();
        });
        connect(m_device.get(), &CameraDevice::saved, this, [this](const QString &path) {
            // The flags are cleared before captured() is emitted, so its handlers see an idle
            // view.
            m_busy = false;
            m_recording = false;
            emit stateChanged();
            if (!path.isEmpty())
                emit captured(path);
        });
        connect(m_device.get(), &CameraDevice::failed, this, [this] {
            m_busy = false;
            m_recording = false;
            m_failed = true;
            emit stateChanged();
        });
        m_device->start();
    }
    emit stateChanged();
}

QString CameraView::newPath(const char *extension) const
{
    // A fresh UUID in each name keeps one capture from overwriting another in the same folder.
    const QDir folder = m_folder.isEmpty() ? QDir::temp() : QDir(m_folder);
    return folder.filePath(QStringLiteral("zoz-camera-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.'
                                 + QLatin1StringView(extension));
}

void CameraView::shoot()
{
    if (!m_device || m_busy || m_recording || m_mode != u"photo")
        return;
    // Set before the call, since a device may emit failed() from inside takePhoto(); set
    // afterwards, the flag would stay up for good.
    m_busy = true;
    m_failed = false;
    emit stateChanged();
    m_device->takePhoto(newPath("jpg"));
}

void CameraView::startRecording()
{
    if (!m_device || m_busy || m_recording || m_mode != u"video")
        return;
    m_recording = true;
    m_failed = false;
    emit stateChanged();
    m_device->startRecording(newPath("mp4"));
}

void CameraView::stopRecording()
{
    // The recording flag stays up until saved() or failed(), so the busy flag is what refuses a
    // second stop in between.
    if (!m_device || !m_recording || m_busy)
        return;
    m_busy = true;
    emit stateChanged();
    m_device->stopRecording();
}

void CameraView::paint(QPainter *painter)
{
    if (m_frame.isNull())
        return;
    // Contained and centred, as a viewfinder shows it.
    const QSizeF size = QSizeF(m_frame.size()).scaled(boundingRect().size(), Qt::KeepAspectRatio);
    // A 1280x720 frame in a 400x400 item scales to 400x225 and is drawn from y = (400 - 225) / 2 =
    // 87.5.
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_frame);
}

} // namespace vudar::widgets
