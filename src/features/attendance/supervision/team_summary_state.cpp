/*
 * Shows a team's attendance report, one JSON document held by a shared handle, as an entry tile, a
 * page and its list of rows. Tile and page each turn their session, branch and filters into a
 * query, watch the report provider with it and rebuild when the session, connectivity, branch
 * choice or report changes. The page's filter methods change the filter members first and then
 * call rebuildNow, which drops the old report and hands the new one to the row model. Opening a
 * person or the page checks again that the report on screen is still the provider's current one.
 */
#include "features/attendance/supervision/team_summary_state.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_evidence_photo.h"
#include "core/management/management_branch_selection.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "runtime/navigator.h"
#include "shared/widgets/panels/panels.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;

namespace {

QUrl viewUrl(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/") + QString::fromLatin1(file));
}

// A missing value or one that is not a string reads as empty text, so callers need only test
// isEmpty.
QString textOf(const json::value *value)
{
    return value && value->is_string() ? jsonTextForm(*value).trimmed() : QString();
}

// A dash stands for a count that is missing or not an integer, which keeps an unknown number apart
// from a real 0. A value parsed as a double, such as 3.0, gets the dash too.
QString countOf(const json::object *counts, const char *key)
{
    const json::value *value = counts ? counts->if_contains(key) : nullptr;
    return value && (value->is_int64() || value->is_uint64()) ? jsonTextForm(*value) : QStringLiteral("—");
}

QString clockOf(const json::value *value)
{
    const std::optional<QDateTime> instant = value ? parseApiTime(value) : std::nullopt;
    return instant ? VietnamTime::format(*instant) : QStringLiteral("—");
}

// Empty when the value is missing, not a string or not a date attendanceWireDate accepts; callers
// treat these cases alike.
std::optional<QDate> dayOf(const json::value *value)
{
    return value && value->is_string() ? attendanceWireDate(jsonTextForm(*value)) : std::nullopt;
}

// A list, or the empty one: never a copy.
const json::array &listOf(const json::value *value)
{
    // Static because the function returns a reference, which must outlive the call. setReport
    // keeps pointers to the elements of the returned array, and a copy would leave them dangling.
    static const json::array none;
    return value && value->is_array() ? value->get_array() : none;
}

// QML hands over undefined or null for "no branch"; both become an empty optional, as does text
// that is not a number. A plain 0 is kept as the id 0. variantOf is the way back, with an invalid
// QVariant for an empty optional.
std::optional<qint64> optionalId(const QVariant &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
}

QVariant variantOf(const std::optional<qint64> &id)
{
    return id ? QVariant(*id) : QVariant();
}

// Reads the selection without watching it, so a rebuild that depends on the result has to watch
// managementBranchSelectionProvider itself.
std::optional<qint64> reviewBranchOf(rt::ProviderContainer &c, const AuthSessionPtr &session)
{
    return additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(session));
}

bool isDirector(const AuthSessionPtr &session)
{
    return session && session->user().isBranchDirector();
}

} // namespace

// Rows.

int TeamSummaryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

// In month mode an entry is a day, so branch and employeeId keep their defaults and only the date
// decides whether the row opens. In day mode the row opens when the employee id and the report's
// date together form a target; without a readable report date no row opens.
TeamSummaryModel::Row TeamSummaryModel::rowOf(const json::object &entry) const
{
    Row row;
    if (m_month) {
        const std::optional<QDate> date = dayOf(entry.if_contains("date"));
        row.opens = date.has_value();
        row.day = date ? attendanceCalendarDate(*date) : QString();
        return row;
    }
    const json::value *branch = entry.if_contains("branch_id");
    const json::value *employee = entry.if_contains("employee_id");
    // A missing or non-numeric branch becomes 0; openRow then refuses the row if the query names
    // another branch.
    row.branch = branch && branch->is_number() ? branch->to_number<qint64>() : 0;
    row.employeeId = employee ? jsonTextForm(*employee) : QString();
    const std::optional<SmartAttendanceTarget> target
        = m_date ? SmartAttendanceTarget::forEmployeeDate(row.employeeId, attendanceCalendarDate(*m_date)) : std::nullopt;
    row.opens = target.has_value();
    if (target)
        row.day = target->workDate;
    return row;
}

