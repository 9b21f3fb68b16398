#include "core/attendance/smart_attendance_controller.h"

#include "core/models/notification_session.h"
#include "runtime/errors.h"

namespace vudar {

SmartAttendanceController::SmartAttendanceController(Request request, QObject *parent)
    : QObject(parent), m_request(std::move(request))
{
}

void SmartAttendanceController::setForeground(bool visible)
{
    if (m_disposed || visible == m_foreground)
        return;
    m_foreground = visible;
    if (visible) {
        refresh();
        return;
    }
    if (m_loading) {
        ++m_generation;
        m_loading = false;
        emit changed();
    }
}

bool SmartAttendanceController::sameOwner(const AuthSessionPtr &a, const AuthSessionPtr &b)
{
    if (!a || !b)
        return !a && !b;
    return isSameNotificationSession(a, b) && a->user().role == b->user().role
        && a->user().companyRoleCode == b->user().companyRoleCode;
}

void SmartAttendanceController::setOwner(AuthSessionPtr session)
{
    if (m_disposed)
        return;
    if (sameOwner(m_owner, session)) {
        m_owner = std::move(session);
        return;
    }
    m_owner = std::move(session);
    ++m_generation;
    m_loading = false;
    m_today.reset();
    m_error.reset();
    emit changed();
    refresh();
}

void SmartAttendanceController::refresh()
{
    if (m_disposed || !m_owner || !m_request)
        return;
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    load(QPointer(this), generation, m_owner);
}

void SmartAttendanceController::dispose()
{
    m_disposed = true;
    ++m_generation;
    m_loading = false;
}

QCoro::Task<> SmartAttendanceController::load(QPointer<SmartAttendanceController> self, quint64 generation,
                                              AuthSessionPtr owner)
{
    std::optional<boost::json::object> today;
    std::optional<QString> error;
    try {
        boost::json::object answer = co_await self->m_request(owner, todayPath);
        today = std::move(answer);
    } catch (const rt::Exception &failure) {
        error = failure.message();
    } catch (...) {
        error = QStringLiteral("Chưa đọc được dữ liệu chấm công.");
    }
    if (!self || self->m_generation != generation)
        co_return;
    self->m_loading = false;
    self->m_today = std::move(today);
    self->m_error = std::move(error);
    emit self->changed();
}

} // namespace vudar
