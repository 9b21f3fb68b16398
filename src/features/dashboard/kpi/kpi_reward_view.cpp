/*
 * Turns one reward summary into two option fields, a date range and ranking lines, and turns the
 * user's choices into new queries. show() replaces that state and then emits changed(). Each
 * choice, made in a field or through choosePeriod() or pickDate(), copies the stored query, alters
 * one part and hands the copy to m_onQuery. The stored query changes only in show(), so a choice
 * is reflected here once the holder calls show() with it.
 */
#include "features/dashboard/kpi/kpi_reward_view.h"

#include "core/utils/json_text.h"
#include "features/dashboard/kpi/kpi_reward_texts.h"

namespace vudar {

namespace json = boost::json;

KpiRewardView::KpiRewardView(bool compact, QueryChosen onQuery, QObject *parent)
    : QObject(parent), m_compact(compact), m_onQuery(std::move(onQuery))
{
}

void KpiRewardView::show(const json::object &data, const KpiRewardQuery &query, const KpiOwner &owner)
{
    m_query = query;
    // An absent or non-string value gives an empty text, which dateRange() then replaces with the
    // query's date.
    const auto text = [&data](std::string_view key) {
        const json::value *v = data.if_contains(key);
        return v && v->is_string() ? jsonTextForm(*v) : QString();
    };
    m_start = text("start_date");
    m_end = text("end_date");
    const json::object options = kpiMap(data.if_contains("options"));
    // The callback reads m_query when it runs, so a choice builds on the latest query shown and
    // keeps its other filters.
    m_companyField.setUp(QStringLiteral("Công ty / nhà máy"), kpiOptions(options.if_contains("companies")), query.company,
                         false, [this](std::optional<qint64> id) {
                             KpiRewardQuery next = m_query;
                             next.company = id;
                             m_onQuery(next);
                         });
    const bool personal = kpiScope(data) == std::optional<QString>(QStringLiteral("personal"));
    const KpiOptions employees = kpiOptions(options.if_contains("employees"));
    // A personal summary hides the employee filter even if the answer lists employees.
    m_employeesShown = !personal && !employees.isEmpty();
    m_employeeField.setUp(QStringLiteral("Nhân viên"), employees, query.employee, false, [this](std::optional<qint64> id) {
        KpiRewardQuery next = m_query;
        next.employee = id;
        m_onQuery(next);
    });
    m_rows = kpiRankingRows(data, owner.employee);
    // Cut before the lines are built, so a row number in m_ranking is the same row in m_rows;
    // employeeOf() depends on that.
    if (m_compact && m_rows.size() > 5)
        m_rows.resize(5);
    QList<KpiLineModel::Line> lines;
    int place = 0;
    for (const json::object &row : m_rows) {
        lines.append({kpiLabel(row.if_contains("employee_name"), QStringLiteral("Nhân viên")), kpiRankingLine(row),
                      QString::number(++place), {}, false});
    }
    m_ranking.setLines(std::move(lines));
    emit changed();
}

QStringList KpiRewardView::periodLabels() const
{
    QStringList labels;
    for (KpiRewardPeriod p : {KpiRewardPeriod::day, KpiRewardPeriod::week, KpiRewardPeriod::month, KpiRewardPeriod::year})
        labels << kpiRewardPeriodLabel(p);
    return labels;
}

QString KpiRewardView::dateRange() const
{
    return (m_start.isEmpty() ? m_query.date : m_start) + QStringLiteral(" đến ") + (m_end.isEmpty() ? m_query.date : m_end);
}

QString KpiRewardView::pickerFirst() const
{
    return kpiDateChoice(m_query.date, QDateTime::currentDateTimeUtc()).first.toString(Qt::ISODate);
}

QString KpiRewardView::pickerLast() const
{
    return kpiDateChoice(m_query.date, QDateTime::currentDateTimeUtc()).last.toString(Qt::ISODate);
}

QString KpiRewardView::pickerInitial() const
{
    return kpiDateChoice(m_query.date, QDateTime::currentDateTimeUtc()).initial.toString(Qt::ISODate);
}

void KpiRewardView::choosePeriod(int index)
{
    // Bounds the enum cast below to the four periods offered, so an index of -1 for no selection
    // is ignored.
    if (index < 0 || index > 3)
        return;
    KpiRewardQuery next = m_query;
    next.period = KpiRewardPeriod(index);
    m_onQuery(next);
}

void KpiRewardView::pickDate(const QString &day)
{
    // Ten characters is the length of a yyyy-MM-dd day, the form the picker texts use; an empty
    // text is dropped.
    if (day.size() != 10)
        return;
    KpiRewardQuery next = m_query;
    next.date = day;
    m_onQuery(next);
}

std::optional<qint64> KpiRewardView::employeeOf(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return std::nullopt;
    const json::value *id = m_rows.at(size_t(row)).if_contains("employee_id");
    if (!id)
        return std::nullopt;
    bool ok = false;
    // Read through its text form, then parsed in base 10. An id that does not parse or is below 1,
    // such as 0, counts as no employee.
    const qint64 value = jsonTextForm(*id).toLongLong(&ok, 10);
    return ok && value >= 1 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace vudar
