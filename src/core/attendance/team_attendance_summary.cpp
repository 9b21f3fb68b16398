/*
 * Fetches one team attendance report and lets it through only if it fits the query. The viewer,
 * the connection and the selected branch are checked first, and a null report is returned if one
 * of them does not fit. Then the request is sent and its answer validated, where a mismatch
 * throws. A null report thus means there is nothing to show to this viewer now, an exception that
 * the load failed. The watched providers make the report load again when they change.
 */
#include "core/attendance/team_attendance_summary.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_request.h"
#include "core/management/management_branch_selection.h"
#include "core/models/notification_session.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "core/utils/json_text.h"

#include <QSet>

#include <limits>

namespace vudar {

namespace json = boost::json;

namespace {

// The role's name stands in only when the company code is absent; an empty code stays empty.
// Trimming and lower case let " Admin " match "admin" in the comparisons.
QString roleOf(const AuthSession &session)
{
    return session.user().companyRoleCode.value_or(session.user().role.name()).trimmed().toLower();
}

// Being noreturn, it ends the check that calls it, so the code after a guard may dereference the
// values tested there.
[[noreturn]] void refuse()
{
    throw ApiFailure(QStringLiteral("ERP trả về báo cáo chấm công không đúng bộ lọc."));
}

std::optional<QDate> dayOf(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return attendanceWireDate(jsonTextForm(*value));
}

// Takes integers only, so 5.0 or "5" gives nothing. An unsigned value above the largest qint64 is
// turned down, because the cast would make it negative.
std::optional<qint64> integerOf(const json::value *value)
{
    if (value && value->is_int64())
        return value->get_int64();
    if (value && value->is_uint64() && value->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

// The day is dropped, so two dates of one month give the same text. The query parameter and the
// check of the answer both use this form.
QString monthOf(const QDate &day)
{
    return attendanceCalendarDate(day).left(7);
}

} // namespace

bool canViewTeamSummary(const AuthSession &session)
{
    const QString role = roleOf(session);
    return session.backendProfile() == BackendProfile::company
        && (role == u"admin" || role == u"branch_director" || role == u"regional_recruitment_head");
}

// Both sessions may be allowed and still differ in role, as when an admin becomes a
// branch_director, so the codes are compared too.
bool isCurrentTeamViewer(const AuthSessionPtr &owner, const AuthSessionPtr &current)
{
    return owner && current && canViewTeamSummary(*owner) && canViewTeamSummary(*current)
        && roleOf(*owner) == roleOf(*current) && isSameNotificationSession(owner, current);
}

// Checks the parts common to both kinds of report, then the day or the month part. A month in the
// query decides: a date set beside it is not checked.
void validateTeamSummary(const json::object &report, const TeamSummaryQuery &query)
{
    const std::optional<QDate> today = dayOf(report.if_contains("today"));
    const json::value *branches = report.if_contains("branches");
    const json::value *counts = report.if_contains("counts");
    if (!today || !branches || !branches->is_array() || branches->get_array().empty() || !counts
        || !counts->is_object())
        refuse();
    // A branch director's report must cover exactly one branch, even when the query names none.
    if (query.owner && roleOf(*query.owner) == u"branch_director" && branches->get_array().size() != 1)
        refuse();
    // Ids must be positive and unique; the set then tells whether the asked branch and the branch
    // of each item belong to the report.
    QSet<qint64> ids;
    for (const json::value &entry : branches->get_array()) {
        const json::object *branch = entry.if_object();
        const std::optional<qint64> id = branch ? integerOf(branch->if_contains("id")) : std::nullopt;
        const json::value *name = branch ? branch->if_contains("name") : nullptr;
        if (!id || *id <= 0 || !name || !name->is_string() || ids.contains(*id))
            refuse();
        ids.insert(*id);
    }
    if (query.branch && !ids.contains(*query.branch))
        refuse();
    if (!query.month) {
        const std::optional<QDate> date = dayOf(report.if_contains("date"));
        const json::value *items = report.if_contains("items");
        // Without a date in the query the report's date must equal its own today, so the device's
        // clock plays no part.
        if (!date || *date != query.date.value_or(*today) || !items || !items->is_array())
            refuse();
        for (const json::value &entry : items->get_array()) {
            const json::object *item = entry.if_object();
            const std::optional<qint64> branch = item ? integerOf(item->if_contains("branch_id")) : std::nullopt;
            if (!item || !integerOf(item->if_contains("employee_id")) || !branch || !ids.contains(*branch)
                || (query.branch && *branch != *query.branch))
                refuse();
        }
        return;
    }
    const QString month = monthOf(*query.month);
    const json::value *answered = report.if_contains("month");
    const json::value *days = report.if_contains("days");
    if (!answered || !answered->is_string() || jsonTextForm(*answered) != month || !days || !days->is_array())
        refuse();
    // An empty list of days passes; a single day outside the month refuses the whole report.
    for (const json::value &entry : days->get_array()) {
        const json::object *day = entry.if_object();
        const json::value *dayCounts = day ? day->if_contains("counts") : nullptr;
        const std::optional<QDate> date = day ? dayOf(day->if_contains("date")) : std::nullopt;
        if (!dayCounts || !dayCounts->is_object() || !date || monthOf(*date) != month)
            refuse();
    }
}

QCoro::Task<TeamSummaryReport> build::teamSummary(rt::Ref ref, TeamSummaryQuery query)
{
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    if (!isCurrentTeamViewer(query.owner, current) || knownOffline(ref.watch(connectivityProvider)))
        co_return TeamSummaryReport();
    // Watched only so that a change runs this again; the value itself is read through the notifier
    // below.
    ref.watch(managementAccessRevisionProvider);
    ref.watch(managementBranchSelectionProvider);
    const std::optional<qint64> selected = additionalManagementBranchId(
        ref.container().read(managementBranchSelectionProvider.notifier())->forOwner(query.owner));
    // The query was made for another selection, so its answer would belong to a branch no longer
    // shown.
    if (selected != query.selectedBranch)
        co_return TeamSummaryReport();
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const AppConfig config = ref.watch(appConfigProvider);
    AttendanceCall call;
    if (query.date)
        call.query.append({QStringLiteral("date"), attendanceCalendarDate(*query.date)});
    if (query.month)
        call.query.append({QStringLiteral("month"), monthOf(*query.month)});
    if (query.branch)
        call.query.append({QStringLiteral("branch_id"), QString::number(*query.branch)});
    if (query.cursor)
        call.query.append({QStringLiteral("cursor"), QString::number(*query.cursor)});
    call.reviewBranch = query.selectedBranch;
    const QString path = QStringLiteral("/smart/team-summary");
    json::object data;
    bool refused = false;
    try {
        data = co_await attendanceRequest(client, config, path, query.owner, std::move(call));
    } catch (const ApiFailure &failure) {
        const std::optional<int> status = failure.statusCode();
        // Unlike in the settings read, a 401 is thrown on and not taken as an empty answer.
        if (status != 403 && status != 404)
            throw;
        refused = true;
    }
    if (refused)
        co_return TeamSummaryReport();
    // Outside the try, so a report that does not fit reaches the caller as an error and is never
    // taken for a refusal.
    validateTeamSummary(data, query);
    co_return std::make_shared<const json::object>(std::move(data));
}

} // namespace vudar
