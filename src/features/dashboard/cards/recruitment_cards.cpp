/*
 * Feeds two overview cards, the current month's recruitment KPI and the honour board of a chosen
 * month or year, and formats their text. Each rebuild() goes from the session to its recruitment
 * scope, forms a key of branch, owner and period, watches that key's provider and sorts the answer
 * into loading, refused, failed or figures. The key is kept so that a retry, or the KPI card's way
 * to the targets, acts on the entry the card was built from.
 */
#include "features/dashboard/cards/recruitment_cards.h"

#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/display_clock.h"
#include "core/utils/vietnam_time.h"
#include "core/workers/worker_scope.h"
#include "features/dashboard/kpi/kpi_management_screens.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <algorithm>

namespace vudar {

namespace {

// The type of a stored exception can only be learnt by rethrowing it. 403 and 404 count as a
// refusal; a 500, a failure without a status or any other exception does not, and the cards then
// report a failure. `error` must not be null, as rethrowing a null pointer is undefined.
bool refusal(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        const std::optional<int> status = failure.statusCode();
        return status == 403 || status == 404;
    } catch (...) {
        return false;
    }
}

// Only an absent name stands for the whole company; a name that is present but empty is returned
// as it is.
QString branchLabelOf(const std::optional<QString> &name)
{
    return name ? *name : QStringLiteral("Toàn công ty");
}

// The day is Vietnam's, not the device's: 18:00 UTC on the last of a month is already 01:00 on the
// 1st there, which moves the KPI period too. Without a container the system clock stands in.
QDate vietnamToday(rt::ProviderContainer *c)
{
    const QDateTime now = c ? c->read(displayClockSourceProvider)->now() : QDateTime::currentDateTimeUtc();
    return VietnamTime::calendarDay(now).date();
}

} // namespace

// The text keeps the true numbers while the bar is clamped: 12 of 10 reads "12 / 10" with a fill
// of 1.0, and 3 of 4 fills 0.75. A target of 0 leaves the fill unset, which also avoids dividing
// by zero.
RecruitmentMetric recruitmentMetric(const QString &label, const RecruitmentFigures &figures)
{
    RecruitmentMetric metric{label + QStringLiteral(" · ") + QString::number(figures.actual) + QStringLiteral(" / ")
                                 + QString::number(figures.target),
                             std::nullopt};
    if (figures.target > 0)
        metric.fill = std::clamp(double(figures.actual) / double(figures.target), 0.0, 1.0);
    return metric;
}

// The second share is measured against those recruited, not the target: target 10, recruited 8 and
// active 6 give "Tuyển được 8 / 10 · Duy trì 6/8".
QString recruitmentRankingLine(const RecruitmentRankingRow &row)
{
    return row.position + u'\n' + QStringLiteral("Tuyển được ") + QString::number(row.recruited) + QStringLiteral(" / ")
           + QString::number(row.target) + QStringLiteral(" · Duy trì ") + QString::number(row.active) + u'/'
           + QString::number(row.recruited);
}

// Month 0 means the whole year: (2000, 0) gives "2000" and (2000, 3) gives "2000-03".
QString recruitmentPeriod(int year, int month)
{
    const QString y = QString::number(year).rightJustified(4, u'0');
    return month == 0 ? y : y + u'-' + QString::number(month).rightJustified(2, u'0');
}

// ---- KPI ----

void DashboardRecruitmentKpiState::rebuild(rt::ProviderWatcher &w)
{
    // Without a scope the key stays empty, which turns retry() and openTargets() into no-ops. The
    // title, branch label and metrics are not reset, so they count only while m_shown is set.
    m_key.reset();
    m_shown.reset();
    m_refused = m_loading = m_refreshing = m_failed = false;
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const std::optional<RecruitmentScope> scope = w.watch(recruitmentScopeProvider(RecruitmentSessionKey{session}));
    if (scope) {
        // The period follows the clock on every build.
        const QDate today = vietnamToday(providers());
        m_key = RecruitmentKey{scope->branch, session, recruitmentPeriod(today.year(), today.month())};
        m_title = QStringLiteral("KPI tuyển dụng · ") + today.toString(QStringLiteral("MM/yyyy"));
        const rt::AsyncValue<RecruitmentOverviewPtr> answer = w.watch(dashboardRecruitmentKpiProvider(*m_key));
        // A quiet reload does not end the sorting below: the earlier value or error is still
        // taken, with m_refreshing set beside it.
        m_refreshing = answer.isLoading() && !answer.showsLoading();
        if (answer.showsLoading()) {
            m_loading = true;
        } else if (answer.hasError()) {
            m_refused = refusal(answer.error());
            m_failed = !m_refused;
        } else if (const RecruitmentOverviewPtr *value = answer.valueOrNull(); value && *value) {
            m_shown = *value;
            m_branchLabel = branchLabelOf(m_shown->branchName);
            m_recruitment = recruitmentMetric(QStringLiteral("Nhân viên · Tuyển mới trong tháng"), m_shown->recruitment);
            m_customers = recruitmentMetric(QStringLiteral("Khách hàng · Lao động đang làm"), m_shown->customers);
        }
    }
    emit changed();
}

void DashboardRecruitmentKpiState::retry()
{
    if (rt::ProviderContainer *c = providers(); c && m_key)
        c->invalidate(dashboardRecruitmentKpiProvider(*m_key));
}

