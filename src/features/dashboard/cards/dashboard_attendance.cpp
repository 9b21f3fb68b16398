/*
 * Turns the team summary's day report into the overview's attendance card: who gets a query, which
 * branch it names, and how raw JSON counts become text. The card's rebuild() and the explicit
 * refresh build their query with the same function, so equal inputs lead both to the same
 * teamSummaryProvider entry. rebuild() watches the session, capabilities, connectivity and, for a
 * director, the branch selection, then passes the report to dashboardAttendanceFigures, which
 * gives a complete card or nothing.
 */
#include "features/dashboard/cards/dashboard_attendance.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/utils/json_text.h"
#include "runtime/provider_watcher.h"

#include <limits>

namespace vudar {

namespace json = boost::json;

namespace {

// Only the server's code is trimmed and lower-cased, so `code` must be given in lower case: "
// Admin " matches u"admin". Absent capabilities or an absent role code match nothing.
bool roleCodeIs(const std::optional<MobileCapabilities> &capabilities, QStringView code)
{
    return capabilities && capabilities->roleCode && capabilities->roleCode->trimmed().toLower() == code;
}

// Boost.JSON keeps signed and unsigned integers as different kinds, so both are tried. An unsigned
// value above the qint64 maximum is refused, since the cast could not represent it; a null
// pointer, a string or a double such as 12.0 also gives nothing.
std::optional<qint64> integerOf(const json::value *value)
{
    if (value && value->is_int64())
        return value->get_int64();
    if (value && value->is_uint64() && value->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

} // namespace

std::optional<TeamSummaryQuery> dashboardAttendanceQuery(const AuthSessionPtr &owner,
                                                         const std::optional<MobileCapabilities> &capabilities,
                                                         const std::optional<ManagementBranchChoice> &selection)
{
    if (!owner)
        return std::nullopt;
    TeamSummaryQuery query;
    query.owner = owner;
    query.selectedBranch = additionalManagementBranchId(selection);
    if (owner->user().isBranchDirector()) {
        if (!capabilities || !capabilities->smartAttendanceTeamSummary || !roleCodeIs(capabilities, u"branch_director"))
            return std::nullopt;
        // A branch the director has chosen wins over the one named by the capabilities.
        query.branch = selection ? std::optional<qint64>(selection->id) : capabilities->branchCrmBranchId;
        return query;
    }
    // A regional recruitment head has no card.
    if (!isCompanyWorkspaceAdmin(*owner) || !roleCodeIs(capabilities, u"admin"))
        return std::nullopt;
    // The administrator's query leaves `branch` as constructed; only the director's path sets it.
    return query;
}

std::optional<TeamSummaryQuery> dashboardAttendanceQuery(rt::ProviderContainer &c, const AuthSessionPtr &session)
{
    if (!session)
        return std::nullopt;
    std::optional<ManagementBranchChoice> selection;
    if (session->user().isBranchDirector())
        selection = c.read(managementBranchSelectionProvider.notifier())->forOwner(session);
    return dashboardAttendanceQuery(session, c.read(settledCapabilitiesProvider), selection);
}

QCoro::Task<> refreshDashboardAttendanceSummary(QPointer<rt::ContainerHandle> container, AuthSessionPtr session)
{
    if (!container || !session || knownOffline(container->container().read(connectivityProvider)))
        co_return;
    const std::optional<TeamSummaryQuery> query = dashboardAttendanceQuery(container->container(), session);
    if (!query)
        co_return;
    try {
        // Nothing touches `container` after the wait, because the handle may be gone by the time
        // the report arrives.
        auto reload = container->container().refresh(teamSummaryProvider(*query));
        co_await std::move(reload);
    } catch (...) {
        // The card hides itself; the overview's refresh still completes.
    }
}

// All or nothing: one missing or implausible count refuses the whole card. With 20 employees, 18
// arrived, 5 departed and 2 to check there are four chips; with 21 arrived there is no card.
std::optional<DashboardAttendanceFigures> dashboardAttendanceFigures(const json::object &report, bool director)
{
    QString label = QStringLiteral("Toàn công ty");
    if (director) {
        const json::value *branches = report.if_contains("branches");
        // A director's report must hold exactly one branch. With none or several the label stays
        // empty, and the check below then refuses the report.
        const json::object *branch = branches && branches->is_array() && branches->get_array().size() == 1
                                         ? branches->get_array().front().if_object()
                                         : nullptr;
        const json::value *name = branch ? branch->if_contains("name") : nullptr;
        label = name && name->is_string() ? jsonTextForm(*name).trimmed() : QString();
    }
    const json::value *today = report.if_contains("today");
    const std::optional<QDate> day = today && today->is_string() ? attendanceWireDate(jsonTextForm(*today)) : std::nullopt;
    // contains() comes first because at() throws on a missing key; if_object() covers a value of
    // another type.
    const json::object *counts = report.contains("counts") ? report.at("counts").if_object() : nullptr;
    if (label.isEmpty() || !day || !counts)
        return std::nullopt;
    const std::optional<qint64> employees = integerOf(counts->if_contains("employees"));
    if (!employees)
        return std::nullopt;
    static const std::pair<const char *, const char *> chips[] = {
        {"employees", "Nhân viên"}, {"arrived", "Đã đến"}, {"departed", "Đã về"}, {"needs_review", "Cần kiểm tra"}};
    DashboardAttendanceFigures figures{label + QStringLiteral(" · ") + day->toString(QStringLiteral("dd/MM/yyyy")), {}};
    for (const auto &[key, text] : chips) {
        const std::optional<qint64> count = integerOf(counts->if_contains(key));
        // "employees" runs through this test too, which is where a negative head count is refused.
        if (!count || *count < 0 || *count > *employees)
            return std::nullopt;
        figures.chips << QString::fromUtf8(text) + u' ' + QString::number(*count);
    }
    return figures;
}

// Each run starts blank and derives the card afresh; only m_invalidations carries over from the
// run before. While known to be offline no query is made, so the card hides even if it had
// figures.
void DashboardAttendanceState::rebuild(rt::ProviderWatcher &w)
{
    m_loading = m_refreshing = false;
    m_figures.reset();
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    std::optional<TeamSummaryQuery> query;
    if (session && !offline && isCurrentTeamViewer(session, session)) {
        std::optional<ManagementBranchChoice> selection;
        if (session->user().isBranchDirector()) {
            // The watched value is dropped on purpose: watching makes a new selection rebuild the
            // card, while the notifier answers for this session's owner.
            w.watch(managementBranchSelectionProvider);
            selection = w.read(managementBranchSelectionProvider.notifier())->forOwner(session);
        }
        query = dashboardAttendanceQuery(session, capabilities, selection);
    }
    if (query) {
        const auto report = w.watch(teamSummaryProvider(*query));
        const auto *value = report.valueOrNull();
        // A return to the window moves the access revision and reads the same summary again: the
        // figures shown stay under the progress bar; only an explicit invalidation blanks them.
        const qint64 invalidations = w.read(managementAccessRevisionProvider.notifier())->invalidations();
        // Must be compared before the next line overwrites the stored count. If 3 was stored and
        // the count is still 3, a reload that has a value keeps its figures; if it is now 4, they
        // are blanked.
        const bool keeps = report.isLoading() && value && *value && invalidations == m_invalidations;
        m_invalidations = invalidations;
        m_refreshing = report.isLoading() && (keeps || !report.showsLoading());
        // When neither branch applies, as after an error, m_figures stays empty and shown() is
        // false.
        if (report.showsLoading() && !keeps)
            m_loading = true;
        else if (!report.hasError() && value && *value)
            m_figures = dashboardAttendanceFigures(**value, session->user().isBranchDirector());
    }
    emit changed();
}

} // namespace vudar
