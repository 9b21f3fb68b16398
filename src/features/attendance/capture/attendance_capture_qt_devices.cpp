// The capture's camera on Qt Multimedia and its location on Qt Positioning.

#include "features/attendance/capture/attendance_capture_devices.h"

#include "core/attendance/attendance_selfie_folder.h"

#include <QCamera>
#include <QCameraDevice>
#include <QGeoPositionInfoSource>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QUuid>
#include <QVideoSink>
#include <qcorosignal.h>

#include <cmath>
#include <limits>

namespace vudar {

namespace {

using namespace std::chrono_literals;

// Drives one camera through a capture session that feeds both the preview sink and the JPEG
// capture. Its coroutines hold a weak pointer to the controller, since it can be destroyed while
// they wait.
class QtCameraController final : public AttendanceCameraController {
    Q_OBJECT
public:
    QtCameraController(const QCameraDevice &device, AttendanceCameraOptions options)
        : m_camera(device), m_capture(), m_options(options)
    {
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        m_capture.setFileFormat(QImageCapture::JPEG);
        m_capture.setQuality(QImageCapture::HighQuality);
        connect(&m_camera, &QCamera::activeChanged, this, &AttendanceCameraController::stateChanged);
        connect(&m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
            m_failed = error != QCamera::NoError;
            emit stateChanged();
        });
        // Both outcomes of a capture go into one signal, so takePicture has a single thing to
        // await. An empty path marks a failure.
        connect(&m_capture, &QImageCapture::imageSaved, this,
                [this](int id, const QString &path) { emit captureEnded(id, path, QString()); });
        connect(&m_capture, &QImageCapture::errorOccurred, this,
                [this](int id, QImageCapture::Error, const QString &text) { emit captureEnded(id, QString(), text); });
    }

    QCoro::Task<> initialize() override
    {
        QPointer<QtCameraController> self(this);
        chooseFormat();
        m_camera.start();
        // The camera may become active or fail during start(). Waiting then for a change that has
        // already happened would use up the 20 s.
        if (!m_camera.isActive() && !m_failed)
            co_await qCoro(&m_camera, &QCamera::activeChanged, 20s);
        // This has to come before any member is touched, as the object may be gone after the wait.
        if (!self)
            throw AttendanceCameraFailure(QStringLiteral("CameraDisposed"));
        if (m_failed || !m_camera.isActive())
            throw AttendanceCameraFailure(QStringLiteral("CameraUnavailable"), m_camera.errorString());
        m_initialized = true;
        emit stateChanged();
    }

    void lockCaptureOrientation() override {}
    // A camera that stops after initialize() reads as not initialized again.
    bool initialized() const override { return m_initialized && m_camera.isActive(); }
    bool hasError() const override { return m_failed; }

    QCoro::Task<QString> takePicture() override
    {
        QPointer<QtCameraController> self(this);
        const QString folder = attendanceSelfieFolder();
        if (folder.isEmpty())
            throw AttendanceCameraFailure(QStringLiteral("CameraStorage"));
        // A fresh UUID per picture keeps one photo from overwriting another.
        const QString path = folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
        const int id = m_capture.captureToFile(path);
        // A negative id means the capture was not started, so no signal with a matching id would
        // follow.
        if (id < 0)
            throw AttendanceCameraFailure(QStringLiteral("CameraCapture"));
        // The signal reports every capture of this camera, so results with another id are passed
        // over. Each pass starts a new 20 s wait, and a timeout gives an empty result.
        for (;;) {
            const auto ended = co_await qCoro(this, &QtCameraController::captureEnded, 20s);
            if (!self || !ended)
                throw AttendanceCameraFailure(QStringLiteral("CameraCapture"));
            const auto &[doneId, saved, failure] = *ended;
            if (doneId != id)
                continue;
            if (saved.isEmpty())
                throw AttendanceCameraFailure(QStringLiteral("CameraCapture"), failure);
            co_return saved;
        }
    }

    void setPreview(QVideoSink *sink) override { m_session.setVideoSink(sink); }

signals:
    void captureEnded(int id, QString path, QString failure);

private:
    // The format nearest the preset's height, in BGRA where the camera gives it.
    void chooseFormat()
    {
        const int wanted = m_options.resolution == AttendanceCameraOptions::Resolution::low      ? 240
                           : m_options.resolution == AttendanceCameraOptions::Resolution::medium ? 480
                                                                                                  : 720;
        QCameraFormat best;
        int bestScore = std::numeric_limits<int>::max();
        for (const QCameraFormat &format : m_camera.cameraDevice().videoFormats()) {
            // Height counts four times and the pixel format adds at most 1, so the format only
            // decides between equally near heights. For a wanted 480, a 480-line BGRA format
            // scores 0, another 480-line format 1, and a 720-line BGRA one 960. On equal scores
            // the first listed stays.
            int score = std::abs(format.resolution().height() - wanted) * 4;
            if (m_options.bgra8888 && format.pixelFormat() != QVideoFrameFormat::Format_BGRA8888)
                score += 1;
            if (score < bestScore) {
                bestScore = score;
                best = format;
            }
        }
        // A camera that lists no formats keeps its default one.
        if (!best.isNull())
            m_camera.setCameraFormat(best);
    }

