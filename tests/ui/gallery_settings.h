// What the gallery's attendance settings see of the device: a desktop without a location service.
#pragma once

#include "features/attendance/settings/office_location.h"

namespace vudar::testing::gallery {

// Reports the service off and permission denied, even after a request; asking for a position
// anyway ends at once in a time-out.
class GalleryNoLocationService final : public AttendancePositioning {
public:
    QCoro::Task<bool> serviceEnabled() override { co_return false; }
    QCoro::Task<AttendanceLocationPermission> checkPermission() override { co_return AttendanceLocationPermission::denied; }
    QCoro::Task<AttendanceLocationPermission> requestPermission() override { return checkPermission(); }
    QCoro::Task<AttendancePositionFix> currentPosition(std::chrono::milliseconds) override
    {
        throw rt::TimeoutException();
        co_return AttendancePositionFix();
    }
    void openAppSettings() override {}
};

inline OfficeLocator galleryOfficeLocator()
{
    auto positioning = std::make_shared<GalleryNoLocationService>();
    // The lambda holds a shared pointer of its own, so the positioning object outlives this
    // function and serves every call for as long as a copy of the locator exists.
    return [positioning](ForegroundTest test) { return locateOffice(positioning, std::move(test)); };
}

} // namespace vudar::testing::gallery