// The card may lag behind the container, so session, branch and report are all read again before
// anything opens; any mismatch ends the call silently.
void DashboardRecruitmentKpiState::openTargets()
{
    rt::ProviderContainer *c = providers();
    if (!c || !m_key || !m_shown)
        return;
    if (!sameWorkerScope(m_key->owner, c->read(currentSessionProvider)))
        return;
    // Only a director's branch can differ from the key here; other viewers skip this test.
    if (m_key->owner->user().isBranchDirector() && recruitmentDirectorBranch(*c, m_key->owner) != m_key->branch)
        return;
    const rt::AsyncValue<RecruitmentOverviewPtr> current = c->read(dashboardRecruitmentKpiProvider(*m_key));
    const RecruitmentOverviewPtr *value = current.valueOrNull();
    // Pointers are compared, so a report loaded anew is refused even if its figures are equal,
    // until the card has rebuilt with it.
    if (current.isLoading() || current.hasError() || !value || *value != m_shown)
        return;
    // The signal goes out whether or not a screen is registered or a navigator found.
    emit targetsRequested(m_key->period);
    const KpiManagementScreens screens = c->read(kpiManagementScreensProvider);
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (screens.branchKpi && navigator)
        navigator->push(screens.branchKpi(container(), m_key->owner, m_key->period));
}

// ---- Honour board ----

int RecruitmentRankingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_ranking ? 0 : int(m_ranking->rows.size());
}

QVariant RecruitmentRankingModel::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away rows left over from an earlier ranking, which keeps at() within range.
    if (!m_ranking || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const RecruitmentRankingRow &row = m_ranking->rows.at(index.row());
    switch (role) {
    case PlaceRole:
        // The place is the row's position, so the order of the ranking decides it and ties get
        // different numbers.
        return index.row() + 1;
    case NameRole:
        return row.name;
    case LineRole:
        return recruitmentRankingLine(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> RecruitmentRankingModel::roleNames() const
{
    return {{PlaceRole, "place"}, {NameRole, "name"}, {LineRole, "line"}};
}

void RecruitmentRankingModel::setRanking(RecruitmentRankingPtr ranking)
{
    // The same ranking again causes no reset, so a rebuild that changes only flags leaves the
    // views' delegates alone.
    if (ranking == m_ranking)
        return;
    beginResetModel();
    m_ranking = std::move(ranking);
    endResetModel();
}

// The position in this list is the value chooseMonth() takes: 0 for the whole year, 1 to 12 for
// the months.
QStringList DashboardRecruitmentRankingState::monthNames() const
{
    QStringList names{QStringLiteral("Cả năm")};
    for (int m = 1; m <= 12; ++m)
        names << QStringLiteral("Tháng ") + QString::number(m);
    return names;
}

QList<int> DashboardRecruitmentRankingState::years() const
{
    QList<int> out;
    // This year and the four before it, newest first. Before the first rebuild m_today is invalid
    // and the list is empty, so chooseYear() refuses every year.
    for (int i = 0; m_today.isValid() && i < 5; ++i)
        out << m_today.year() - i;
    return out;
}

void DashboardRecruitmentRankingState::rebuild(rt::ProviderWatcher &w)
{
    m_key.reset();
    m_refused = m_loading = m_refreshing = m_failed = m_empty = false;
    // The guard also protects the viewer's choice: later rebuilds must not set the year and month
    // back to today's.
    if (!m_today.isValid()) {
        // The clock is read once: the board keeps the day it was made on.
        m_today = vietnamToday(providers());
        m_year = m_today.year();
        m_month = m_today.month();
    }
    RecruitmentRankingPtr shown;
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const std::optional<RecruitmentScope> scope = w.watch(recruitmentScopeProvider(RecruitmentSessionKey{session}));
    if (scope) {
        m_key = RecruitmentKey{scope->branch, session, recruitmentPeriod(m_year, m_month)};
        const rt::AsyncValue<RecruitmentRankingPtr> answer = w.watch(dashboardRecruitmentRankingProvider(*m_key));
        m_refreshing = answer.isLoading() && !answer.showsLoading();
        if (answer.showsLoading()) {
            m_loading = true;
        } else if (answer.hasError()) {
            m_refused = refusal(answer.error());
            m_failed = !m_refused;
        } else if (const RecruitmentRankingPtr *value = answer.valueOrNull(); value && *value) {
            shown = *value;
            m_branchLabel = branchLabelOf(shown->branchName);
            m_empty = shown->rows.isEmpty();
        }
    }
    // Runs on every path: while loading, refused or failed `shown` is null and the rows are
    // emptied. It comes before the signal so that rows and flags agree when QML reads them.
    m_rows.setRanking(std::move(shown));
    emit changed();
}

void DashboardRecruitmentRankingState::chooseMonth(int month)
{
    if (month < 0 || month > 12 || month == m_month)
        return;
    m_month = month;
    // The chosen month is a plain member that no provider watches, so the rebuild has to be asked
    // for; it forms the new key and watches that entry.
    rebuildNow();
}

void DashboardRecruitmentRankingState::chooseYear(int year)
{
    // Only a year on offer is accepted, and choosing the current one again does nothing.
    if (!years().contains(year) || year == m_year)
        return;
    m_year = year;
    rebuildNow();
}

void DashboardRecruitmentRankingState::retry()
{
    if (rt::ProviderContainer *c = providers(); c && m_key)
        c->invalidate(dashboardRecruitmentRankingProvider(*m_key));
}

} // namespace vudar
