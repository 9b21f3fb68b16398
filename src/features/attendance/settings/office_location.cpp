/*
 * Takes one position fix after checking the location service, the permission and, twice, the
 * caller's foreground test. Its own refusals are ApiFailure with the text to show; what the
 * positioning throws passes through.
 */
#include "features/attendance/settings/office_location.h"

#include "core/network/api_failure.h"

namespace vudar {

namespace {

QString changedText()
{
    return QStringLiteral("Cấu hình chấm công đã thay đổi.");
}

} // namespace

QCoro::Task<AttendancePositionFix> locateOffice(std::shared_ptr<AttendancePositioning> positioning,
                                                ForegroundTest authorizeForeground)
{
    const bool enabled = co_await positioning->serviceEnabled();
    if (!enabled)
        throw ApiFailure(QStringLiteral("Hãy bật dịch vụ vị trí để định vị văn phòng."));
    AttendanceLocationPermission status = co_await positioning->checkPermission();
    // Tested before the permission request, so nothing is asked of the user once the test fails.
    const bool foreground = co_await authorizeForeground();
    if (!foreground)
        throw ApiFailure(changedText());
    // Only denied leads to a request; another status without access goes straight to the refusal
    // below.
    if (status == AttendanceLocationPermission::denied) {
        const AttendanceLocationPermission asked = co_await requestAttendanceLocationWhenInUse(positioning);
        status = asked;
    }
    if (status != AttendanceLocationPermission::whileInUse && status != AttendanceLocationPermission::always)
        throw ApiFailure(QStringLiteral("Hãy cấp quyền vị trí khi dùng ứng dụng rồi thử lại."));
    // The request may have taken a while, so the first answer no longer counts.
    const bool stillForeground = co_await authorizeForeground();
    if (!stillForeground)
        throw ApiFailure(changedText());
    AttendancePositionFix fix = co_await positioning->currentPosition(std::chrono::seconds(15));
    co_return fix;
}

OfficeLocator build::attendanceOfficeLocation(rt::Ref &ref)
{
    const std::shared_ptr<AttendancePositioning> positioning = ref.watch(attendancePositioningProvider);
    // The lambda holds its own shared pointer, which keeps the positioning alive between calls.
    return [positioning](ForegroundTest test) { return locateOffice(positioning, std::move(test)); };
}

} // namespace vudar
