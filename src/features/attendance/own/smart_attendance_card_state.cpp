/*
 * Turns the controller's state for today into the texts and flags of a card. Nothing is cached:
 * each getter reads the controller when asked, and the controller's change signal is passed on so
 * that bindings ask again. Every getter copes with a missing controller.
 */
#include "features/attendance/own/smart_attendance_card_state.h"

#include "core/attendance/smart_attendance_controller.h"
#include "core/utils/vietnam_time.h"

namespace vudar {

namespace {

QString clock(const std::optional<QDateTime> &time)
{
    return time ? VietnamTime::format(*time) : QStringLiteral("—");
}

} // namespace

QObject *SmartAttendanceCardState::controllerObject() const
{
    return m_controller.data();
}

void SmartAttendanceCardState::setController(QObject *controller)
{
    // An object of another type casts to null and so clears the card like a null controller.
    auto *next = qobject_cast<SmartAttendanceController *>(controller);
    if (next == m_controller)
        return;
    // The old link must go first, or the former controller would keep triggering redraws of this
    // card.
    disconnect(m_connection);
    m_controller = next;
    if (next)
        m_connection = connect(next, &SmartAttendanceController::changed, this, &SmartAttendanceCardState::changed);
    emit changed();
}

bool SmartAttendanceCardState::shown() const
{
    // The card stays hidden until a config exists and has the feature enabled.
    return m_controller && m_controller->config() && m_controller->config()->enabled;
}

QString SmartAttendanceCardState::statusLine() const
{
    if (!m_controller)
        return QString();
    if (m_controller->today())
        return m_controller->today()->label();
    return m_controller->loading() ? QStringLiteral("Đang tải trạng thái ERP") : QStringLiteral("Chưa có trạng thái từ ERP");
}

QString SmartAttendanceCardState::timesLine() const
{
    // Without a state for today both times become dashes, giving "Đến — · Về —".
    const std::optional<SmartAttendanceToday> today = m_controller ? m_controller->today() : std::nullopt;
    return QStringLiteral("Đến ") + clock(today ? today->checkInAt : std::nullopt) + QStringLiteral(" · Về ")
        + clock(today ? today->checkOutAt : std::nullopt);
}

bool SmartAttendanceCardState::historicalGps() const
{
    return m_controller && m_controller->today() && m_controller->today()->fromHistoricalGps;
}

bool SmartAttendanceCardState::reviewRequired() const
{
    return m_controller && m_controller->today() && m_controller->today()->reviewRequired;
}

bool SmartAttendanceCardState::loading() const
{
    return m_controller && m_controller->loading();
}

QString SmartAttendanceCardState::error() const
{
    return m_controller ? m_controller->error().value_or(QString()) : QString();
}

} // namespace vudar
