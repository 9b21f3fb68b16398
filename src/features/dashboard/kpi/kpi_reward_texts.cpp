/*
 * Builds the texts, row order and allowed actions of the KPI reward views from JSON answers,
 * without keeping any state between calls. Absent, null or wrongly typed fields lead to a fallback
 * text, a zero or an omitted part rather than an error. The reconciliation functions work on the
 * same status words, whose order in kpiReconcileStatuses() also determines their labels.
 */
#include "features/dashboard/kpi/kpi_reward_texts.h"

#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "core/utils/percent_text.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;

// Company and employee stay unset, which means no restriction. The day is taken in Vietnam time,
// so 18:30 UTC already gives the next day.
KpiRewardQuery currentKpiRewardQuery(const QDateTime &now)
{
    KpiRewardQuery query;
    query.date = VietnamTime::calendarDay(now).date().toString(QStringLiteral("yyyy-MM-dd"));
    query.period = KpiRewardPeriod::month;
    return query;
}

// With verified_count 12, pending_count 3 and target_count 20, a row reads 12 verified, 3 pending
// and a percentage worked out from 60.
QString kpiRankingLine(const json::object &row, bool summary)
{
    const qint64 verified = apiInt(row.if_contains("verified_count"), 0);
    QStringList parts{QString::number(verified) + QStringLiteral(" đã xác minh"),
                      QString::number(apiInt(row.if_contains("pending_count"), 0)) + QStringLiteral(" chờ đối soát")};
    const qint64 target = apiInt(row.if_contains("target_count"), 0);
    // The totals measure progress by target_verified_count, not by all verified conversions: 9 of
    // 20 gives 45 even if verified_count is 12. If that field is missing, the percentage is left
    // out instead of being shown as zero.
    const std::optional<double> base = summary ? apiNum(row.if_contains("target_verified_count"))
                                               : std::optional<double>(double(verified));
    // The check on target also prevents a division by zero.
    if (target > 0 && base)
        parts << boundedPercentText(100.0 * *base / double(target)) + QStringLiteral("% chỉ tiêu");
    // An absent key and a null differ here. Absent adds nothing, while null adds the "not
    // determined" text, provided undetermined_count is above zero.
    const json::value *reward = row.if_contains("reward_vnd");
    if (reward && !reward->is_null())
        parts << QStringLiteral("Thưởng ") + kpiVnd(reward);
    else if (reward && apiInt(row.if_contains("undetermined_count"), 0) > 0)
        parts << QStringLiteral("Thưởng chưa xác định");
    return parts.join(QStringLiteral(" · "));
}

const QStringList &kpiReconcileStatuses()
{
    static const QStringList statuses{QStringLiteral("pending"), QStringLiteral("ambiguous"), QStringLiteral("verified"),
                                      QStringLiteral("duplicate"), QStringLiteral("cancelled")};
    return statuses;
}

QString kpiReconcileStatusLabel(const QString &status)
{
    // Matched to kpiReconcileStatuses() by position, so both lists must change together:
    // "verified" is at index 2 and gets the third label.
    static const QStringList labels{QStringLiteral("Chờ đối soát"), QStringLiteral("Cần đối soát"),
                                    QStringLiteral("Đã xác minh"), QStringLiteral("Trùng chuyển đổi"),
                                    QStringLiteral("Đã hủy")};
    const qsizetype i = kpiReconcileStatuses().indexOf(status);
    return i < 0 ? QStringLiteral("Chưa xác định") : labels.at(i);
}

namespace {

QString textOr(const json::object &map, std::string_view key, const QString &fallback)
{
    const json::value *v = map.if_contains(key);
    return v && !v->is_null() ? jsonTextForm(*v) : fallback;
}

// Gives an empty text when the id is unusable or not among the options, which callers test for
// before choosing their generic title.
QString optionName(const json::object &options, std::string_view list, const json::value *id)
{
    const std::optional<qint64> wanted = kpiId(id);
    if (!wanted)
        return {};
    for (const auto &[key, name] : kpiOptions(options.if_contains(list)))
        if (key == *wanted)
            return name;
    return {};
}

bool isText(const json::value *v, std::string_view text)
{
    // get_string() requires a string value, so the kind has to be checked first.
    return v && v->is_string() && v->get_string() == text;
}

} // namespace

