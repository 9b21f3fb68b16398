// The check-in capture's devices in the gallery: a front camera that opens (its picture stays
// empty) and a location service that is on and granted.
#pragma once

#include "features/attendance/capture/attendance_capture_devices.h"

#include <memory>

namespace vudar::testing::gallery {

// Becomes initialized as soon as initialize() runs and reports no error, but takePicture() fails
// every time, so a screen can show an open camera and never a captured photo.
class GalleryCameraController final : public AttendanceCameraController {
public:
    QCoro::Task<> initialize() override
    {
        m_initialized = true;
        co_return;
    }
    void lockCaptureOrientation() override {}
    bool initialized() const override { return m_initialized; }
    bool hasError() const override { return false; }
    QCoro::Task<QString> takePicture() override
    {
        // The co_return below is never reached, yet it makes this function a coroutine: the
        // failure is kept in the task and rethrown where that is awaited, not thrown at the call.
        throw AttendanceCameraFailure(QStringLiteral("CameraUnavailable"));
        co_return QString();
    }
    void setPreview(QVideoSink *) override {}

private:
    bool m_initialized = false;
};

class GalleryCameras final : public AttendanceCameras {
public:
    QCoro::Task<QList<AttendanceCameraInfo>> list() override
    {
        co_return QList<AttendanceCameraInfo>{{QStringLiteral("gallery"), true}};
    }
    std::unique_ptr<AttendanceCameraController> create(const AttendanceCameraInfo &, AttendanceCameraOptions) override
    {
        // Each call gives a new controller, uninitialized until its own initialize() runs,
        // whichever camera and options are passed.
        return std::make_unique<GalleryCameraController>();
    }
};

class GalleryPositioning final : public AttendancePositioning {
public:
    QCoro::Task<bool> serviceEnabled() override { co_return true; }
    QCoro::Task<AttendanceLocationPermission> checkPermission() override { co_return AttendanceLocationPermission::whileInUse; }
    QCoro::Task<AttendanceLocationPermission> requestPermission() override { return checkPermission(); }
    QCoro::Task<AttendancePositionFix> currentPosition(std::chrono::milliseconds) override
    {
        // Although permission is granted, no position ever comes: the time-out is raised at once,
        // whatever limit the caller gave.
        throw rt::TimeoutException();
        co_return AttendancePositionFix();
    }
    void openAppSettings() override {}
};

} // namespace vudar::testing::gallery
