/*
 * Turns one request to Qt Positioning into an awaitable position and guards it with service,
 * permission and foreground checks. The provider hands out a locator that runs these checks in
 * order and only then starts the position request. A refusal ends in an ApiFailure carrying the
 * text to show, while a source that gives no usable position ends in a std::runtime_error.
 */
#include "core/attendance/attendance_office_location.h"

#include "core/network/api_failure.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QCoroSignal>

#include <stdexcept>

namespace vudar {

namespace {

// One answer of the source: a position or an error, whichever comes first.
class FixWaiter : public QObject {
    Q_OBJECT
public:
    explicit FixWaiter(QGeoPositionInfoSource *source)
    {
        // Both connections use the waiter as context, so they end with it and a late answer of the
        // longer-lived source reaches nothing.
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
            m_info = info;
            m_done = true;
            emit settled();
        });
        // Leaves m_info as it was; without an earlier position it is invalid, which the caller
        // reads as failure.
        connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this] {
            m_done = true;
            emit settled();
        });
    }
    QGeoPositionInfo info() const { return m_info; }
    // A source may answer inside requestUpdate(), before anyone waits.
    bool done() const { return m_done; }

signals:
    void settled();

private:
    QGeoPositionInfo m_info;
    bool m_done = false;
};

class QtLocationPlatform : public LocationPlatform {
public:
    // Created without a QObject parent, so the unique_ptr is the sole owner. The source may still
    // be null when Qt finds no positioning plugin, hence the null tests below.
    explicit QtLocationPlatform(bool withSource)
        : m_source(withSource ? QGeoPositionInfoSource::createDefaultSource(nullptr) : nullptr)
    {
    }

    bool serviceEnabled() override
    {
        return m_source && m_source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
    }
    // The desktop has no permission prompt: a source that refused access stays refused.
    LocationPermission permission() override
    {
        if (!m_source)
            return LocationPermission::denied;
        return m_source->error() == QGeoPositionInfoSource::AccessError ? LocationPermission::deniedForever
                                                                        : LocationPermission::whileInUse;
    }
    QCoro::Task<LocationPermission> requestAttendanceLocationWhenInUse() override { co_return permission(); }

    QCoro::Task<DevicePosition> currentPosition(std::chrono::milliseconds limit) override
    {
        if (!m_source)
            throw std::runtime_error("no position source");
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        // Must be connected before requestUpdate(), because an answer given inside that call would
        // otherwise be lost.
        FixWaiter waiter(m_source.get());
        m_source->requestUpdate(int(limit.count()));
        // Waiting after a signal that has already fired would never resume, so an early answer
        // skips the wait.
        if (!waiter.done())
            co_await qCoro(&waiter, &FixWaiter::settled);
        const QGeoPositionInfo info = waiter.info();
        if (!info.isValid())
            throw std::runtime_error("no position");
        DevicePosition position;
        position.latitude = info.coordinate().latitude();
        position.longitude = info.coordinate().longitude();
        // A missing accuracy becomes NaN rather than 0, which would read as a perfect fix; range
        // comparisons with NaN are false.
        position.accuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
            ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
            : qQNaN();
        position.time = info.timestamp();
        co_return position;
    }

private:
    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

QString changedText()
{
    return QStringLiteral("Cấu hình chấm công đã thay đổi.");
}

} // namespace

LocationPlatformPtr desktopLocationPlatform()
{
    return std::make_shared<QtLocationPlatform>(true);
}

LocationPlatformPtr unavailableLocationPlatform()
{
    return std::make_shared<QtLocationPlatform>(false);
}

QCoro::Task<DevicePosition> locateWithPlatform(LocationPlatformPtr platform, ForegroundTest authorizeForeground)
{
    if (!platform->serviceEnabled())
        throw ApiFailure(QStringLiteral("Hãy bật dịch vụ vị trí để định vị văn phòng."));
    LocationPermission status = platform->permission();
    const bool foreground = co_await authorizeForeground();
    if (!foreground)
        throw ApiFailure(changedText());
    // Only a plain denied is asked about again; deniedForever goes straight to the refusal below.
    if (status == LocationPermission::denied) {
        const LocationPermission asked = co_await platform->requestAttendanceLocationWhenInUse();
        status = asked;
    }
    if (status != LocationPermission::whileInUse && status != LocationPermission::always)
        throw ApiFailure(QStringLiteral("Hãy cấp quyền vị trí khi dùng ứng dụng rồi thử lại."));
    // Tested a second time because the permission request may have suspended for long enough for
    // the caller's state to change.
    const bool stillForeground = co_await authorizeForeground();
    if (!stillForeground)
        throw ApiFailure(changedText());
    // The platform parameter lives in this coroutine's frame, so the source outlasts the wait of
    // up to 15 seconds.
    DevicePosition position = co_await platform->currentPosition(std::chrono::seconds(15));
    co_return position;
}

OfficeLocator build::attendanceOfficeLocation(rt::Ref &ref)
{
    const LocationPlatformPtr platform = ref.watch(locationPlatformProvider);
    return [platform](ForegroundTest test) { return locateWithPlatform(platform, std::move(test)); };
}

} // namespace vudar

#include "attendance_office_location.moc"
