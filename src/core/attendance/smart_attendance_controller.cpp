/*
 * Keeps one signed-in user's attendance configuration and today's record, loading the first and
 * then, if attendance is enabled, the second. Loads run only with an owner and while in the
 * foreground. Each load carries a generation number, and a newer refresh, a change of owner, a
 * move to the background or disposal raises the counter, so an answer arriving late is dropped
 * without touching the state. Listeners are told through changed() and read the result from the
 * controller.
 */
#include "core/attendance/smart_attendance_controller.h"

#include "core/models/notification_session.h"
#include "core/network/api_failure.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;

namespace {

bool isTrue(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

QString textOf(const json::value *value)
{
    if (!value || !value->is_string())
        return QString();
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

// Dereferences the session, so callers check it for null first. The company role code wins, and
// the general role's name stands in when there is none.
QString roleCodeOf(const AuthSessionPtr &session)
{
    return session->user().companyRoleCode.value_or(session->user().role.name());
}

} // namespace

// Minutes since midnight: "08:30" gives 8 * 60 + 30 = 510, and "08:30:45" gives 510 too, as
// seconds are dropped. The pattern is anchored and the text untrimmed, so "8:30" or a surrounding
// space gives none.
std::optional<int> attendanceMinutes(const json::value *value)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{2}):(\\d{2})(?::\\d{2})?")));
    if (!value || !value->is_string())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(textOf(value));
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    // The pattern admits any two digits, so "24:00" and "08:75" are refused here.
    if (hours >= 24 || minutes >= 60)
        return std::nullopt;
    return hours * 60 + minutes;
}

SmartAttendanceConfig SmartAttendanceConfig::fromApi(const json::object &map)
{
    SmartAttendanceConfig config;
    // Attendance counts as enabled only for the Vietnam time zone, since schedule times are kept
    // as bare minutes with no zone of their own.
    config.enabled = isTrue(map, "enabled") && textOf(map.if_contains("timezone")) == u"Asia/Ho_Chi_Minh";
    config.photoRequired = config.enabled && isTrue(map, "photo_required");
    const json::value *schedule = map.if_contains("schedule");
    if (schedule && schedule->is_array()) {
        for (const json::value &item : schedule->get_array()) {
            if (!item.is_object())
                continue;
            const std::optional<int> start = attendanceMinutes(item.get_object().if_contains("start"));
            const std::optional<int> end = attendanceMinutes(item.get_object().if_contains("end"));
            // An unreadable shift is skipped and the others are kept. One crossing midnight, such
            // as 22:00 to 06:00 (1320 and 360), fails the comparison and is left out.
            if (start && end && *start < *end)
                config.schedule.append({*start, *end});
        }
    }
    return config;
}

SmartAttendanceToday SmartAttendanceToday::fromApi(const json::object &map, bool configPhotoRequired)
{
    SmartAttendanceToday today;
    // Either answer can switch the photo rule on; neither can switch it off for the other.
    const bool photoRule = configPhotoRequired || isTrue(map, "photo_required");
    const json::value *sources = map.if_contains("slot_sources");
    const json::object *slotMap = sources ? sources->if_object() : nullptr;
    const auto sourceOf = [slotMap](std::string_view slot) { return slotMap ? textOf(slotMap->if_contains(slot)) : QString(); };
    // Under the photo rule, a time is taken only when slot_sources names one of two sources for
    // that slot. Without a slot_sources object both times are left out.
    const auto accepted = [&](std::string_view slot) {
        if (!photoRule)
            return true;
        const QString source = sourceOf(slot);
        return slotMap && (source == u"attendance_record" || source == u"historical_gps");
    };
    if (accepted("check_in"))
        today.checkInAt = parseApiTime(map.if_contains("check_in_at"));
    if (accepted("check_out"))
        today.checkOutAt = parseApiTime(map.if_contains("check_out_at"));
    if (const json::value *status = map.if_contains("status"); status && status->is_string())
        today.status = textOf(status);
    today.workDate = textOf(map.if_contains("work_date"));
    today.reviewRequired = isTrue(map, "review_required");
    if (photoRule) {
        // The status must agree with the times that were accepted. If "completed" arrives but the
        // check-out was left out, it becomes "working" with a check-in and "not_arrived" without
        // one.
        if (today.status == u"completed" && !today.checkOutAt)
            today.status = today.checkInAt ? QStringLiteral("working") : QStringLiteral("not_arrived");
        else if (today.status == u"working" && !today.checkInAt)
            today.status = QStringLiteral("not_arrived");
        if (slotMap) {
            // The check-in's source decides the flag whenever there is a check-in; the check-out's
            // counts only in its absence.
            if (today.checkInAt)
                today.fromHistoricalGps = sourceOf("check_in") == u"historical_gps";
            else if (today.checkOutAt)
                today.fromHistoricalGps = sourceOf("check_out") == u"historical_gps";
        }
    }
    return today;
}

