// The overview's figures and the trend chart's shape and tap maths, from answer bodies.

#include "features/dashboard/overview/dashboard_figures.h"
#include "features/dashboard/overview/trend_chart.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
namespace json = boost::json;

namespace {

// Numbers beyond the range of qint64 are expected to stop at this value instead of wrapping; 1e300
// is the usual probe for it below.
constexpr qint64 maxInt = std::numeric_limits<qint64>::max();

// toStdString() yields UTF-8, the encoding the parser expects, so Vietnamese text in a literal
// survives. json::parse throws on malformed text, so a broken literal cannot pass for a null
// value.
json::value body(const QString &text)
{
    return json::parse(text.toStdString());
}

// Non-finite numbers cannot be written in JSON; a decoder may still hand them over.
json::value numberValue(const QString &text)
{
    // "inf" and "nan" are markers of the data tables, not JSON, and have to be caught before
    // body(), where the parser would throw on them.
    if (text == u"inf")
        return json::value(std::numeric_limits<double>::infinity());
    if (text == u"nan")
        return json::value(std::numeric_limits<double>::quiet_NaN());
    return body(text);
}

// Day d carries d conversations and 2 * d replies, so expected figures follow from the day
// numbers: {1, 2, 4} sums to 7 conversations and 14 replies, and its largest value is 8.
TrendPoints mayPoints(std::initializer_list<int> days)
{
    TrendPoints points;
    for (int d : days)
        points.append(TrendPoint{QDate(2025, 5, d), d, 2 * d});
    return points;
}

} // namespace

