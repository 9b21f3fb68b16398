/*
 * Turns the JSON rows of a worker section into the short Vietnamese texts of its list, tiles and
 * cards. workerRowSummary() picks the fields by section key, and small helpers read each field as
 * text or date and give an empty string for a part not to be shown. join() then drops the empty
 * parts, which is why the callers list fields without testing them. Nothing is kept between calls.
 */
#include "features/management/workers/worker_section_rows.h"

#include "core/models/json_readers.h"
#include "features/management/workers/worker_values.h"

#include <QStringList>

#include <initializer_list>

namespace vudar {

namespace json = boost::json;

namespace {

// Empty parts are dropped before joining, so a missing field leaves no stray separator: "A", ""
// and "B" give "A · B", and all empty gives an empty string.
QString join(std::initializer_list<QString> parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(QStringLiteral(" · "));
}

QString text(const json::object &row, std::string_view key)
{
    return workerText(row, key);
}

QString date(const json::object &row, std::string_view key)
{
    return workerDate(workerText(row, key));
}

// Keeps a prefix from standing alone: an absent check_in gives an empty part, which join() drops,
// instead of a bare "Vào ".
QString prefixed(const QString &prefix, const QString &value)
{
    return value.isEmpty() ? QString() : prefix + value;
}

// The currency is added only to an amount that exists, so a row without one doesn't show a lone
// currency.
QString amountPart(const json::object &row)
{
    const QString amount = text(row, "worker_amount");
    return amount.isEmpty() ? QString() : amount + u' ' + text(row, "currency");
}

// Shown only for a number other than zero: "0" and "0.00" give nothing, while "-50000" with
// currency "VND" gives "Điều chỉnh -50000 VND". The number is used for the test alone; the text
// shown is the one received.
QString adjustmentPart(const json::object &row)
{
    const QString amount = text(row, "adjustment_amount");
    bool number = false;
    const double value = amount.toDouble(&number);
    if (amount.isEmpty() || !number || value == 0)
        return {};
    return QStringLiteral("Điều chỉnh ") + amount + u' ' + text(row, "currency");
}

} // namespace

// Each branch returns the title first, then the subtitle. A row whose fields are all empty gives
// an empty summary, which ManagementWorkerSectionState::rows() leaves out. A new section key needs
// its own branch here, or its rows are read as label and value.
WorkerRowSummary workerRowSummary(const QString &section, const json::object &row)
{
    if (section == u"employment")
        return {join({text(row, "company_name"), text(row, "project_name")}),
                join({date(row, "assignment_start_date"), date(row, "assignment_end_date"), text(row, "status"),
                      text(row, "recruiter_name"), text(row, "manager_name")})};
    if (section == u"contracts")
        return {join({text(row, "contract_no"), text(row, "contract_type")}), join({date(row, "start_date"), date(row, "end_date")})};
    if (section == u"attendance")
        return {join({date(row, "work_date"), text(row, "status")}),
                join({prefixed(QStringLiteral("Vào "), text(row, "check_in")), prefixed(QStringLiteral("Ra "), text(row, "check_out")),
                      text(row, "note")})};
    if (section == u"timeline")
        return {join({date(row, "leave_date"), date(row, "leave_end")}), join({text(row, "leave_type"), text(row, "reason")})};
    if (section == u"activity")
        return {join({text(row, "event_group"), text(row, "actor_name")}),
                join({date(row, "created_at"), text(row, "event_key"), text(row, "note")})};
    if (section == u"recruitment") {
        // Two kinds of row share this section: leads have a source and campaign, the rest a job
        // and company.
        if (text(row, "kind") == u"lead")
            return {join({text(row, "source"), text(row, "campaign")}), join({text(row, "status"), date(row, "last_interaction_at")})};
        QString company = text(row, "company_name");
        // company_applied stands in only when company_name is empty, so one company at most is
        // shown.
        if (company.isEmpty())
            company = text(row, "company_applied");
        return {join({text(row, "job_title"), company}),
                join({text(row, "status"), text(row, "recruiter_name"), date(row, "converted_at")})};
    }
    if (section == u"coordination") {
        // Allocations are told apart by kind; any other kind is read as a candidate with interview
        // and start dates.
        if (text(row, "kind") == u"allocation")
            return {join({text(row, "company_name"), text(row, "position_name")}),
                    join({text(row, "department_name"), text(row, "shift_code"), text(row, "manager_name"),
                          date(row, "effective_from"), text(row, "status")})};
        return {join({text(row, "company_name"), text(row, "candidate_type")}),
                join({text(row, "recruiter_name"), date(row, "interview_date"), date(row, "start_date"), text(row, "status")})};
    }
    // Both keys share one row layout. A missing amount or a zero adjustment simply drops out of
    // the subtitle.
    if (section == u"income" || section == u"salary")
        return {join({date(row, "work_date"), text(row, "company_name")}),
                join({amountPart(row), adjustmentPart(row), text(row, "line_status")})};
    if (section == u"changes")
        return {text(row, "label"), join({text(row, "status_label"), date(row, "created_at"),
                                          prefixed(QStringLiteral("Hiệu lực "), date(row, "requested_start_date"))})};
    // Fallback for the section keys not named above.
    return {text(row, "label"), text(row, "value")};
}

QList<WorkerSectionTile> workerAttendanceSummary(const json::object &answer)
{
    QList<WorkerSectionTile> tiles;
    const json::object &metrics = workerRecord(answer.if_contains("metrics"));
    const json::object &connection = workerRecord(answer.if_contains("connection"));
    const auto count = [&metrics](std::string_view key) { return apiInt(metrics.if_contains(key)); };
    // Without metrics there is no figures tile at all, rather than one claiming zero workdays.
    if (!metrics.empty()) {
        static const std::pair<const char *, const char *> flagLabels[] = {
            {"forgot_checkout_days", "thiếu giờ ra"},
            {"changed_days", "đã điều chỉnh"},
            {"review_required_days", "cần duyệt"},
            {"uncertain_source_days", "có nguồn chưa chắc chắn"},
        };
        QStringList flags;
        // Only flags above zero are listed, in table order. With changed_days 2 and
        // review_required_days 1 the second line reads "2 ngày đã điều chỉnh · 1 ngày cần duyệt".
        for (const auto &[key, label] : flagLabels) {
            if (const qint64 n = count(key); n > 0)
                flags << QString::number(n) + QStringLiteral(" ngày ") + QString::fromUtf8(label);
        }
        // Late and leave days are stated even when zero, unlike the flags; the flags take a second
        // line only if there are some.
        QString subtitle = QString::number(count("late_days")) + QStringLiteral(" ngày đi muộn · ") + QString::number(count("leave_days"))
            + QStringLiteral(" ngày nghỉ");
        if (!flags.isEmpty())
            subtitle += u'\n' + flags.join(QStringLiteral(" · "));
        tiles.push_back({QStringLiteral("calendar"), QString::number(count("total_workdays")) + QStringLiteral(" ngày công"), subtitle});
    }
    const json::value *configured = connection.if_contains("configured");
    // Only an explicit false counts as unlinked. An absent or non-boolean value gives no tile,
    // since it doesn't say that the link is missing.
    if (configured && configured->is_bool() && !configured->get_bool()) {
        QString reason = workerText(connection, "reason");
        // The server's own reason is preferred; this text fills in when it gives none.
        if (reason.isEmpty())
            reason = QStringLiteral("Kiểm tra ID chấm công của lao động trong ERP.");
        tiles.push_back({QStringLiteral("link"), QStringLiteral("ID chấm công chưa liên kết"), reason});
    }
    return tiles;
}

QList<WorkerRowSummary> workerIncomePolicies(const json::value *policies)
{
    QList<WorkerRowSummary> cards;
    for (const json::object *policy : workerRows(policies)) {
        QStringList parts;
        for (const QString &part : {text(*policy, "company_name"), date(*policy, "effective_from"), date(*policy, "effective_to"),
                                    text(*policy, "allowances"), text(*policy, "bonuses")}) {
            if (!part.isEmpty())
                parts << part;
        }
        // Rates follow the policy's own fields on the same line, in the order received. A rate
        // with label "Ca ngày", amount "30000" and unit_label "đ/giờ" becomes "Ca ngày: 30000
        // đ/giờ".
        for (const json::object *rate : workerRows(policy->if_contains("rates")))
            parts << text(*rate, "label") + QStringLiteral(": ") + text(*rate, "amount") + u' ' + text(*rate, "unit_label");
        cards.push_back({text(*policy, "title"), parts.join(QStringLiteral(" · "))});
    }
    return cards;
}

} // namespace vudar