QString SmartAttendanceToday::label() const
{
    if (status == u"not_arrived")
        return QStringLiteral("Chưa ghi nhận đến");
    if (status == u"working")
        return QStringLiteral("Đang làm việc");
    if (status == u"temporarily_outside")
        return QStringLiteral("Chưa ghi nhận kết thúc ca");
    if (status == u"completed")
        return QStringLiteral("Đã kết thúc ca");
    if (status == u"approved_leave")
        return QStringLiteral("Nghỉ phép đã duyệt");
    if (status == u"not_scheduled")
        return QStringLiteral("Hôm nay không có ca làm");
    return QStringLiteral("Chưa có dữ liệu xác nhận");
}

SmartAttendanceController::SmartAttendanceController(Request request, QObject *parent)
    : QObject(parent), m_request(std::move(request))
{
}

void SmartAttendanceController::notify()
{
    if (!m_disposed)
        emit changed();
}

// Coming to the foreground forces a new load even if one is running. Going to the background
// abandons the running load by raising the generation, and clears m_loading here because that load
// will no longer do so.
void SmartAttendanceController::setForeground(bool visible)
{
    if (visible == m_foreground)
        return;
    m_foreground = visible;
    if (visible) {
        refresh(true);
        return;
    }
    ++m_generation;
    m_loading = false;
}

// A changed role within the same session counts as another owner, because what the server allows
// may differ.
bool SmartAttendanceController::sameOwner(const AuthSessionPtr &a, const AuthSessionPtr &b)
{
    return a && b && isSameNotificationSession(a, b) && roleCodeOf(a) == roleCodeOf(b);
}

void SmartAttendanceController::setOwner(AuthSessionPtr session)
{
    if (!m_owner && !session)
        return;
    // For the same owner only the session object is replaced: the data stays, and a running load
    // remains valid.
    if (session && sameOwner(m_owner, session)) {
        m_owner = std::move(session);
        return;
    }
    // Raised before the state is cleared, so the previous user's pending answer cannot fill it
    // again. The notification then shows listeners the empty state before the new load begins.
    ++m_generation;
    m_owner = std::move(session);
    m_config.reset();
    m_today.reset();
    m_error.reset();
    m_loading = false;
    notify();
    refresh();
}

QCoro::Task<> SmartAttendanceController::refresh(bool force)
{
    // Returns a finished task when there is nothing to do, so callers can await it either way. An
    // unforced call during a load does not join that load.
    if (m_disposed || !m_owner || !m_foreground || !m_request || (m_loading && !force))
        return []() -> QCoro::Task<> { co_return; }();
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    notify();
    return load(QPointer(this), generation, m_owner);
}

void SmartAttendanceController::dispose()
{
    m_disposed = true;
    ++m_generation;
}

// Static with a QPointer because the controller may be destroyed while a request is pending. After
// every co_await, `self` and the generation are checked before any member is touched.
QCoro::Task<> SmartAttendanceController::load(QPointer<SmartAttendanceController> self, quint64 generation,
                                              AuthSessionPtr owner)
{
    try {
        const QString configPath = SmartAttendanceController::configPath;
        json::object configAnswer = co_await self->m_request(owner, configPath);
        if (!self || !self->current(generation))
            co_return;
        self->m_config = SmartAttendanceConfig::fromApi(configAnswer);
        if (!self->m_config->enabled) {
            self->m_today.reset();
        } else {
            const QString todayPath = SmartAttendanceController::todayPath;
            json::object todayAnswer = co_await self->m_request(owner, todayPath);
            if (!self || !self->current(generation))
                co_return;
            if (isTrue(todayAnswer, "enabled"))
                self->m_today = SmartAttendanceToday::fromApi(todayAnswer, self->m_config->photoRequired);
            else
                self->m_today.reset();
        }
    } catch (const ApiFailure &failure) {
        if (!self || !self->current(generation))
            co_return;
        const std::optional<int> status = failure.statusCode();
        // A refusal of access also drops the configuration; after other failures, such as a 500,
        // the last known one stays while today's record is cleared.
        if (status == 401 || status == 403 || status == 404)
            self->m_config.reset();
        self->m_today.reset();
        self->m_error = loadFailure;
    } catch (...) {
        // Other exceptions go on to the caller, but m_loading is cleared first; left set, it would
        // block every unforced refresh.
        if (self && self->current(generation)) {
            self->m_loading = false;
            self->notify();
        }
        throw;
    }
    if (!self || !self->current(generation))
        co_return;
    self->m_loading = false;
    self->notify();
}

} // namespace vudar