// Gives a photo reference only if the entry's preview_photos names this slot and the row opens,
// else an invalid QVariant. The slot is compared after trimming, and list elements that are not
// strings are passed over.
QVariant TeamSummaryModel::photoOf(const json::object &entry, QStringView slot) const
{
    const json::value *previews = entry.if_contains("preview_photos");
    const json::array &named = listOf(previews);
    const bool listed = std::any_of(named.begin(), named.end(), [slot](const json::value &v) {
        return v.is_string() && jsonTextForm(v).trimmed() == slot;
    });
    if (!listed)
        return {};
    const Row row = rowOf(entry);
    if (!row.opens)
        return {};
    // Rebuilt from the employee id and the workDate of the target rowOf has just made; the
    // dereference below relies on that pair being accepted again, which is why rows that do not
    // open return earlier.
    const std::optional<SmartAttendanceTarget> target = SmartAttendanceTarget::forEmployeeDate(row.employeeId, row.day);
    return QVariant::fromValue(AttendancePhotoRef{row.branch, m_session, m_selectedBranch, slot.toString(), *target});
}

QVariant TeamSummaryModel::data(const QModelIndex &index, int role) const
{
    // Refuses rows out of range, which makes the at() below and its dereference valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const json::object &entry = *m_entries.at(std::size_t(index.row()));
    switch (role) {
    case TitleRole: {
        if (!m_month)
            return textOf(entry.if_contains("display_name"));
        const std::optional<QDate> date = dayOf(entry.if_contains("date"));
        return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    case SubtitleRole: {
        if (m_month) {
            const json::value *countsValue = entry.if_contains("counts");
            const json::object *counts = countsValue ? countsValue->if_object() : nullptr;
            return QStringList{QStringLiteral("Lượt có dữ liệu ") + countOf(counts, "employee_days"),
                               QStringLiteral("Lượt đến ") + countOf(counts, "arrived"),
                               QStringLiteral("Lượt về ") + countOf(counts, "departed"),
                               QStringLiteral("Lượt cần kiểm tra ") + countOf(counts, "needs_review")}
                .join(QStringLiteral(" · "));
        }
        // A day row has one to three lines: the branch name if there is one, the times, and the
        // review mark. A person with a readable check_in_at but no check_out_at shows a time after
        // "Đến" and a dash after "Về".
        QStringList lines;
        if (const QString branchName = textOf(entry.if_contains("branch_name")); !branchName.isEmpty())
            lines << branchName;
        lines << QStringLiteral("Đến ") + clockOf(entry.if_contains("check_in_at")) + QStringLiteral(" · Về ")
                + clockOf(entry.if_contains("check_out_at"));
        const json::value *review = entry.if_contains("needs_review");
        // Only a JSON true adds the mark; a number or the text "true" does not.
        if (review && review->is_bool() && review->get_bool())
            lines << QStringLiteral("Cần kiểm tra");
        return lines.join(u'\n');
    }
    case OpensRole:
        return rowOf(entry).opens;
    case CheckInPhotoRole:
        // Month rows stand for days, not people, so they carry no photo.
        return m_month ? QVariant() : photoOf(entry, u"checkin");
    case CheckOutPhotoRole:
        return m_month ? QVariant() : photoOf(entry, u"checkout");
    case BranchRole:
        return rowOf(entry).branch;
    default:
        return {};
    }
}

QHash<int, QByteArray> TeamSummaryModel::roleNames() const
{
    return {{TitleRole, "title"},           {SubtitleRole, "subtitle"},           {OpensRole, "opens"},
            {CheckInPhotoRole, "checkInPhoto"}, {CheckOutPhotoRole, "checkOutPhoto"}, {BranchRole, "branch"}};
}

void TeamSummaryModel::setReport(TeamSummaryReport report, bool month, AuthSessionPtr session,
                                 std::optional<qint64> selectedBranch)
{
    beginResetModel();
    // The report is stored before the entries are gathered: m_entries holds plain pointers into
    // this document, and m_report is what keeps it alive. Both are replaced within one model
    // reset, so views do not read rows between the two.
    m_report = std::move(report);
    m_month = month;
    m_session = std::move(session);
    m_selectedBranch = selectedBranch;
    m_entries.clear();
    m_date.reset();
    if (m_report) {
        // Employees are the map entries; days those whose date reads.
        m_date = dayOf(m_report->if_contains("date"));
        const json::array &entries = listOf(m_report->if_contains(month ? "days" : "items"));
        m_entries.reserve(entries.size());
        for (const json::value &entry : entries) {
            const json::object *object = entry.if_object();
            // Entries that are not objects are skipped, and in month mode days without a readable
            // date as well. A row number is therefore not an array position: with a null as the
            // second of three items, rows 0 and 1 are the first and third.
            if (object && (!month || dayOf(object->if_contains("date"))))
                m_entries.push_back(object);
        }
    }
    endResetModel();
}

// Returns a copy, which stays usable after a rebuild has replaced the entries. An index out of
// range gives an empty result.
std::optional<TeamSummaryModel::Row> TeamSummaryModel::at(int row) const
{
    if (row < 0 || std::size_t(row) >= m_entries.size())
        return std::nullopt;
    return rowOf(*m_entries.at(std::size_t(row)));
}

// The entry tile.

TeamSummaryQuery TeamSummaryEntryState::query(rt::ProviderContainer &c) const
{
    TeamSummaryQuery q;
    const std::optional<ManagementBranchChoice> selection
        = c.read(managementBranchSelectionProvider.notifier())->forOwner(m_session);
    // Only a director's choice narrows the report to a branch. For other viewers branch stays
    // empty, while selectedBranch below is filled from the same choice for everyone.
    if (isDirector(m_session) && selection)
        q.branch = selection->id;
    q.owner = m_session;
    q.selectedBranch = additionalManagementBranchId(selection);
    return q;
}

void TeamSummaryEntryState::rebuild(rt::ProviderWatcher &w)
{
    m_session = w.watch(currentSessionProvider);
    // Hidden until proven otherwise: offline, a viewer who fails the check, a load without data or
    // an empty report all leave the tile hidden.
    m_shown = false;
    m_report.reset();
    const bool online = !knownOffline(w.watch(connectivityProvider));
    // Watched only to rebuild when the choice changes; query() reads the choice without watching
    // it.
    w.watch(managementBranchSelectionProvider);
    if (online && isCurrentTeamViewer(m_session, m_session)) {
        const auto report = w.watch(teamSummaryProvider(query(w.container())));
        const TeamSummaryReport *data = report.hasData() ? report.valueOrNull() : nullptr;
        if (data && *data) {
            m_shown = true;
            m_report = *data;
            m_fixedBranch.reset();
            const json::value *branches = m_report->if_contains("branches");
            // For a director the page is tied to the first branch the report lists. There the
            // fixed branch takes precedence over the page's own branch filter.
            if (isDirector(m_session) && branches && branches->is_array() && !branches->get_array().empty())
                m_fixedBranch = branches->get_array().front().get_object().at("id").to_number<qint64>();
        }
    }
    emit changed();
}

void TeamSummaryEntryState::open()
{
    if (!watching() || !m_shown || !m_report)
        return;
    rt::ProviderContainer &c = watcher()->container();
    const TeamSummaryQuery q = query(c);
    const auto report = c.read(teamSummaryProvider(q));
    const TeamSummaryReport *data = report.hasData() ? report.valueOrNull() : nullptr;
    // State may have moved since the last rebuild, so the tap checks it afresh: still online, the
    // same report handle as the one shown, and the same viewer. If any of these differs the tap
    // does nothing.
    if (knownOffline(c.read(connectivityProvider)) || !data || *data != m_report
        || !isCurrentTeamViewer(m_session, c.read(currentSessionProvider)))
        return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        return;
    // The page receives the session and branch as they were at the tap, and compares them with the
    // live ones in each rebuild to notice a change of owner or branch.
    QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(container())},
                           {QStringLiteral("session"), QVariant::fromValue(m_session)},
                           {QStringLiteral("fixedBranch"), variantOf(m_fixedBranch)},
                           {QStringLiteral("selectedBranch"), variantOf(q.selectedBranch)}};
    navigator->push(rt::Route::page(viewUrl("TeamSummaryPage.qml"), std::move(properties)));
}

