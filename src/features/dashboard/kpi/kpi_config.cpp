/*
 * Turns loosely typed KPI answers into maps, rows, ids, labels and amounts, and works out what the
 * date picker and drop-downs start with. The JSON readers build on each other: kpiOptions takes
 * its rows from kpiRows, its ids from kpiId and its names from kpiLabel. Input of the wrong shape
 * ends in an empty value or a fallback, so callers can chain the readers without checking types
 * first.
 */
#include "features/dashboard/kpi/kpi_config.h"

#include "core/models/json_readers.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"

#include <QHashFunctions>
#include <boost/json/string.hpp>

namespace vudar {

namespace json = boost::json;

// Accepts null so that the result of if_contains can be passed straight in.
json::object kpiMap(const json::value *value)
{
    if (!value || !value->is_object())
        return {};
    return value->get_object();
}

json::object kpiMap(const json::value &value)
{
    return kpiMap(&value);
}

json::object kpiCapabilities(const json::value *summary)
{
    if (!summary || !summary->is_object())
        return {};
    return kpiMap(summary->get_object().if_contains("capabilities"));
}

json::object kpiCapabilities(const json::object &summary)
{
    return kpiMap(summary.if_contains("capabilities"));
}

// A missing key, the text "true" and the number 1 all count as not granted.
bool kpiGranted(const json::object &capabilities, std::string_view key)
{
    const auto *v = capabilities.if_contains(key);
    return v && v->is_bool() && v->get_bool();
}

std::vector<json::object> kpiRows(const json::value *value)
{
    std::vector<json::object> rows;
    if (!value || !value->is_array())
        return rows;
    // Items that are not maps are skipped, so a row's index can be lower than its index in the
    // source list.
    for (const auto &item : value->get_array()) {
        if (item.is_object())
            rows.push_back(item.get_object());
    }
    return rows;
}

std::optional<qint64> kpiId(const json::value *value)
{
    if (!value)
        return std::nullopt;
    // Read through the text form, so a real 7.0 is refused as its text "7.0" is.
    const QByteArray text = jsonTextForm(*value).toUtf8();
    // The default of 0 doubles as the failure mark: unreadable text and a real 0 both fall to the
    // check below.
    const qint64 id = apiInt(json::value(json::string_view(text.constData(), size_t(text.size()))), 0);
    if (id <= 0)
        return std::nullopt;
    return id;
}

QString kpiLabel(const json::value *value, const QString &fallback)
{
    if (!value || !value->is_string())
        return fallback;
    const auto &s = value->get_string();
    const QString text = QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed();
    return text.isEmpty() ? fallback : text;
}

KpiOptions kpiOptions(const json::value *rows)
{
    KpiOptions options;
    for (const auto &row : kpiRows(rows)) {
        const auto id = kpiId(row.if_contains("id"));
        if (!id)
            continue;
        const QString name = kpiLabel(row.if_contains("name"), QStringLiteral("#%1").arg(*id));
        // With ids 5, 7, 5 named A, B, C the result is 5 to C, then 7 to B.
        auto it = std::find_if(options.begin(), options.end(), [&](const auto &o) { return o.first == *id; });
        if (it != options.end())
            it->second = name;
        else
            options.append({*id, name});
    }
    return options;
}

QString kpiVnd(qint64 amount)
{
    // Full stops between groups of three, the sign before the digits; the magnitude is taken
    // unsigned so the smallest 64-bit value has one too.
    const quint64 magnitude = amount < 0 ? quint64(-(amount + 1)) + 1 : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A stop goes in wherever the digits left are a multiple of three: 1500000 has seven
        // digits, so stops come before index 1 and index 4, giving 1.500.000.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += digits[i];
    }
    return (amount < 0 ? QStringLiteral("-") : QString()) + grouped + QStringLiteral(" ₫");
}

QString kpiVnd(const json::value *value)
{
    return kpiVnd(apiInt(value, 0));
}

KpiDateChoice kpiDateChoice(const QString &current, const QDateTime &now)
{
    const QDate today = VietnamTime::calendarDay(now).date();
    KpiDateChoice choice{QDate(1900, 1, 1), QDate(today.year() + 10, 12, 31), today};
    // A bare day such as "2024-05-01" has ten characters and gets a midnight UTC time so that it
    // parses as a full timestamp; longer text is parsed as given.
    const auto parsed = parseApiTime(current.trimmed().size() == 10 ? current.trimmed() + QStringLiteral("T00:00:00Z")
                                                                     : current);
    if (parsed) {
        const QDate day = parsed->date();
        if (day >= choice.first && day <= choice.last)
            choice.initial = day;
    }
    return choice;
}

KpiOptionChoice kpiOptionChoice(const QString &label, const KpiOptions &options, std::optional<qint64> value,
                                bool required)
{
    // Each id is folded into the running hash, so the same ids in another order give another
    // identity. Names are left out: a renamed option does not reset the field.
    size_t ids = 0;
    for (const auto &o : options)
        ids = qHashMulti(ids, o.first);
    KpiOptionChoice choice;
    // has_value is hashed as well because -1 stands in for no value and could also be given.
    choice.identity = qHashMulti(0, label, value.value_or(-1), value.has_value(), ids, options.size());
    // A value that is not among the options is dropped: a required field then has no selection, an
    // optional one falls back to 0.
    const bool known = value && std::any_of(options.begin(), options.end(), [&](const auto &o) { return o.first == *value; });
    if (known)
        choice.selected = value;
    else if (!required)
        choice.selected = 0;
    return choice;
}

// A selected 0 is an error for a required field, since it names no real id.
std::optional<QString> kpiOptionError(const QString &label, std::optional<qint64> selected, bool required)
{
    if (!required || (selected && *selected > 0))
        return std::nullopt;
    return QStringLiteral("Chọn %1.").arg(label);
}

} // namespace vudar
