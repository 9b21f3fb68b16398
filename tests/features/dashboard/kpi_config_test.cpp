// The KPI readers over every kind of decoded value: they never throw and fall back to nothing.

#include "features/dashboard/kpi/kpi_config.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
namespace json = boost::json;

namespace {

// Feeds the KPI readers JSON of the right and the wrong kind and compares what comes back, under a
// core application alone. The table-driven tests carry each input as JSON text in a string column;
// this helper turns it into an optional value, and the test hands the reader a pointer to it, or
// null when it is absent. So an absent value and a JSON null stay two different inputs. The other
// tests parse their literals in place. No state passes from one test to the next.
std::optional<json::value> parsed(const QString &text)
{
    // The marker is not valid JSON, so it can't be mistaken for a value a row wants parsed.
    if (text == u"<absent>")
        return std::nullopt;
    // Malformed text throws here, so a mistyped row shows up as a failure of the table and not of
    // the reader.
    return json::parse(text.toStdString());
}

} // namespace

class KpiConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapsAndRowsCopyOnlyMaps()
    {
        // The map returned is a copy: writing 5 into it must leave the answer's own 1 in place.
        const json::value answer = json::parse(R"({"a":1,"nested":{"b":2}})");
        json::object copy = kpiMap(answer);
        copy["a"] = 5;
        QCOMPARE(answer.at("a").as_int64(), 1);
        for (const char *other : {"[1]", "\"text\"", "null", "3"})
            QVERIFY(kpiMap(json::parse(other)).empty());
        QVERIFY(kpiMap(nullptr).empty());

        // Of the four elements the number and the null are dropped and the order is kept, so the
        // second row kept is the fourth element, id 2.
        const json::value rows = json::parse(R"([{"id":1},2,null,{"id":2}])");
        const auto kept = kpiRows(&rows);
        QCOMPARE(kept.size(), size_t(2));
        QCOMPARE(kept[1].at("id").as_int64(), 2);
        // A lone map is not taken for a list of one row.
        const json::value map = json::parse(R"({"id":1})");
        QVERIFY(kpiRows(&map).empty());
    }

    void capabilitiesCountOnlyTrue()
    {
        // Only the JSON boolean true grants. The text "true" and the number 1 are refused, so a
        // loosely typed answer can't open a right.
        const json::value summary = json::parse(R"({"capabilities":{"manage":true,"resolve":"true","delegate":1}})");
        const auto caps = kpiCapabilities(&summary);
        QVERIFY(kpiGranted(caps, "manage"));
        QVERIFY(!kpiGranted(caps, "resolve"));
        QVERIFY(!kpiGranted(caps, "delegate"));
        const json::value bad = json::parse(R"({"capabilities":[true]})");
        QVERIFY(kpiCapabilities(&bad).empty());
        QVERIFY(kpiCapabilities(nullptr).empty());
    }

    void ids_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("id"); // 0: no id
        QTest::newRow("number") << "12" << qint64(12);
        QTest::newRow("text") << "\"12\"" << qint64(12);
        QTest::newRow("leading zeros") << "\"007\"" << qint64(7);
        QTest::newRow("blanks") << "\" 7 \"" << qint64(7);
        // Text with a 0x prefix is read in base 16: 1 × 16 + 15 = 31.
        QTest::newRow("hex") << "\"0x1f\"" << qint64(31);
        // The parser makes a double of 7.0, and a double is no id even when it is whole.
        QTest::newRow("real") << "7.0" << qint64(0);
        QTest::newRow("real text") << "\"7.0\"" << qint64(0);
        QTest::newRow("zero") << "\"0\"" << qint64(0);
        QTest::newRow("negative") << "\"-3\"" << qint64(0);
        QTest::newRow("fraction") << "\"1.5\"" << qint64(0);
        QTest::newRow("word") << "\"abc\"" << qint64(0);
        QTest::newRow("empty") << "\"\"" << qint64(0);
        QTest::newRow("huge") << "1e300" << qint64(0);
        // This is 2^64 − 1, which the parser keeps as an unsigned integer; it doesn't fit a qint64
        // and must not wrap to −1.
        QTest::newRow("beyond 64 bits") << "18446744073709551615" << qint64(0);
        QTest::newRow("absent") << "<absent>" << qint64(0);
    }
    void ids()
    {
        QFETCH(QString, value);
        QFETCH(qint64, id);
        const auto v = parsed(value);
        QCOMPARE(kpiId(v ? &*v : nullptr).value_or(0), id);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("trimmed") << "\"  Chi nhánh Huế \"" << "Chi nhánh Huế";
        QTest::newRow("blanks only") << "\"   \"" << "Dự phòng";
        QTest::newRow("number") << "5" << "Dự phòng";
        QTest::newRow("absent") << "<absent>" << "Dự phòng";
    }
    void labels()
    {
        QFETCH(QString, value);
        QFETCH(QString, label);
        const auto v = parsed(value);
        QCOMPARE(kpiLabel(v ? &*v : nullptr, QStringLiteral("Dự phòng")), label);
    }

    void optionsKeepFirstPlaceAndLaterName()
    {
        // Traced: 3 takes the first place as "Ba"; "1" has a blank name and becomes "#1"; 0 is no
        // id; the second 3 only renames the first entry; the map without an id and the bare 7 are
        // skipped.
        const json::value rows = json::parse(
            R"([{"id":3,"name":"Ba"},{"id":"1","name":"  "},{"id":0,"name":"Không"},{"id":3,"name":"Ba mới"},{"name":"x"},7])");
        const KpiOptions options = kpiOptions(&rows);
        QCOMPARE(options, (KpiOptions{{3, QStringLiteral("Ba mới")}, {1, QStringLiteral("#1")}}));
    }

    void money_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("million and a half") << "1500000" << "1.500.000 ₫";
        QTest::newRow("small") << "950" << "950 ₫";
        QTest::newRow("text") << "\"25000\"" << "25.000 ₫";
        // The fraction is cut, not rounded: rounding would give 2.000.
        QTest::newRow("real truncated") << "1999.9" << "1.999 ₫";
        QTest::newRow("negative") << "-1234" << "-1.234 ₫";
        // Converting a double this large to an integer is undefined in C++, so the reader has to
        // clamp before it converts.
        QTest::newRow("huge saturates") << "1e300" << "9.223.372.036.854.775.807 ₫";
        // The lowest qint64 has no positive counterpart, so the sign can't be handled by negating
        // the number.
        QTest::newRow("minimum") << "-1e300" << "-9.223.372.036.854.775.808 ₫";
        QTest::newRow("word") << "\"abc\"" << "0 ₫";
        QTest::newRow("absent") << "<absent>" << "0 ₫";
    }
    void money()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        const auto v = parsed(value);
        QCOMPARE(kpiVnd(v ? &*v : nullptr), text);
    }

    void datePicker_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QDate>("initial");
        // 2025-06-30 18:00 UTC is 1 July in Vietnam.
        const QDate today(2025, 7, 1);
        QTest::newRow("a day") << "2025-02-03" << QDate(2025, 2, 3);
        QTest::newRow("month start") << "2025-03-01" << QDate(2025, 3, 1);
        QTest::newRow("first day") << "1900-01-01" << QDate(1900, 1, 1);
        // A day outside the range falls back to today; it is not moved to the nearest end.
        QTest::newRow("before the first") << "1899-12-31" << today;
        QTest::newRow("last day") << "2035-12-31" << QDate(2035, 12, 31);
        QTest::newRow("after the last") << "2036-01-01" << today;
        QTest::newRow("not a date") << "tháng ba" << today;
        QTest::newRow("none") << "" << today;
    }
    void datePicker()
    {
        QFETCH(QString, given);
        QFETCH(QDate, initial);
        // 18:00 UTC plus seven hours is 01:00 on the next day, so a choice made from the UTC date
        // would start on 30 June.
        const KpiDateChoice choice = kpiDateChoice(given, QDateTime(QDate(2025, 6, 30), QTime(18, 0), Qt::UTC));
        QCOMPARE(choice.first, QDate(1900, 1, 1));
        QCOMPARE(choice.last, QDate(2035, 12, 31));
        QCOMPARE(choice.initial, initial);
    }

    void optionField()
    {
        const KpiOptions options{{4, QStringLiteral("Kế toán")}, {9, QStringLiteral("Tuyển dụng")}};
        QCOMPARE(kpiOptionChoice(QStringLiteral("Phòng ban"), options, 9, true).selected, std::optional<qint64>(9));
        // Not required and unknown: "Tất cả".
        QCOMPARE(kpiOptionChoice(QStringLiteral("Phòng ban"), options, 5, false).selected, std::optional<qint64>(0));
        // A required field has no "all" entry to fall back on, so an unknown id leaves it
        // unselected and the error below can ask for a choice.
        const auto required = kpiOptionChoice(QStringLiteral("Chi nhánh"), options, 5, true);
        QVERIFY(!required.selected);
        QCOMPARE(kpiOptionError(QStringLiteral("Chi nhánh"), required.selected, true), QStringLiteral("Chọn Chi nhánh."));
        QVERIFY(!kpiOptionError(QStringLiteral("Chi nhánh"), 4, true));
        QVERIFY(!kpiOptionError(QStringLiteral("Chi nhánh"), std::nullopt, false));

        // A new label, value or id order starts the field afresh.
        const size_t identity = kpiOptionChoice(QStringLiteral("Phòng ban"), options, 9, true).identity;
        // The same two pairs in the other order: the identity must depend on order, not just on
        // the set of ids.
        const KpiOptions reordered{options[1], options[0]};
        QVERIFY(kpiOptionChoice(QStringLiteral("Phòng ban"), reordered, 9, true).identity != identity);
        QVERIFY(kpiOptionChoice(QStringLiteral("Phòng ban"), options, 4, true).identity != identity);
        QVERIFY(kpiOptionChoice(QStringLiteral("Nhân viên"), options, 9, true).identity != identity);
        QCOMPARE(kpiOptionChoice(QStringLiteral("Phòng ban"), options, 9, true).identity, identity);
    }
};

QTEST_GUILESS_MAIN(KpiConfigTest)
#include "kpi_config_test.moc"