// The report page.

void TeamSummaryState::setSessionValue(const QVariant &value)
{
    // The inputs are frozen once the page is watching; a later write is ignored without a signal.
    // Rebuilds measure the live session and branch against them, so they must be set before that.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

QVariant TeamSummaryState::fixedBranchValue() const
{
    return variantOf(m_fixedBranch);
}

void TeamSummaryState::setFixedBranchValue(const QVariant &value)
{
    if (watching())
        return;
    m_fixedBranch = optionalId(value);
    emit changed();
}

QVariant TeamSummaryState::selectedBranchValue() const
{
    return variantOf(m_selectedBranch);
}

void TeamSummaryState::setSelectedBranchValue(const QVariant &value)
{
    if (watching())
        return;
    m_selectedBranch = optionalId(value);
    emit changed();
}

// The fixed branch beats the chosen one. Month mode leaves out cursor and date but does not clear
// m_date, so leaving the month brings back the day picked earlier.
TeamSummaryQuery TeamSummaryState::query() const
{
    TeamSummaryQuery q;
    q.branch = m_fixedBranch ? m_fixedBranch : m_branch;
    if (!m_month) {
        // The last cursor is that of the page on view; an empty list means the first page.
        q.cursor = m_cursors.isEmpty() ? std::nullopt : std::optional<qint64>(m_cursors.last());
        q.date = m_date;
    }
    q.month = m_month;
    q.owner = m_session;
    q.selectedBranch = m_selectedBranch;
    return q;
}

// Asks the live providers instead of trusting m_body, for use at the moment of an action.
bool TeamSummaryState::current() const
{
    rt::ProviderContainer *c = providers();
    return c && m_online && isCurrentTeamViewer(m_session, c->read(currentSessionProvider))
        && reviewBranchOf(*c, m_session) == m_selectedBranch;
}

void TeamSummaryState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr now = w.watch(currentSessionProvider);
    m_online = !knownOffline(w.watch(connectivityProvider));
    // The value is not used here; watching it makes a changed branch choice rebuild the page,
    // since reviewBranchOf only reads.
    w.watch(managementBranchSelectionProvider);
    m_error = {};
    // Dropped before the checks, so each outcome other than Report leaves the page without data.
    // The order of the checks matters too: a changed owner or branch is reported even when
    // offline, and the provider is watched only after all three pass.
    m_report.reset();
    if (!isCurrentTeamViewer(m_session, now)) {
        m_body = Body::OwnerChanged;
    } else if (reviewBranchOf(w.container(), m_session) != m_selectedBranch) {
        m_body = Body::BranchChanged;
    } else if (!m_online) {
        m_body = Body::Offline;
    } else {
        // Kept so that openRow can tell which query the rows on screen came from.
        m_reportQuery = query();
        const auto report = w.watch(teamSummaryProvider(m_reportQuery));
        // Tested first, so a provider that is loading again shows Loading even if it still holds
        // an earlier value or error.
        if (report.isLoading()) {
            m_body = Body::Loading;
        } else if (report.hasError()) {
            m_body = Body::Failed;
            m_error = widgets::PanelError::from(report.error()).toVariant();
        } else if (const TeamSummaryReport *data = report.valueOrNull(); data && *data) {
            m_body = Body::Report;
            m_report = *data;
        } else {
            m_body = Body::Unavailable;
        }
    }
    // Runs for every outcome; with an empty report it clears the rows of the previous one.
    applyReport();
    emit changed();
}

