/*
 * Turns loosely typed JSON into typed values and display texts for the overview. Unusable input is
 * dropped or replaced by a placeholder, so one bad row or field leaves the rest readable. Counts
 * go through metricCount() and lists through dashboardRows(), while the bar and funnel builders
 * scale against a top of at least 1 and so cannot divide by zero. The functions keep no changing
 * state; trendSpan() and nearestTrendIndex() rely on the day order that trendPoints() sets up.
 */
#include "features/dashboard/overview/dashboard_figures.h"

#include "core/models/json_readers.h"
#include "core/utils/iso_day.h"
#include "core/utils/json_text.h"
#include "core/utils/percent_text.h"

#include <algorithm>
#include <cmath>

namespace vudar {

namespace json = boost::json;

namespace {

// apiNum's finite number as an integer, saturated as apiInt saturates.
qint64 wholePart(double number)
{
    return apiInt(json::value(number));
}

// Gives mapAt() an object to refer to when there is none; it is static because a reference to a
// local would dangle.
const json::object &emptyMap()
{
    static const json::object empty;
    return empty;
}

// The result refers into o, so o must outlive it. A key that is absent or holds something else
// reads as an empty map, whose lookups then find nothing.
const json::object &mapAt(const json::object &o, std::string_view key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_object() ? v->get_object() : emptyMap();
}

// The maps of a list, in place; none for anything else.
std::vector<const json::object *> dashboardRows(const json::value *value)
{
    std::vector<const json::object *> rows;
    if (value && value->is_array()) {
        rows.reserve(value->get_array().size());
        for (const auto &item : value->get_array())
            if (item.is_object())
                rows.push_back(&item.get_object());
    }
    return rows;
}

} // namespace

std::optional<qint64> metricCount(const json::value *value)
{
    const auto number = apiNum(value);
    // The sign is tested before the fraction is cut, so -0.5 gives none rather than 0, while 0
    // itself is a valid count.
    if (!number || !std::isfinite(*number) || *number < 0)
        return std::nullopt;
    return wholePart(*number);
}

TrendPoints trendPoints(const json::value *trend)
{
    TrendPoints points;
    for (const json::object *row : dashboardRows(trend)) {
        const auto *date = row->if_contains("date");
        const std::optional<QDate> day = date && date->is_string() ? isoDay(std::string_view(date->get_string())) : std::nullopt;
        if (!day)
            continue;
        const auto conversations = metricCount(row->if_contains("conversations"));
        const auto replies = metricCount(row->if_contains("replies"));
        if (!conversations || !replies)
            continue;
        points.append(TrendPoint{*day, *conversations, *replies});
    }
    // Earliest first; of rows for one day the later one holds.
    std::stable_sort(points.begin(), points.end(), [](const TrendPoint &a, const TrendPoint &b) { return a.day < b.day; });
    // Compacts in place: a point is skipped when the next has the same day. For days 1, 2a, 2b, 3
    // the point 2a is skipped, 2b takes its slot, 3 moves up one and erase() drops the leftover
    // last element. The stable sort is what keeps 2b after 2a.
    auto kept = points.begin();
    for (auto it = points.begin(); it != points.end(); ++it) {
        if (it + 1 != points.end() && (it + 1)->day == it->day)
            continue;
        *kept++ = *it;
    }
    points.erase(kept, points.end());
    return points;
}

qint64 trendSpan(const TrendPoints &points)
{
    return points.size() < 2 ? 0 : points.first().day.daysTo(points.last().day);
}

int nearestTrendIndex(const TrendPoints &points, double x, double width)
{
    if (points.isEmpty())
        return -1;
    // Maps the tap to days from the first point. With x 75, width 300 and a span of 8 days the
    // target is day 2; points at days 0, 3 and 8 lie 2, 1 and 6 away, so index 1 wins. A width of
    // 0 or less, or an x that is not finite, counts as the left edge.
    const double f = width > 0 && std::isfinite(x) ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    const double target = f * double(trendSpan(points));
    int best = 0;
    double bestDistance = std::abs(0 - target);
    // Distances are in days, not in list positions, so gaps between the days count.
    for (int i = 1; i < points.size(); ++i) {
        const double distance = std::abs(double(points.first().day.daysTo(points[i].day)) - target);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QString trendDayLabel(const QDate &day)
{
    return QStringLiteral("%1/%2").arg(day.day()).arg(day.month());
}

QString conversationStateLabel(const QString &state)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("unassigned"), QStringLiteral("Chưa phân công")},
        {QStringLiteral("assigned"), QStringLiteral("Đã phân công")},
        {QStringLiteral("processing"), QStringLiteral("Đang xử lý")},
        {QStringLiteral("waiting_customer"), QStringLiteral("Chờ khách")},
        {QStringLiteral("completed"), QStringLiteral("Đã hoàn thành")},
        {QStringLiteral("recalled"), QStringLiteral("Chờ phân phối lại")},
    };
    return labels.value(state, state);
}

