/*
 * Reads the work schedule out of the "/smart/config" answer, fetches it for one signed-in identity
 * and turns it into display text. An owner value, built from the session, keys the provider entry,
 * and the fetch and the screen state both compare it with the current session before they use the
 * schedule. The keeper holds a subscription so that the entry outlives a single screen. On each
 * rebuild the state checks owner, then connectivity, then the provider's result, and picks a mode
 * from them; only a present schedule reaches the formatting code.
 */
#include "features/attendance/own/attendance_workweek.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_request.h"
#include "core/models/notification_session.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/management/management_branch_selection.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "runtime/provider.h"
#include "shared/widgets/panels/panels.h"

#include <QSet>

#include <algorithm>

namespace vudar {

namespace json = boost::json;

namespace {

// Position 0 is day 1, so show() looks names up with day - 1: day 7 gives "Chủ Nhật".
const QStringList weekdayNames{QStringLiteral("Thứ Hai"), QStringLiteral("Thứ Ba"), QStringLiteral("Thứ Tư"),
                               QStringLiteral("Thứ Năm"), QStringLiteral("Thứ Sáu"), QStringLiteral("Thứ Bảy"),
                               QStringLiteral("Chủ Nhật")};

// Online only when the connectivity says so: unknown is not enough here.
bool exactlyOnline(const rt::AsyncValue<bool> &connectivity)
{
    return connectivity.hasValue() && connectivity.value();
}

} // namespace

// Empty means there is no schedule to show, whether attendance is disabled or the answer is
// malformed. Checks run on the raw JSON as well as on the parsed config, and one bad entry rejects
// the whole week instead of showing part of it.
std::optional<AttendanceWorkweek> AttendanceWorkweek::fromConfig(const json::object &data)
{
    const SmartAttendanceConfig config = SmartAttendanceConfig::fromApi(data);
    if (!config.enabled)
        return std::nullopt;
    const json::value *weekdays = data.if_contains("weekdays");
    const json::value *schedule = data.if_contains("schedule");
    if (!weekdays || !weekdays->is_array() || weekdays->get_array().empty() || !schedule || !schedule->is_array())
        return std::nullopt;
    // The parsed list must have as many shifts as the raw array; a differing count means it does
    // not represent the answer entry for entry.
    if (config.schedule.isEmpty() || qsizetype(schedule->get_array().size()) != config.schedule.size())
        return std::nullopt;
    AttendanceWorkweek week;
    QSet<int> seen;
    for (const json::value &day : weekdays->get_array()) {
        if (!day.is_int64() && !day.is_uint64())
            return std::nullopt;
        // Large unsigned numbers are capped before the signed conversion. 100 is still outside 1
        // to 7, so a capped value is rejected below.
        const qint64 value = day.is_int64() ? day.get_int64() : qint64(std::min<quint64>(day.get_uint64(), 100));
        if (value < 1 || value > 7 || seen.contains(int(value)))
            return std::nullopt;
        seen.insert(int(value));
        week.weekdays.append(int(value));
    }
    // Shifts must come in time order without overlap, though they may touch: after one ending at
    // 720, a start of 720 passes and 719 fails.
    for (qsizetype i = 1; i < config.schedule.size(); ++i)
        if (config.schedule[i].start < config.schedule[i - 1].end)
            return std::nullopt;
    // A missing key is fine and leaves the branch heading in show(). A key holding JSON null is
    // not a string, so it rejects the week.
    if (const json::value *effective = data.if_contains("override_effective_date")) {
        if (!effective->is_string())
            return std::nullopt;
        const QString text = QString::fromUtf8(effective->get_string().data(), qsizetype(effective->get_string().size()));
        if (!attendanceWireDate(text))
            return std::nullopt;
        week.personalEffectiveDate = text;
    }
    // The one malformed part that is shown as an error.
    if (const json::value *days = data.if_contains("days_off")) {
        const std::optional<QStringList> read = readAttendanceDaysOff(days);
        if (!read)
            throw ApiFailure(QStringLiteral("ERP trả về danh sách ngày nghỉ chưa hợp lệ."));
        week.daysOff = *read;
    }
    // The answer may list days in any order; 3, 1, 2 is shown as 1, 2, 3.
    std::sort(week.weekdays.begin(), week.weekdays.end());
    week.shifts = config.schedule;
    return week;
}

std::optional<WorkweekOwner> WorkweekOwner::of(const AuthSessionPtr &session)
{
    if (!session)
        return std::nullopt;
    // An rt::Exception while the identity is read counts as having no owner, the same as no
    // session.
    try {
        return WorkweekOwner{session->principalNamespace(), session->credentialGeneration(), session->deviceId(),
                             session->user().role.name(),
                             session->user().companyRoleCode.value_or(session->user().role.name())};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

// The keys must match those in fromVariant(), which reads a missing one as an empty string, and
// the owner would then no longer equal the session's.
QVariantMap WorkweekOwner::toVariant() const
{
    return {{QStringLiteral("principal"), principal}, {QStringLiteral("generation"), generation},
            {QStringLiteral("deviceId"), deviceId},   {QStringLiteral("role"), role},
            {QStringLiteral("roleCode"), roleCode}};
}

std::optional<WorkweekOwner> WorkweekOwner::fromVariant(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    if (map.isEmpty())
        return std::nullopt;
    return WorkweekOwner{map.value(QStringLiteral("principal")).toString(), map.value(QStringLiteral("generation")).toString(),
                         map.value(QStringLiteral("deviceId")).toString(), map.value(QStringLiteral("role")).toString(),
                         map.value(QStringLiteral("roleCode")).toString()};
}

// Everything is watched before the wait, so a change in connectivity, management access, session,
// client or config runs the fetch again.
QCoro::Task<std::optional<AttendanceWorkweek>> build::workweek(rt::Ref ref, WorkweekOwner owner)
{
    const rt::AsyncValue<bool> connectivity = ref.watch(connectivityProvider);
    ref.watch(managementAccessRevisionProvider);
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const AppConfig config = ref.watch(appConfigProvider);
    // Without a session, of() is empty and cannot equal the owner, so no request is sent.
    if (!exactlyOnline(connectivity) || WorkweekOwner::of(session) != owner)
        co_return std::nullopt;
    std::optional<AttendanceWorkweek> week;
    try {
        const QString path = QStringLiteral("/smart/config");
        const json::object data = co_await attendanceRequest(client, config, path, session);
        week = AttendanceWorkweek::fromConfig(data);
    } catch (const ApiFailure &failure) {
        // These three statuses leave the week empty, which the screen shows as Mode::None. A
        // failure without a status differs from all three and is rethrown, ending in Mode::Failed.
        const std::optional<int> status = failure.statusCode();
        if (status != 401 && status != 403 && status != 404)
            throw;
    }
    co_return week;
}

// Does nothing for an owner other than the keeper's own, or while a subscription is active, so
// each rebuild may call it. The callback is empty because only the subscription matters.
void WorkweekKeeper::keep(const WorkweekOwner &owner)
{
    if (!m_container || m_owner != owner || m_held.active())
        return;
    m_held = m_container->listen(workweekProvider(owner), [](const auto &, const auto &) {});
}

std::shared_ptr<WorkweekKeeper> build::workweekKeeper(rt::Ref ref)
{
    // A new sign-in makes a new keeper; the old one lets its entry go.
    return std::make_shared<WorkweekKeeper>(&ref.container(), WorkweekOwner::of(ref.watch(currentSessionProvider)));
}

// Takes minutes since midnight: 510 gives 510 / 60 = 8 and 510 % 60 = 30, so "08:30".
QString workweekClock(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

WorkweekState::WorkweekState(QObject *parent) : ScreenState(Life{OnNewContainer::Restart}, parent) {}

WorkweekState::~WorkweekState() = default;

void WorkweekState::setOwner(const QVariant &owner)
{
    m_owner = WorkweekOwner::fromVariant(owner);
    emit changed();
    restart();
}

void WorkweekState::setLoads(bool loads)
{
    if (loads == m_loads)
        return;
    m_loads = loads;
    emit changed();
    restart();
}

// The session's owner is taken only when none is set. It then stays fixed, so a later sign-in
// makes the owner checks fail instead of loading someone else's week.
void WorkweekState::starting(rt::ProviderContainer &c)
{
    if (!m_owner)
        m_owner = WorkweekOwner::of(c.read(currentSessionProvider));
}

bool WorkweekState::stillOwner() const
{
    if (!container() || !m_owner)
        return false;
    return WorkweekOwner::of(container()->container().read(currentSessionProvider)) == m_owner;
}

void WorkweekState::reload()
{
    if (!stillOwner() || !m_online || m_mode == Mode::Loading)
        return;
    // stillOwner() has already established that both the container and m_owner exist, so the
    // dereferences here depend on that check coming first.
    container()->container().invalidate(workweekProvider(*m_owner));
}

void WorkweekState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    m_online = exactlyOnline(w.watch(connectivityProvider));
    // The keeper follows the sign-in; watching it makes it let go of the last one's entry at once.
    const std::shared_ptr<WorkweekKeeper> keeper = w.watch(workweekKeeperProvider);
    // m_owner is tested first because two empty optionals compare equal: signed out with no owner
    // would otherwise count as a match.
    m_sameOwner = m_owner && WorkweekOwner::of(session) == m_owner;
    m_error = {};
    if (!m_loads || !m_sameOwner) {
        emit changed();
        return;
    }
    keeper->keep(*m_owner);
    // Must come before the week is read: offline, the provider answers with an empty week, which
    // would appear as Mode::None.
    if (!m_online) {
        m_mode = Mode::Offline;
        emit changed();
        return;
    }
    const rt::AsyncValue<std::optional<AttendanceWorkweek>> week = w.watch(workweekProvider(*m_owner));
    if (week.isLoading()) {
        m_mode = Mode::Loading;
    } else if (week.hasError()) {
        m_mode = Mode::Failed;
        m_error = widgets::PanelError::from(week.error()).toVariant();
    } else if (!week.value()) {
        m_mode = Mode::None;
    } else {
        m_mode = Mode::Schedule;
        show(*week.value());
    }
    emit changed();
}

void WorkweekState::show(const AttendanceWorkweek &week)
{
    if (week.personalEffectiveDate) {
        m_title = QStringLiteral("Lịch làm việc cá nhân");
        m_subtitle = QStringLiteral("Áp dụng từ ") + attendanceCalendarDateLabel(*week.personalEffectiveDate).value_or(QString())
            + QStringLiteral(" · Giờ Việt Nam");
    } else {
        m_title = QStringLiteral("Lịch cố định của chi nhánh");
        m_subtitle = QStringLiteral("Giờ Việt Nam");
    }
    QStringList names;
    // fromConfig() limits days to 1 to 7, which keeps this index within the names.
    for (int day : week.weekdays)
        names.append(weekdayNames.value(day - 1));
    m_weekdays = names.join(QStringLiteral(" · "));
    QStringList shifts;
    for (const SmartAttendanceShift &shift : week.shifts)
        shifts.append(workweekClock(shift.start) + QStringLiteral(" – ") + workweekClock(shift.end));
    // Setting the list resets the model and makes attached views rebuild their rows, so an
    // unchanged list is left alone.
    if (m_shifts.stringList() != shifts)
        m_shifts.setStringList(shifts);
    // Days are compared as text, so both sides need the same year-first, zero-padded form. Today
    // itself is kept: on 2024-05-10, 2024-05-09 is dropped and 2024-05-10 stays.
    const QString today = attendanceCalendarDate(m_today.value_or(attendanceToday()));
    QStringList coming;
    for (const QString &day : week.daysOff)
        if (day >= today)
            coming.append(attendanceCalendarDateLabel(day).value_or(day));
    m_daysOff = coming.join(QStringLiteral(" · "));
}

} // namespace vudar