void TeamSummaryState::applyReport()
{
    m_rows.setReport(m_report, m_month.has_value(), m_session, m_selectedBranch);
}

std::optional<QDate> TeamSummaryState::today() const
{
    return m_report ? dayOf(m_report->if_contains("today")) : std::nullopt;
}

// Month mode keeps the switch visible even when its report failed, as it is the way back to days.
// In day mode the report itself must say that months are available.
bool TeamSummaryState::showModes() const
{
    if (m_month)
        return true;
    const json::value *monthly = m_report ? m_report->if_contains("monthly_available") : nullptr;
    return monthly && monthly->is_bool() && monthly->get_bool();
}

bool TeamSummaryState::showDayAction() const
{
    return m_online && m_month && (m_body == Body::Failed || m_body == Body::Unavailable);
}

bool TeamSummaryState::showReset() const
{
    // The fixed branch does not count as a filter here, since resetFilters leaves it in place.
    return m_online && (m_date || m_month || m_branch || !m_cursors.isEmpty())
        && (m_body == Body::Failed || m_body == Body::Unavailable);
}

QString TeamSummaryState::shownDay() const
{
    const std::optional<QDate> date = m_report ? dayOf(m_report->if_contains("date")) : std::nullopt;
    if (date)
        return attendanceCalendarDate(*date);
    return latestDay();
}

QString TeamSummaryState::dateLabel() const
{
    const std::optional<QDate> date = m_report ? dayOf(m_report->if_contains("date")) : std::nullopt;
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Chọn ngày");
}

QString TeamSummaryState::latestDay() const
{
    // The day named by the report comes first; the local attendanceToday serves only while no
    // report gives one.
    return attendanceCalendarDate(today().value_or(attendanceToday()));
}

