#pragma once

// The device position that may fill an office area's centre: one fix with high accuracy and a
// 15 s limit, asked only while the caller's foreground test holds.

#include "features/attendance/capture/attendance_capture_devices.h"
#include "runtime/provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace vudar {

using ForegroundTest = std::function<QCoro::Task<bool>()>;
// Throws ApiFailure with the text to show, or anything else for a platform failure.
using OfficeLocator = std::function<QCoro::Task<AttendancePositionFix>(ForegroundTest)>;

QCoro::Task<AttendancePositionFix> locateOffice(std::shared_ptr<AttendancePositioning> positioning,
                                                ForegroundTest authorizeForeground);

namespace build {
OfficeLocator attendanceOfficeLocation(rt::Ref &ref);
}

inline const rt::Provider<OfficeLocator> attendanceOfficeLocationProvider{build::attendanceOfficeLocation};

} // namespace vudar
