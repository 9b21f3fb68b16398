#pragma once

// The small readers that every KPI and reward view shares over the loosely typed answers of the
// reward and management KPI resources. Pure and total: any decoded JSON gives a value, never a throw.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <vector>

namespace vudar {

enum class KpiConfigKind { targets, rules, reconcile };

// A copy of the map, or an empty map for anything else.
boost::json::object kpiMap(const boost::json::value *value);
boost::json::object kpiMap(const boost::json::value &value);
// The summary's "capabilities" map; empty without a summary or when it is no map.
boost::json::object kpiCapabilities(const boost::json::value *summary);
boost::json::object kpiCapabilities(const boost::json::object &summary);
// A capability counts only as the boolean true.
bool kpiGranted(const boost::json::object &capabilities, std::string_view key);
// The maps of a list, in order; empty for anything that is no list.
std::vector<boost::json::object> kpiRows(const boost::json::value *value);
// The value's text read as a decimal or 0x integer, when above 0: the number 12 and the text
// " 012 " both give 12; 7.0, 0, -3 and "abc" give none.
std::optional<qint64> kpiId(const boost::json::value *value);
// The trimmed text when it is a text with something in it, else the fallback.
QString kpiLabel(const boost::json::value *value, const QString &fallback);

using KpiOptions = QList<QPair<qint64, QString>>;
// Id to name in the rows' order: rows without a positive id are dropped, a blank name reads "#id",
// a repeated id keeps its first place and takes the later name.
KpiOptions kpiOptions(const boost::json::value *rows);
// "1.500.000 ₫": the value read as apiInt reads it, in Vietnamese grouping.
QString kpiVnd(const boost::json::value *value);
QString kpiVnd(qint64 amount);

// The bounds and the opening day of the KPI date picker: from 1 January 1900 to 31 December of
// the Vietnamese year ten years on; a given day outside them, or no day, opens on today.
struct KpiDateChoice {
    QDate first;
    QDate last;
    QDate initial;
};
KpiDateChoice kpiDateChoice(const QString &current, const QDateTime &now);

// What a KPI drop-down shows and checks: 0 stands for "Tất cả" when a choice is not required.
struct KpiOptionChoice {
    // The selected id; none for a required field without a valid value.
    std::optional<qint64> selected;
    // Changes whenever the label, the given value or the ids (in order) change, so the field starts afresh.
    size_t identity = 0;
};
KpiOptionChoice kpiOptionChoice(const QString &label, const KpiOptions &options, std::optional<qint64> value,
                                bool required);
// "Chọn <label>." while a required field has no selection; none when valid.
std::optional<QString> kpiOptionError(const QString &label, std::optional<qint64> selected, bool required);

} // namespace vudar
