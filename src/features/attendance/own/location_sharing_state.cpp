/*
 * Reads and changes a sign-in's location-sharing choice and opens the team map. The session is
 * captured at the start, and sameOwner compares it with the current one before requests, dialogs
 * and navigation, and again after each wait. Reads and writes share request: without a value it
 * asks for the state, with one it sets it, and the answer replaces m_sharing. The busy flag keeps
 * two requests from overlapping.
 */
#include "features/attendance/own/location_sharing_state.h"

#include "core/models/notification_session.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "runtime/navigator.h"
#include "shared/widgets/write_guard.h"

namespace vudar {

LocationSharingState::~LocationSharingState()
{
    m_alive = false;
}

void LocationSharingState::setCanShare(bool value)
{
    if (m_canShare == value)
        return;
    m_canShare = value;
    emit changed();
}

void LocationSharingState::starting(rt::ProviderContainer &c)
{
    m_session = c.read(currentSessionProvider);
}

void LocationSharingState::started()
{
    request();
}

bool LocationSharingState::sameOwner() const
{
    return watching() && isSameNotificationSession(m_session, watcher()->container().read(currentSessionProvider));
}

void LocationSharingState::rebuild(rt::ProviderWatcher &w)
{
    m_sameOwner = isSameNotificationSession(m_session, w.watch(currentSessionProvider));
    const rt::AsyncValue<bool> connectivity = w.watch(connectivityProvider);
    // No value while connectivity has no data, so the last known state survives such a gap.
    const std::optional<bool> now = connectivity.hasData() ? std::optional<bool>(connectivity.value()) : std::nullopt;
    // Only a known false followed by true counts as a return. Unknown then true does not, since an
    // empty optional never equals false; false, unknown, true does, because the gap is not stored.
    const bool returned = m_lastConnectivity == false && now == true;
    if (now)
        m_lastConnectivity = now;
    emit changed();
    if (returned)
        request();
}

void LocationSharingState::retry()
{
    request();
}

QCoro::Task<> LocationSharingState::request(std::optional<bool> enabled)
{
    if (!sameOwner() || m_busy)
        co_return;
    m_busy = true;
    m_message.clear();
    emit changed();
    const SmartAttendanceLocationApiPtr api = watcher()->container().read(smartAttendanceLocationApiProvider);
    // The object may be destroyed while the call is awaited, so members are touched afterwards
    // only once this pointer is known to be non-null.
    QPointer<LocationSharingState> self(this);
    std::optional<AttendanceSharingState> answer;
    std::optional<ApiFailure> failure;
    try {
        answer = co_await widgets::guardWrite(api->sharing(m_session, enabled));
    } catch (const ApiFailure &e) {
        failure = e;
    }
    if (!self)
        co_return;
    // An answer or failure that arrives after the sign-in changed is dropped, but the busy flag is
    // still cleared below.
    if (sameOwner()) {
        if (answer) {
            m_sharing = answer;
        } else if (failure) {
            const std::optional<int> status = failure->statusCode();
            // A refused read (403 or 404) clears the state, which hides switch and map without a
            // message. A refused write keeps the last answer, so the switch stays at the server's
            // value.
            if (!enabled && (status == 403 || status == 404))
                m_sharing.reset();
            else
                m_message = enabled ? QStringLiteral("ERP chưa xác nhận thay đổi. Hãy thử lại.")
                                    : QStringLiteral("Chưa tải được tùy chọn chia sẻ khu vực.");
        }
    }
    m_busy = false;
    emit changed();
}

void LocationSharingState::openMap()
{
    if (!sameOwner() || !showMap())
        return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        return;
    navigator->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/TeamMapPage.qml")),
                                    {{QStringLiteral("container"), QVariant::fromValue(container())},
                                     {QStringLiteral("session"), QVariant::fromValue(m_session)}}));
}

void LocationSharingState::toggle(bool on)
{
    toggleNow(on);
}

QCoro::Task<> LocationSharingState::toggleNow(bool on)
{
    if (!sameOwner() || m_busy)
        co_return;
    if (!on) {
        co_await request(false);
        co_return;
    }
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<LocationSharingState> self(this);
    QVariantMap properties{
        {QStringLiteral("title"), QStringLiteral("Chia sẻ khu vực làm việc?")},
        {QStringLiteral("text"),
         QStringLiteral("Quản lý được cấp quyền có thể xem khu vực văn phòng bạn vừa được GPS xác minh trong ca làm, tối "
                        "đa 10 phút. ERP chỉ lưu khu vực, không chia sẻ tọa độ thiết bị hoặc vị trí ngoài văn phòng. "
                        "Bạn có thể tắt bất cứ lúc nào.")},
        {QStringLiteral("rejectText"), QStringLiteral("Hủy")},
        {QStringLiteral("acceptText"), QStringLiteral("Đồng ý chia sẻ")}};
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                      std::move(properties), QStringLiteral("attendance/sharing-confirm"));
    QVariant answer;
    try {
        answer = co_await navigator->showDialog(std::move(route));
    } catch (...) {
    }
    // A dialog that throws leaves the answer an invalid QVariant, which differs from true, so only
    // an explicit acceptance goes on.
    if (!self || answer != QVariant(true) || !self->sameOwner())
        co_return;
    co_await self->request(true);
}

} // namespace vudar
