#pragma once

// The camera and the location service as the check-in capture uses them, each behind one provider
// whose default is the real device (Qt Multimedia, Qt Positioning), so that a test or the gallery
// can put its own in its place.

#include "runtime/clock.h"
#include "runtime/errors.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QVideoSink;

namespace vudar {

// A camera that failed; codes beginning with "CameraAccess" mean the user refused it.
class AttendanceCameraFailure : public rt::Exception {
public:
    explicit AttendanceCameraFailure(QString code, QString description = {})
        : rt::Exception(std::move(description)), m_code(std::move(code)) {}
    const QString &code() const noexcept { return m_code; }

private:
    QString m_code;
};

struct AttendanceCameraInfo {
    QString id;
    bool facesUser = false;
};

struct AttendanceCameraOptions {
    enum class Resolution { low, medium, high };
    Resolution resolution = Resolution::medium;
    bool audio = false;
    // The frames the preview receives: BGRA 8888 when true.
    bool bgra8888 = true;
};

// One opened camera. Disposed by destruction.
class AttendanceCameraController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Throws AttendanceCameraFailure.
    virtual QCoro::Task<> initialize() = 0;
    virtual void lockCaptureOrientation() = 0;
    virtual bool initialized() const = 0;
    virtual bool hasError() const = 0;
    // A JPEG file in the capture folder; throws AttendanceCameraFailure.
    virtual QCoro::Task<QString> takePicture() = 0;
    // Where the live frames go; nullptr stops them.
    virtual void setPreview(QVideoSink *sink) = 0;

signals:
    void stateChanged();
};

class AttendanceCameras {
public:
    virtual ~AttendanceCameras() = default;
    virtual QCoro::Task<QList<AttendanceCameraInfo>> list() = 0;
    virtual std::unique_ptr<AttendanceCameraController> create(const AttendanceCameraInfo &camera,
                                                               AttendanceCameraOptions options) = 0;
};

enum class AttendanceLocationPermission { denied, deniedForever, whileInUse, always };

struct AttendancePositionFix {
    double latitude = 0;
    double longitude = 0;
    double accuracy = 0;
    QDateTime timestamp;
    bool mocked = false;
};

class AttendancePositioning {
public:
    virtual ~AttendancePositioning() = default;
    virtual QCoro::Task<bool> serviceEnabled() = 0;
    virtual QCoro::Task<AttendanceLocationPermission> checkPermission() = 0;
    virtual QCoro::Task<AttendanceLocationPermission> requestPermission() = 0;
    // High accuracy, no distance filter; rt::TimeoutException after `limit`.
    virtual QCoro::Task<AttendancePositionFix> currentPosition(std::chrono::milliseconds limit) = 0;
    // The system's settings page of the application.
    virtual void openAppSettings() = 0;
};

namespace build {
std::shared_ptr<AttendanceCameras> attendanceCameras(rt::Ref &ref);
std::shared_ptr<AttendancePositioning> attendancePositioning(rt::Ref &ref);
} // namespace build

inline const rt::Provider<std::shared_ptr<AttendanceCameras>> attendanceCamerasProvider{build::attendanceCameras};
inline const rt::Provider<std::shared_ptr<AttendancePositioning>> attendancePositioningProvider{
    build::attendancePositioning};
// The capture's clock (its "now" and the photo's expiry).
inline const rt::Provider<std::shared_ptr<rt::Clock>> attendanceCaptureClockProvider{
    [](rt::Ref &) { return rt::Clock::system(); }};

// Asks for the location while the application is in use; the permission that results.
QCoro::Task<AttendanceLocationPermission> requestAttendanceLocationWhenInUse(std::shared_ptr<AttendancePositioning> positioning);

} // namespace vudar
