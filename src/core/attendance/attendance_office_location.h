#pragma once

// The device position that may fill an office area's centre: the platform's geolocation, asked
// once with high accuracy and a time limit, only while the caller's foreground test holds.

#include "runtime/provider.h"

#include <QDateTime>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace vudar {

struct DevicePosition {
    double latitude = 0;
    double longitude = 0;
    // Metres.
    double accuracy = 0;
    QDateTime time;
    bool mocked = false;
};

enum class LocationPermission { denied, deniedForever, whileInUse, always, undetermined };

// What the desktop's geolocation offers; tests give their own.
class LocationPlatform {
public:
    virtual ~LocationPlatform() = default;
    virtual bool serviceEnabled() = 0;
    virtual LocationPermission permission() = 0;
    // Asks for when-in-use permission and gives the status afterwards.
    virtual QCoro::Task<LocationPermission> requestAttendanceLocationWhenInUse() = 0;
    // Throws std::runtime_error when no fix came within the limit.
    virtual QCoro::Task<DevicePosition> currentPosition(std::chrono::milliseconds limit) = 0;
};

using LocationPlatformPtr = std::shared_ptr<LocationPlatform>;

// Qt Positioning's default source; without one (no GeoClue) the service counts as off.
LocationPlatformPtr desktopLocationPlatform();
// A desktop without any position source, as one without GeoClue is.
LocationPlatformPtr unavailableLocationPlatform();

inline const rt::Provider<LocationPlatformPtr> locationPlatformProvider{[](rt::Ref &) { return desktopLocationPlatform(); }};

using ForegroundTest = std::function<QCoro::Task<bool>()>;
// Throws ApiFailure with the text to show, or anything else for a platform failure.
using OfficeLocator = std::function<QCoro::Task<DevicePosition>(ForegroundTest)>;

QCoro::Task<DevicePosition> locateWithPlatform(LocationPlatformPtr platform, ForegroundTest authorizeForeground);

namespace build {
OfficeLocator attendanceOfficeLocation(rt::Ref &ref);
}

inline const rt::Provider<OfficeLocator> attendanceOfficeLocationProvider{build::attendanceOfficeLocation};

} // namespace vudar
