/*
 * Keeps one draft map of worker filters and lets four drop-downs and the date fields edit it in
 * place. The drop-downs hold a pointer to the sheet's map rather than copies, so apply() hands
 * over all edits at once. Choosing "Tất cả" removes the key instead of storing an empty value.
 */
#include "features/management/workers/worker_filter_sheet.h"

#include "core/utils/iso_day.h"
#include "features/management/workers/worker_values.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;

namespace {

// id and name of each object, in order; a repeated id keeps its first place and its last label.
QList<widgets::Choice> choicesOf(const json::object &options, std::string_view member)
{
    QList<widgets::Choice> choices;
    for (const json::object *row : workerRows(options.if_contains(member))) {
        const QString key = workerText(*row, "id");
        const QString label = workerText(*row, "name");
        auto known = std::find_if(choices.begin(), choices.end(), [&key](const widgets::Choice &c) { return c.value == key; });
        if (known != choices.end())
            known->label = label;
        else
            choices.push_back({key, label});
    }
    return choices;
}

// Also the list of accepted date keys: an unknown key gives an empty label, which pickDate() takes
// as a refusal.
QString dateLabel(const QString &key)
{
    if (key == u"start_from")
        return QStringLiteral("Vào làm từ");
    if (key == u"start_to")
        return QStringLiteral("Vào làm đến");
    if (key == u"end_from")
        return QStringLiteral("Nghỉ việc từ");
    if (key == u"end_to")
        return QStringLiteral("Nghỉ việc đến");
    return {};
}

} // namespace

ManagementWorkerFilterChoice::ManagementWorkerFilterChoice(QString key, QString label, QList<widgets::Choice> choices,
                                                           WorkerFilters *draft, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_label(std::move(label)), m_choices(std::move(choices)), m_draft(draft)
{
    // The extra row goes into the model only, so a row's index is one more than its place in
    // m_choices.
    QList<widgets::Choice> rows{{QString(), QStringLiteral("Tất cả")}};
    rows.append(m_choices);
    m_model = new widgets::ChoiceListModel(std::move(rows), this);
}

// With choices 3 and 7 and a draft value of 7, the match at place 1 returns row 2. A key missing
// from the draft gives -1, not row 0.
int ManagementWorkerFilterChoice::currentIndex() const
{
    const auto it = m_draft->constFind(m_key);
    if (it == m_draft->cend())
        return -1;
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        if (m_choices.at(i).value == *it)
            return int(i) + 1;
    }
    return -1;
}

void ManagementWorkerFilterChoice::select(int index)
{
    // The upper bound is inclusive because of the "Tất cả" row: two choices accept 0, 1 and 2.
    if (index < 0 || index > m_choices.size())
        return;
    const QString value = index == 0 ? QString() : m_choices.at(index - 1).value;
    // A choice whose own value is empty clears the filter too, just like row 0.
    if (value.isEmpty())
        m_draft->remove(m_key);
    else
        m_draft->insert(m_key, value);
    emit changed();
}

ManagementWorkerFilterSheet::ManagementWorkerFilterSheet(const json::object &options, WorkerFilters filters, QString today,
                                                         QObject *parent)
    : QObject(parent), m_draft(std::move(filters)), m_today(std::move(today))
{
    m_company = new ManagementWorkerFilterChoice(QStringLiteral("company_id"), QStringLiteral("Nhà máy"),
                                                 choicesOf(options, "companies"), &m_draft, this);
    m_branch = new ManagementWorkerFilterChoice(QStringLiteral("branch_id"), QStringLiteral("Chi nhánh"),
                                                choicesOf(options, "branches"), &m_draft, this);
    m_source = new ManagementWorkerFilterChoice(QStringLiteral("source_user_id"), QStringLiteral("Người tuyển"),
                                                choicesOf(options, "sources"), &m_draft, this);
    m_badge = new ManagementWorkerFilterChoice(
        QStringLiteral("has_badge"), QStringLiteral("Mã thẻ"),
        {{QStringLiteral("yes"), QStringLiteral("Có mã thẻ")}, {QStringLiteral("no"), QStringLiteral("Chưa có mã thẻ")}}, &m_draft, this);
}

QString ManagementWorkerFilterSheet::dateText(const QString &key) const
{
    const QString label = dateLabel(key);
    const QString value = m_draft.value(key);
    return value.isEmpty() ? label : label + QStringLiteral(": ") + workerDate(value);
}

// A missing or malformed day falls back to today, so the picker has a valid day to open on.
QString ManagementWorkerFilterSheet::dateStart(const QString &key) const
{
    const QString value = m_draft.value(key);
    return isoDay(QStringView(value)) ? value : m_today;
}

void ManagementWorkerFilterSheet::pickDate(const QString &key, const QString &day)
{
    // Days written as yyyy-MM-dd sort as text in date order, so plain string comparison enforces
    // the range: "1899-12-31" is below "1900-01-01" and is ignored.
    if (dateLabel(key).isEmpty() || !isoDay(QStringView(day)) || day < dateFrom() || day > dateTo())
        return;
    m_draft.insert(key, day);
    // dateText() and dateStart() are plain calls with no change signal of their own; a binding
    // that also reads draftSerial is evaluated again after a pick.
    ++m_serial;
    emit draftChanged();
}

} // namespace vudar