// A title comes from the item's own name, then from the options by id, then from a generic text;
// reconciliation records skip the options. Any target_type other than "department" is shown as an
// employee, so 15 with type "employee" reads "15 lượt · Nhân viên".
KpiRowText kpiConfigRowText(KpiConfigKind kind, const json::object &item, const json::object &options)
{
    const QString dash = QStringLiteral("—");
    switch (kind) {
    case KpiConfigKind::targets: {
        const bool department = isText(item.if_contains("target_type"), "department");
        QString fallback = optionName(options, department ? "departments" : "employees", item.if_contains("target_id"));
        if (fallback.isEmpty())
            fallback = QStringLiteral("Chỉ tiêu");
        return {kpiLabel(item.if_contains("target_name"), fallback),
                QString::number(apiInt(item.if_contains("target_count"), 0)) + QStringLiteral(" lượt · ")
                    + (department ? QStringLiteral("Phòng ban") : QStringLiteral("Nhân viên"))};
    }
    case KpiConfigKind::rules: {
        QString fallback = optionName(options, "companies", item.if_contains("company_id"));
        if (fallback.isEmpty())
            fallback = QStringLiteral("Chính sách theo công ty");
        const json::value *enabled = item.if_contains("enabled");
        // Only a JSON true counts as switched on; a missing value, a number or a text shows as
        // off.
        const bool on = enabled && enabled->is_bool() && enabled->get_bool();
        return {kpiLabel(item.if_contains("company_name"), fallback),
                textOr(item, "starts_on", dash) + QStringLiteral(" → ") + textOr(item, "ends_on", dash)
                    + QStringLiteral(" · ") + (on ? QStringLiteral("Đang bật") : QStringLiteral("Đã tắt"))};
    }
    case KpiConfigKind::reconcile:
        break;
    }
    const json::value *status = item.if_contains("status");
    // A status that is not a text is passed on as an empty one, which gets the label for unknown
    // statuses.
    return {kpiLabel(item.if_contains("company_name"), QStringLiteral("Hồ sơ chuyển đổi")),
            textOr(item, "start_date", dash) + QStringLiteral(" · ")
                + kpiReconcileStatusLabel(status && status->is_string() ? jsonTextForm(*status) : QString())};
}

// A pending or ambiguous record offers "resolve" only if it has matches to link, and "cancel"
// either way. A verified one offers "adjust" and "cancel", a duplicate only "cancel". Cancelled
// and unknown statuses offer nothing.
QStringList kpiReconcileActions(const QString &status, bool hasMatches)
{
    QStringList actions;
    if ((status == u"ambiguous" || status == u"pending") && hasMatches)
        actions << QStringLiteral("resolve");
    if (status == u"verified")
        actions << QStringLiteral("adjust");
    if (status == u"pending" || status == u"ambiguous" || status == u"verified" || status == u"duplicate")
        actions << QStringLiteral("cancel");
    return actions;
}

// Every action other than "resolve" and "adjust" gets the cancel label, so a new action needs its
// own branch here.
QString kpiReconcileActionLabel(const QString &action)
{
    if (action == u"resolve")
        return QStringLiteral("Liên kết phân công");
    if (action == u"adjust")
        return QStringLiteral("Điều chỉnh mức thưởng");
    return QStringLiteral("Hủy chuyển đổi");
}

// Rethrows the stored exception to read its status code. A null pointer must not be rethrown, so
// it skips to the general message, as do other exception types and unlisted codes. For a 409 the
// kind matters: rules may also clash over their validity period.
QString kpiEditorFailureText(KpiConfigKind kind, std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        switch (failure.statusCode().value_or(0)) {
        case 409:
            return kind == KpiConfigKind::rules
                       ? QStringLiteral("Chính sách bị trùng thời gian hiệu lực hoặc đã thay đổi. Kiểm tra lại trước khi lưu.")
                       : QStringLiteral("Bản ghi đã thay đổi. Mở lại mục này để tải dữ liệu mới.");
        case 401:
        case 403:
            return QStringLiteral("Phiên hoặc quyền xử lý đã thay đổi.");
        case 422:
            return QStringLiteral("ERP từ chối dữ liệu. Kiểm tra lại các trường đã nhập.");
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("Chưa lưu được thay đổi. Vui lòng thử lại.");
}

std::vector<json::object> kpiRankingRows(const json::object &data, const QString &ownerEmployee)
{
    std::vector<json::object> rows = kpiRows(data.if_contains("ranking"));
    if (isText(data.if_contains("scope"), "personal")) {
        // Ids are compared as text because the owner's id arrives as text. A row without an id is
        // dropped.
        std::erase_if(rows, [&](const json::object &row) {
            const json::value *id = row.if_contains("employee_id");
            return !id || jsonTextForm(*id) != ownerEmployee;
        });
    }
    const auto nameOf = [](const json::object &row) {
        const json::value *name = row.if_contains("employee_name");
        return name ? jsonTextForm(*name) : QStringLiteral("null");
    };
    // Rows B with 7, C with 9 and A with 7 come out as C, A, B. Rows equal in both count and name
    // keep the order of the answer, and a row without a name sorts under the text "null".
    std::stable_sort(rows.begin(), rows.end(), [&](const json::object &a, const json::object &b) {
        const qint64 left = apiInt(a.if_contains("verified_count"), 0);
        const qint64 right = apiInt(b.if_contains("verified_count"), 0);
        if (left != right)
            return left > right;
        return nameOf(a) < nameOf(b);
    });
    return rows;
}

// An empty optional equals neither "branch" nor "personal", so callers that compare with those
// words treat a missing scope as neither.
std::optional<QString> kpiScope(const json::object &summary)
{
    const json::value *scope = summary.if_contains("scope");
    if (!scope || !scope->is_string())
        return std::nullopt;
    return jsonTextForm(*scope);
}

} // namespace vudar