QString TeamSummaryState::monthLabel() const
{
    return m_month ? QStringLiteral("Tháng ") + m_month->toString(QStringLiteral("MM/yyyy")) : QString();
}

bool TeamSummaryState::canPreviousMonth() const
{
    // The earliest month is January 2020: one step back from it gives December 2019, which is
    // refused, while February 2020 may still go back.
    return m_month && m_month->addMonths(-1).year() >= 2020;
}

bool TeamSummaryState::canNextMonth() const
{
    // m_month is the first of its month, so the next month opens on its first day. From April
    // 2024, a today of 30 April refuses the step and 1 May allows it. Without a report there is no
    // today and no step forward.
    return m_month && today() && m_month->addMonths(1) <= *today();
}

// Keeps the report's order and skips entries without an integer id and a text name. branchNames,
// branchIndex and selectBranch all count positions in this list, so they must share it.
QList<std::pair<qint64, QString>> TeamSummaryState::listedBranches() const
{
    QList<std::pair<qint64, QString>> listed;
    const json::value *branches = m_report ? m_report->if_contains("branches") : nullptr;
    for (const json::value &entry : listOf(branches)) {
        const json::object *branch = entry.if_object();
        const json::value *id = branch ? branch->if_contains("id") : nullptr;
        const json::value *name = branch ? branch->if_contains("name") : nullptr;
        if (id && id->is_int64() && name && name->is_string())
            listed.append({id->get_int64(), jsonTextForm(*name)});
    }
    return listed;
}

QStringList TeamSummaryState::branchNames() const
{
    const QList<std::pair<qint64, QString>> listed = listedBranches();
    // With fewer than two branches there is nothing to choose, and the list stays empty without
    // even the "all" entry.
    if (listed.size() < 2)
        return {};
    QStringList names{QStringLiteral("Tất cả chi nhánh")};
    for (const auto &[id, name] : listed)
        names << name;
    return names;
}

int TeamSummaryState::branchIndex() const
{
    const QList<std::pair<qint64, QString>> listed = listedBranches();
    // Shifted by one because 0 is "all branches"; 0 is also the answer when the chosen branch is
    // not in the report, or while there is no report.
    for (int i = 0; i < listed.size(); ++i)
        if (m_branch && listed.at(i).first == *m_branch)
            return i + 1;
    return 0;
}

QStringList TeamSummaryState::chips() const
{
    const json::value *countsValue = m_report ? m_report->if_contains("counts") : nullptr;
    const json::object *counts = countsValue ? countsValue->if_object() : nullptr;
    if (m_month)
        return {QStringLiteral("Lượt nhân viên có dữ liệu ") + countOf(counts, "employee_days"),
                QStringLiteral("Lượt đến ") + countOf(counts, "arrived"),
                QStringLiteral("Lượt về ") + countOf(counts, "departed"),
                QStringLiteral("Lượt cần kiểm tra ") + countOf(counts, "needs_review")};
    return {QStringLiteral("Nhân viên ") + countOf(counts, "employees"), QStringLiteral("Đã đến ") + countOf(counts, "arrived"),
            QStringLiteral("Đã về ") + countOf(counts, "departed"),
            QStringLiteral("Cần kiểm tra ") + countOf(counts, "needs_review")};
}

QString TeamSummaryState::emptyText() const
{
    // Silent without a report, so loading or a failure is not presented as an empty team.
    if (!m_report || m_rows.rowCount() > 0)
        return QString();
    return m_month ? QStringLiteral("Chưa có dữ liệu cho tháng này.") : QStringLiteral("Chưa có nhân viên trong phạm vi này.");
}

bool TeamSummaryState::canNextPage() const
{
    // Months are not paged. In day mode a missing, non-integer or zero cursor marks the last page.
    const json::value *next = m_report && !m_month ? m_report->if_contains("next_cursor") : nullptr;
    return next && next->is_int64() && next->get_int64() > 0;
}

void TeamSummaryState::showMonth(bool month)
{
    if (!providers())
        return;
    if (month && !m_month) {
        const std::optional<QDate> date = m_report ? dayOf(m_report->if_contains("date")) : std::nullopt;
        // Starts from the day on screen, then the report's today, then the picked day, then the
        // local today. A report for 17 March 2024 opens 1 March 2024; canNextMonth relies on that
        // first day. Asking for a month while one is shown keeps it and only rebuilds.
        const QDate from = date.value_or(today().value_or(m_date.value_or(attendanceToday())));
        m_month = QDate(from.year(), from.month(), 1);
        m_cursors.clear();
    } else if (!month) {
        m_month.reset();
    }
    rebuildNow();
}