// Qt Test pairs each slot named x_data with slot x and runs x once per row, so a new case is a new
// row. The column names and types must match the QFETCH lines in the paired slot.
class DashboardFiguresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void counts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("count"); // -1: none
        QTest::newRow("integer") << "12" << qint64(12);
        QTest::newRow("real truncated") << "7.9" << qint64(7);
        QTest::newRow("text") << "\"42\"" << qint64(42);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("word") << "\"nhiều\"" << qint64(-1);
        // A finite number too large for the type saturates, whereas the infinity row further down
        // counts as no number and gives none.
        QTest::newRow("huge saturates") << "1e300" << maxInt;
        QTest::newRow("huge text saturates") << "\"1e300\"" << maxInt;
        // This is 2^64 - 1, which the parser stores as an unsigned 64-bit integer, not as a double
        // like 1e300. It therefore exercises another number kind that also has to stop at maxInt.
        QTest::newRow("beyond 64 bits") << "18446744073709551615" << maxInt;
        QTest::newRow("infinity") << "inf" << qint64(-1);
        QTest::newRow("nan") << "nan" << qint64(-1);
    }
    void counts()
    {
        QFETCH(QString, value);
        QFETCH(qint64, count);
        const json::value v = numberValue(value);
        // An empty optional is folded into -1 here, which is how the "none" rows of the table are
        // matched.
        QCOMPARE(metricCount(&v).value_or(-1), count);
    }

    void durations_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("59") << "59" << "59 giây";
        // Seconds are cut, not rounded; rounding 59.9 up would already move the text to "1 phút".
        QTest::newRow("59.9") << "59.9" << "59 giây";
        QTest::newRow("60") << "60" << "1 phút";
        QTest::newRow("3599") << "3599" << "59 phút";
        QTest::newRow("3600") << "3600" << "1g 0p";
        // 3725 = 1 * 3600 + 2 * 60 + 5, and the 5 spare seconds are dropped. From one hour on the
        // minutes stay in the text even at zero, as in the row above.
        QTest::newRow("3725") << "3725" << "1g 2p";
        QTest::newRow("text") << "\"120\"" << "2 phút";
        QTest::newRow("negative") << "-1" << "Chưa đủ dữ liệu";
        QTest::newRow("word") << "\"abc\"" << "Chưa đủ dữ liệu";
        QTest::newRow("null") << "null" << "Chưa đủ dữ liệu";
        // The seconds saturate at 9223372036854775807 first. Dividing by 3600 gives
        // 2562047788015215 hours with 1807 seconds left, which is 30 whole minutes.
        QTest::newRow("huge") << "1e300" << "2562047788015215g 30p";
        QTest::newRow("infinity") << "inf" << "Chưa đủ dữ liệu";
        QTest::newRow("nan") << "nan" << "Chưa đủ dữ liệu";
    }
    void durations()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        const json::value v = numberValue(value);
        QCOMPARE(durationText(&v), text);
    }

    void percents_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << "12" << "12.0%";
        // The input is already a percentage, not a fraction of one: 0.456 becomes 0.5%, not 45.6%.
        QTest::newRow("small") << "0.456" << "0.5%";
        QTest::newRow("text") << "\"33.33\"" << "33.3%";
        QTest::newRow("word") << "\"abc\"" << "Chưa đủ dữ liệu";
        QTest::newRow("infinity") << "inf" << "Chưa đủ dữ liệu";
        QTest::newRow("nan") << "nan" << "Chưa đủ dữ liệu";
        // Finite values are clamped to 0 to 1000 before formatting. A negative rate thus reads
        // 0.0%, while a negative duration reads as missing data.
        QTest::newRow("past the range") << "1e307" << "1000.0%";
        QTest::newRow("below zero") << "-3" << "0.0%";
    }
    void percents()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        const json::value v = numberValue(value);
        QCOMPARE(percentText(&v), text);
        // A null pointer stands for a field absent from the answer and gives the same text as a
        // value that is no number.
        QCOMPARE(percentText(nullptr), QStringLiteral("Chưa đủ dữ liệu"));
    }

    void countersAndStates()
    {
        const json::object answer = body(R"({"unanswered":12,"over_sla":"3","rate":1.5})").as_object();
        QCOMPARE(counterText(answer, "unanswered"), QStringLiteral("12"));
        QCOMPARE(counterText(answer, "over_sla"), QStringLiteral("3"));
        // A counter missing from the answer shows a dash, so that it cannot be mistaken for a real
        // zero.
        QCOMPARE(counterText(answer, "waiting_customer"), QStringLiteral("—"));
        QCOMPARE(conversationStateLabel(QStringLiteral("recalled")), QStringLiteral("Chờ phân phối lại"));
        // A state code without a label of its own is shown as received instead of being hidden.
        QCOMPARE(conversationStateLabel(QStringLiteral("archived")), QStringLiteral("archived"));
    }

    void trendPointsKeepOneValidPointPerDay()
    {
        // The entries are out of order and 1 May occurs twice. After those come the entries to be
        // dropped: a date not in the calendar, a date without zero padding, a negative count, a
        // word, a missing series and a bare string. The 6 May entry is kept despite its odd
        // numbers.
        const json::value trend = body(R"([
            {"date":"2025-05-04","conversations":4,"replies":8},
            {"date":"2025-05-01","conversations":1,"replies":2},
            {"date":"2025-05-01","conversations":3,"replies":5},
            {"date":"2025-02-30","conversations":1,"replies":1},
            {"date":"2025-5-2","conversations":1,"replies":1},
            {"date":"2025-05-02","conversations":-1,"replies":1},
            {"date":"2025-05-03","conversations":"abc","replies":1},
            {"date":"2025-05-05","conversations":1},
            {"date":"2025-05-06","conversations":1e300,"replies":2.7},
            "2025-05-07"])");
        const TrendPoints points = trendPoints(&trend);
        // The result is sorted by day, and the later entry for 1 May wins, giving 3 and 5 instead
        // of 1 and 2. On 6 May 1e300 saturates and 2.7 is cut to 2.
        QCOMPARE(points, (TrendPoints{{QDate(2025, 5, 1), 3, 5}, {QDate(2025, 5, 4), 4, 8}, {QDate(2025, 5, 6), maxInt, 2}}));
        QVERIFY(trendPoints(nullptr).isEmpty());
    }

    void taps_data()
    {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("day");
        // 1 to 5 May over 400 units: one day is 100 units.
        const QList<int> week{1, 2, 3, 4, 5};
        QTest::newRow("on a day") << week << 200.0 << 3;
        // 2 May lies at 100 and 3 May at 200, so 151 is 51 units from the former and 49 from the
        // latter. At 150 the distances tie, and the earlier day wins.
        QTest::newRow("nearer the later") << week << 151.0 << 3;
        QTest::newRow("halfway keeps the earlier") << week << 150.0 << 2;
        QTest::newRow("left edge") << week << 0.0 << 1;
        QTest::newRow("beyond the left edge") << week << -50.0 << 1;
        QTest::newRow("right edge") << week << 400.0 << 5;
        QTest::newRow("beyond the right edge") << week << 900.0 << 5;
        // 1, 2 and 5 May: a gap between 2 and 5 (100 units a day again).
        QTest::newRow("in a gap, nearer the earlier") << QList<int>{1, 2, 5} << 190.0 << 2;
        QTest::newRow("in a gap, halfway") << QList<int>{1, 2, 5} << 250.0 << 2;
        // 2 May is at 100 and 5 May at 400: 260 is 160 units from the first and 140 from the
        // second. The missing days 3 and 4 cannot be picked.
        QTest::newRow("in a gap, nearer the later") << QList<int>{1, 2, 5} << 260.0 << 5;
        QTest::newRow("a single day") << QList<int>{4} << 17.0 << 4;
    }
    void taps()
    {
        QFETCH(QList<int>, days);
        QFETCH(double, x);
        QFETCH(int, day);
        TrendPoints points;
        for (int d : days)
            points.append(TrendPoint{QDate(2025, 5, d), 1, 1});
        // Both multi-day lists run from 1 to 5 May, so the width comes to 400 * 4 / 4 = 400 and x
        // passes through unscaled. A single day has a span of 0, which would make the width 0,
        // hence the fixed 400.
        const double width = days.size() == 1 ? 400.0 : 400.0 * double(days.last() - days.first()) / 4.0;
        const int index = nearestTrendIndex(points, x * width / 400.0, width);
        QCOMPARE(points[index].day, QDate(2025, 5, day));
        // Without points there is no index to return; callers have to check for -1 before
        // indexing.
        QCOMPARE(nearestTrendIndex({}, 10, 400), -1);
    }

    void gapsBreakTheLineAndAnIsolatedDayShowsOnlyWhenSelected()
    {
        // 3 May is missing. The three-day span over 300 units puts 1, 2 and 4 May at x = 0, 100
        // and 300.
        const TrendPoints points = mayPoints({1, 2, 4});
        const QSizeF size(300, 120);
        const TrendGeometry plain = trendGeometry(points, std::nullopt, size);
        // Scale top: the largest value of either series.
        QCOMPARE(plain.top, 8.0);
        QCOMPARE(plain.gridY, (QList<double>{0, 40, 80, 120}));
        QVERIFY(!plain.selectedX);
        QCOMPARE(plain.conversations.pieces.size(), 2);
        // y grows downwards from the top of the scale: 1 conversation is at 120 - 120 * 1 / 8 =
        // 105, and 2 are at 90.
        QCOMPARE(plain.conversations.pieces[0], (QPolygonF{QPointF(0, 105), QPointF(100, 90)}));
        // 4 May starts a piece of its own that strokes nothing, and without selection has no dot.
        QCOMPARE(plain.conversations.pieces[1], (QPolygonF{QPointF(300, 60)}));
        QVERIFY(plain.conversations.dots.isEmpty());
        QVERIFY(plain.replies.dots.isEmpty());

        const TrendGeometry selected = trendGeometry(points, QDate(2025, 5, 4), size);
        QCOMPARE(selected.selectedX, std::optional<double>(300));
        QCOMPARE(selected.conversations.dots, (QList<QPointF>{QPointF(300, 60)}));
        // 8 replies equal the scale top, so the dot sits at y = 0, while the 4 conversations of
        // the same day sit halfway at 60.
        QCOMPARE(selected.replies.dots, (QList<QPointF>{QPointF(300, 0)}));
    }

    void singleDayAndZeroes()
    {
        // One day has no span to spread over the width, so it is centred at 100 of 200. Unlike an
        // isolated day among others, it gets its dots without a selection, since nothing else
        // would be visible.
        const TrendGeometry one = trendGeometry(mayPoints({4}), std::nullopt, QSizeF(200, 120));
        QCOMPARE(one.conversations.dots, (QList<QPointF>{QPointF(100, 60)}));
        QCOMPARE(one.replies.dots, (QList<QPointF>{QPointF(100, 0)}));

        const TrendPoints zeroes{{QDate(2025, 5, 1), 0, 0}, {QDate(2025, 5, 2), 0, 0}};
        const TrendGeometry flat = trendGeometry(zeroes, std::nullopt, QSizeF(200, 120));
        // With all values zero the scale top is 1 rather than 0, which keeps the division by it
        // defined and lays the line on the bottom edge.
        QCOMPARE(flat.top, 1.0);
        QCOMPARE(flat.conversations.pieces[0], (QPolygonF{QPointF(0, 120), QPointF(200, 120)}));
    }

    void chartTexts()
    {
        TrendChart chart;
        // selectAt() takes an x in chart units, so the width has to be set before the tap further
        // down.
        chart.setSize(QSizeF(300, 120));
        chart.setDays(14);
        // Before any points arrive the text is empty, not "0/14".
        QCOMPARE(chart.receivedText(), QString());
        chart.setTrend(mayPoints({1, 2, 4}));
        QCOMPARE(chart.firstLabel(), QStringLiteral("1/5"));
        QCOMPARE(chart.lastLabel(), QStringLiteral("4/5"));
        QCOMPARE(chart.receivedText(), QStringLiteral("Đã nhận dữ liệu 3/14 ngày."));
        QCOMPARE(chart.summary(),
                 QStringLiteral("Biểu đồ hội thoại và tin trả lời trong 14 ngày. 7 hội thoại, 14 tin trả lời."));
        QCOMPARE(chart.selectedText(), QString());
        // 2 May is at x = 100 and 4 May at 300, so 290 picks 4 May.
        chart.selectAt(290);
        QCOMPARE(chart.selectedText(), QStringLiteral("4/5 · 4 hội thoại mới · 8 tin trả lời"));
        // The selection is a day: new points without it hide the line, points with it show it again.
        chart.setTrend(mayPoints({1, 2}));
        QCOMPARE(chart.selectedText(), QString());
        chart.setTrend(mayPoints({2, 3, 4}));
        QCOMPARE(chart.selectedText(), QStringLiteral("4/5 · 4 hội thoại mới · 8 tin trả lời"));
        // Three points for a three-day period are complete, so the note on partial data
        // disappears.
        chart.setDays(3);
        QCOMPARE(chart.receivedText(), QString());
    }

    void breakdowns()
    {
        const json::value rows = body(R"([
            {"label":"a","value":0},{"label":"b","value":7.9},{"value":2},{"label":"recalled","value":"3"},
            {"label":"c","value":-4},{"label":"d","value":1},{"label":"e","value":1},{"label":"f","value":1},
            {"label":"g","value":1},{"label":"h","value":1},{"label":"i","value":1},{"label":"j","value":1e300}])");
        // The zero and the negative row go, which leaves ten; the first eight are kept in the
        // order of the answer, not sorted by size. That is why "h" is last and why 1e300 in "j"
        // does not shrink the other bars.
        const QList<BreakdownBar> bars = breakdownBars(&rows, conversationStateLabel);
        QCOMPARE(bars.size(), 8);
        QCOMPARE(bars[0].label, QStringLiteral("b"));
        QCOMPARE(bars[0].count, qint64(7));
        QCOMPARE(bars[0].fraction, 1.0);
        QCOMPARE(bars[1].label, QStringLiteral("Không xác định"));
        QCOMPARE(bars[2].label, QStringLiteral("Chờ phân phối lại"));
        QCOMPARE(bars[7].label, QStringLiteral("h"));
        const json::value small = body(R"([{"label":"x","value":0.5}])");
        // The fraction comes from the untruncated 0.5, measured against at least 1. A lone small
        // value thus does not fill the whole bar.
        QCOMPARE(breakdownBars(&small).first().fraction, 0.5);
        const json::value huge = body(R"([{"label":"x","value":1e300}])");
        QCOMPARE(breakdownBars(&huge).first().count, maxInt);
    }

    void funnel()
    {
        const json::object answer = body(R"({"funnel":{"working":3,"new":"abc","rejected":0,"arrived":1e300,"consulted":-2},
            "summary":{"with_phone":-1,"working":2.5},"followups":{"overdue":"4"}})").as_object();
        // The word and the negative count are left out, but a stage with zero stays. The order is
        // the funnel's own: "arrived" comes first here although "working" leads in the answer.
        const QList<FunnelStage> stages = funnelStages(answer);
        QCOMPARE(stages.size(), 3);
        QCOMPARE(stages[0].label, QStringLiteral("Đã đến"));
        QCOMPARE(stages[0].count, maxInt);
        QCOMPARE(stages[1].label, QStringLiteral("Đang đi làm"));
        QCOMPARE(stages[2].label, QStringLiteral("Từ chối"));
        QCOMPARE(stages[2].fraction, 0.0);
        // These figures come from "summary" and "followups", not from the stages: "working" is 2
        // here, cut from 2.5, and 3 in the funnel. The negative phone count is omitted.
        QCOMPARE(funnelFigures(answer), (QStringList{QStringLiteral("Đang đi làm: 2"), QStringLiteral("Chăm sóc quá hạn: 4")}));
        QVERIFY(funnelStages(json::object{}).isEmpty());
    }

    void grid_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("649") << 649.0 << 2;
        // The width is not rounded before the comparison: 649.9 still gives two columns, and the
        // third starts at exactly 650.
        QTest::newRow("649.9") << 649.9 << 2;
        QTest::newRow("650") << 650.0 << 3;
        QTest::newRow("999") << 999.0 << 3;
        QTest::newRow("1000") << 1000.0 << 4;
    }
    void grid()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(dashboardColumns(width), columns);
        QCOMPARE(dashboardTileHeight(1.0), 76.0);
        // The height grows more slowly than the argument: half as much again adds 19 to 76, where
        // plain scaling would give 114.
        QCOMPARE(dashboardTileHeight(1.5), 95.0);
    }
};

QTEST_MAIN(DashboardFiguresTest)
#include "dashboard_figures_test.moc"