    // Members are destroyed in reverse order, so the session goes first, while the camera and the
    // image capture it refers to still exist.
    QCamera m_camera;
    QImageCapture m_capture;
    QMediaCaptureSession m_session;
    AttendanceCameraOptions m_options;
    bool m_initialized = false;
    bool m_failed = false;
};

// Lists the video inputs and opens one by id. The id is the device id as UTF-8 text, and both
// methods must convert it the same way for the match to work.
class QtCameras final : public AttendanceCameras {
public:
    QCoro::Task<QList<AttendanceCameraInfo>> list() override
    {
        QList<AttendanceCameraInfo> cameras;
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            // A desktop's own camera has no stated side: it is the one that faces the user.
            cameras.append({QString::fromUtf8(device.id()), device.position() != QCameraDevice::BackFace});
        co_return cameras;
    }

    std::unique_ptr<AttendanceCameraController> create(const AttendanceCameraInfo &camera,
                                                       AttendanceCameraOptions options) override
    {
        // The inputs are read anew because a camera may have been unplugged since list(); an id no
        // longer present throws.
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            if (QString::fromUtf8(device.id()) == camera.id)
                return std::make_unique<QtCameraController>(device, options);
        throw AttendanceCameraFailure(QStringLiteral("CameraUnavailable"));
    }
};

// Answers everything from one position source, created on first use and kept. Having a source
// stands for both the service being enabled and the permission being granted.
class QtPositioning final : public AttendancePositioning {
public:
    QCoro::Task<bool> serviceEnabled() override { co_return source() != nullptr; }

    // This desktop asks no per-application location permission: a working source is granted.
    QCoro::Task<AttendanceLocationPermission> checkPermission() override
    {
        co_return source() ? AttendanceLocationPermission::whileInUse : AttendanceLocationPermission::denied;
    }
    // Shows no prompt; the answer is the same as that of checkPermission().
    QCoro::Task<AttendanceLocationPermission> requestPermission() override { return checkPermission(); }

    QCoro::Task<AttendancePositionFix> currentPosition(std::chrono::milliseconds limit) override
    {
        QGeoPositionInfoSource *positions = source();
        if (!positions)
            throw AttendanceCameraFailure(QStringLiteral("LocationUnavailable"));
        positions->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        // The source can be destroyed during the wait, and the guard tells that apart from a live
        // one.
        QPointer<QGeoPositionInfoSource> guard(positions);
        positions->requestUpdate(int(limit.count()));
        // The wait lasts one second longer than the limit given to the source, so an update
        // arriving right at the limit still counts. With a limit of 10 s the source gets 10000 ms
        // and the wait ends after 11 s.
        const auto update = co_await qCoro(positions, &QGeoPositionInfoSource::positionUpdated, limit + 1s);
        if (!guard || !update)
            throw rt::TimeoutException();
        const QGeoPositionInfo info = *update;
        AttendancePositionFix fix;
        fix.latitude = info.coordinate().latitude();
        fix.longitude = info.coordinate().longitude();
        // A missing accuracy becomes NaN, because 0 would read as a perfect fix. Comparisons such
        // as accuracy <= 50 are false for NaN, so callers need to expect it.
        fix.accuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                           ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                           : std::numeric_limits<double>::quiet_NaN();
        fix.timestamp = info.timestamp();
        co_return fix;
    }

    // No per-application settings page exists on this desktop.
    void openAppSettings() override {}

private:
    // Gives null when the system offers no default source. A null result is not remembered, so the
    // next call tries again.
    QGeoPositionInfoSource *source()
    {
        if (!m_source)
            m_source.reset(QGeoPositionInfoSource::createDefaultSource(nullptr));
        return m_source.get();
    }

    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

} // namespace

std::shared_ptr<AttendanceCameras> build::attendanceCameras(rt::Ref &)
{
    return std::make_shared<QtCameras>();
}

std::shared_ptr<AttendancePositioning> build::attendancePositioning(rt::Ref &)
{
    return std::make_shared<QtPositioning>();
}

// The shared pointer is taken by value so that the service stays alive while the request is
// awaited. A null service counts as denied.
QCoro::Task<AttendanceLocationPermission> requestAttendanceLocationWhenInUse(std::shared_ptr<AttendancePositioning> positioning)
{
    if (!positioning)
        co_return AttendanceLocationPermission::denied;
    const AttendanceLocationPermission permission = co_await positioning->requestPermission();
    co_return permission;
}

} // namespace vudar

#include "attendance_capture_qt_devices.moc"