void TeamSummaryState::pickDay(const QString &day)
{
    const std::optional<QDate> picked = attendanceWireDate(day);
    if (!picked || !current())
        return;
    m_date = picked;
    // Cursors belong to the list they were read from; under another day they would point into the
    // wrong pages.
    m_cursors.clear();
    rebuildNow();
}

void TeamSummaryState::monthStep(int delta)
{
    // Both limits look one month away, so they hold the range for steps of one. They are checked
    // only in the direction of the step.
    if (!m_month || (delta < 0 && !canPreviousMonth()) || (delta > 0 && !canNextMonth()))
        return;
    m_month = m_month->addMonths(delta);
    rebuildNow();
}

void TeamSummaryState::selectBranch(int index)
{
    const QList<std::pair<qint64, QString>> listed = listedBranches();
    // Position 0 is "all", so an index equal to the list's size is valid: with two branches 0 to 2
    // are accepted, and 2 takes the element at 1.
    if (!providers() || index < 0 || index > listed.size())
        return;
    m_branch = index == 0 ? std::nullopt : std::optional<qint64>(listed.at(index - 1).first);
    m_cursors.clear();
    rebuildNow();
}

void TeamSummaryState::nextPage()
{
    if (!canNextPage())
        return;
    // Read before rebuildNow, which drops m_report. canNextPage has proved the key present and an
    // integer. Cursors stack up: after next_cursor 20 and then 40 the list is [20, 40], and
    // previousPage returns to [20], then to the empty list of the first page.
    m_cursors.append(m_report->at("next_cursor").get_int64());
    rebuildNow();
}

void TeamSummaryState::previousPage()
{
    if (!canPreviousPage())
        return;
    m_cursors.removeLast();
    rebuildNow();
}

void TeamSummaryState::resetFilters()
{
    if (!current())
        return;
    // Clears only what the user chose on the page; the fixed branch, the selected branch and the
    // session it was opened with remain.
    m_date.reset();
    m_month.reset();
    m_branch.reset();
    m_cursors.clear();
    rebuildNow();
}

void TeamSummaryState::reload()
{
    if (rt::ProviderContainer *c = providers(); c && m_online)
        c->invalidate(teamSummaryProvider(query()));
}

void TeamSummaryState::openRow(int index)
{
    const std::optional<TeamSummaryModel::Row> row = m_rows.at(index);
    rt::ProviderContainer *c = providers();
    if (!row || !row->opens || !c || !m_report)
        return;
    // In month mode a tap moves this page to the tapped day instead of opening another. The row is
    // a copy, so its day survives the rebuild.
    if (m_month) {
        m_date = attendanceWireDate(row->day);
        m_month.reset();
        m_cursors.clear();
        rebuildNow();
        return;
    }
    // Looked up by the query the rows were built from, not by the present filters; the check below
    // then requires the two queries to be equal.
    const auto report = c->read(teamSummaryProvider(m_reportQuery));
    const TeamSummaryReport *data = report.hasData() ? report.valueOrNull() : nullptr;
    const TeamSummaryQuery now = query();
    // Opens only if viewer, branch and connection still hold, the provider still gives the very
    // report on screen, and the row lies in the branch asked for. Otherwise a tap on an outdated
    // row does nothing.
    if (!current() || !(now == m_reportQuery) || !data || *data != m_report
        || (now.branch && *now.branch != row->branch))
        return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        return;
    // The detail page gets the row's own branch, and the latest day known here, from the report's
    // today where it has one.
    QVariantMap properties{
        {QStringLiteral("container"), QVariant::fromValue(container())},
        {QStringLiteral("session"), QVariant::fromValue(m_session)},
        {QStringLiteral("target"),
         QVariantMap{{QStringLiteral("employeeId"), row->employeeId}, {QStringLiteral("workDate"), row->day}}},
        {QStringLiteral("branchId"), row->branch},
        {QStringLiteral("allowDateChange"), true},
        {QStringLiteral("latestDate"), latestDay()}};
    navigator->push(rt::Route::page(viewUrl("SmartAttendanceDetail.qml"), std::move(properties)));
}

} // namespace vudar