QString counterText(const json::object &answer, std::string_view key)
{
    const auto *v = answer.if_contains(key);
    // Only a missing key gives the dash; a JSON null is present and goes on to jsonTextForm().
    if (!v)
        return QStringLiteral("—");
    if (v->is_string())
        return QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size()));
    return jsonTextForm(*v);
}

QString percentText(const json::value *value)
{
    const auto number = apiNum(value);
    if (!number)
        return QStringLiteral("Chưa đủ dữ liệu");
    return boundedPercentText(*number) + u'%';
}

QString durationText(const json::value *value)
{
    const auto number = apiNum(value);
    if (!number || *number < 0)
        return QStringLiteral("Chưa đủ dữ liệu");
    // Fractions are cut first and smaller units are dropped, not rounded: 119 seconds give "1
    // phút", and 3725 seconds give 62 minutes and so "1g 2p".
    const qint64 n = wholePart(*number);
    if (n < 60)
        return QStringLiteral("%1 giây").arg(n);
    const qint64 m = n / 60;
    if (m < 60)
        return QStringLiteral("%1 phút").arg(m);
    return QStringLiteral("%1g %2p").arg(m / 60).arg(m % 60);
}

QList<BreakdownBar> breakdownBars(const json::value *rows, const std::function<QString(const QString &)> &labelOf)
{
    QList<BreakdownBar> bars;
    for (const json::object *row : dashboardRows(rows)) {
        const double value = apiNum(row->if_contains("value")).value_or(0);
        // An unreadable value became 0 above and is dropped here; the negated test would also drop
        // a NaN.
        if (!(value > 0))
            continue;
        const auto *label = row->if_contains("label");
        // The placeholder passes through labelOf as well, so a labelOf must cope with texts it
        // does not know, as conversationStateLabel() does by returning them unchanged.
        QString text = label && !label->is_null() ? jsonTextForm(*label) : QStringLiteral("Không xác định");
        if (labelOf)
            text = labelOf(text);
        bars.append(BreakdownBar{text, value, 0, wholePart(value)});
        // Counts the bars kept, so skipped rows do not use up the limit.
        if (bars.size() == 8)
            break;
    }
    // Values 20 and 5 give fractions 1 and 0.25. Starting at 1 keeps small values small: a lone
    // 0.5 fills half the bar, not all of it.
    double top = 1.0;
    for (const auto &bar : bars)
        top = std::max(top, bar.value);
    for (auto &bar : bars)
        bar.fraction = bar.value / top;
    return bars;
}

QList<FunnelStage> funnelStages(const json::object &analytics)
{
    static const std::pair<const char *, const char *> stages[] = {
        {"new", "Lead mới"},          {"consulted", "Đã tư vấn"},   {"phone_captured", "Có SĐT"},
        {"appointment", "Hẹn nhận việc"}, {"arrived", "Đã đến"},   {"working", "Đang đi làm"},
        {"follow_up", "Cần chăm sóc lại"}, {"rejected", "Từ chối"}, {"unsuitable", "Không phù hợp"},
    };
    const json::object &funnel = mapAt(analytics, "funnel");
    QList<FunnelStage> kept;
    qint64 top = 1;
    for (const auto &[key, label] : stages) {
        // A stage with count 0 stays, with an empty bar; only an unusable count leaves the stage
        // out. Counts 40 and 10 give fractions 1 and 0.25.
        const auto count = metricCount(funnel.if_contains(key));
        if (!count)
            continue;
        kept.append(FunnelStage{QString::fromUtf8(key), QString::fromUtf8(label), *count, 0});
        top = std::max(top, *count);
    }
    for (auto &stage : kept)
        stage.fraction = double(stage.count) / double(top);
    return kept;
}

QStringList funnelFigures(const json::object &analytics)
{
    QStringList figures;
    // Captures figures by reference and appends nothing for an unusable count, so the list may be
    // shorter than three or empty.
    const auto add = [&](const QString &label, const json::object &from, std::string_view key) {
        if (const auto count = metricCount(from.if_contains(key)))
            figures << label + QString::number(*count);
    };
    add(QStringLiteral("Lead có SĐT: "), mapAt(analytics, "summary"), "with_phone");
    add(QStringLiteral("Đang đi làm: "), mapAt(analytics, "summary"), "working");
    add(QStringLiteral("Chăm sóc quá hạn: "), mapAt(analytics, "followups"), "overdue");
    return figures;
}

int dashboardColumns(double width)
{
    if (width >= 1000)
        return 4;
    if (width >= 650)
        return 3;
    return 2;
}

double dashboardTileHeight(double textScale)
{
    // Half of the height is fixed and half grows with the text: scale 1 gives 76, scale 1.5 gives
    // 95.
    return 38 + 38 * textScale;
}

} // namespace vudar
