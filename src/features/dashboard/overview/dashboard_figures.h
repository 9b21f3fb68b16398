#pragma once

// What the overview makes of a dashboard answer: counters, trend points, breakdown bars, funnel
// stages and the texts of times and rates. Numbers that end as integers saturate at the 64-bit
// range (as apiInt does), since converting a huge double to an integer is undefined.

#include <QDate>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace vudar {

// A lenient count: none when absent, unreadable or negative, else the whole part, saturated.
std::optional<qint64> metricCount(const boost::json::value *value);

struct TrendPoint {
    QDate day;
    qint64 conversations = 0;
    qint64 replies = 0;
    bool operator==(const TrendPoint &) const = default;
};
using TrendPoints = QList<TrendPoint>;

// One point per existing calendar day (a later row replaces an earlier one), earliest first;
// rows with a bad date or a missing, negative or unreadable count are dropped.
TrendPoints trendPoints(const boost::json::value *trend);
// Whole days from the first point to the last; 0 for one point or none.
qint64 trendSpan(const TrendPoints &points);
// The index of the point nearest to a tap at x across a chart of that width (the painter's scale:
// mid-width for a single day); a tie keeps the earlier point. -1 without points.
int nearestTrendIndex(const TrendPoints &points, double x, double width);
// "5/3": day and month without leading zeros.
QString trendDayLabel(const QDate &day);

// The conversation state's label; any other text as it is.
QString conversationStateLabel(const QString &state);
// A counter's text: "—" when absent, else its text form unchanged.
QString counterText(const boost::json::object &answer, std::string_view key);
// "12.0%", or "Chưa đủ dữ liệu" for nothing readable.
QString percentText(const boost::json::value *value);
// "59 giây", "1 phút", "1g 2p", or "Chưa đủ dữ liệu" when absent or negative.
QString durationText(const boost::json::value *value);

struct BreakdownBar {
    QString label;
    double value = 0;
    // value / the largest value (at least 1).
    double fraction = 0;
    // The whole part, as shown.
    qint64 count = 0;
};
// The first eight rows whose value is above 0, in order.
QList<BreakdownBar> breakdownBars(const boost::json::value *rows,
                                  const std::function<QString(const QString &)> &labelOf = {});

struct FunnelStage {
    QString key;
    QString label;
    qint64 count = 0;
    double fraction = 0;
};
// The stages of the answer's funnel with a usable count, in the fixed stage order.
QList<FunnelStage> funnelStages(const boost::json::object &analytics);
// "Lead có SĐT: 4", "Đang đi làm: 2", "Chăm sóc quá hạn: 1": those whose figure is usable.
QStringList funnelFigures(const boost::json::object &analytics);

// The counter grid: 4 columns from 1000 units, 3 from 650, else 2; tiles 38 + 38 × text scale high.
int dashboardColumns(double width);
double dashboardTileHeight(double textScale);

} // namespace vudar
