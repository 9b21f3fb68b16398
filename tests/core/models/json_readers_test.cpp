/*
 * Checks how loosely typed JSON values are read as integers, truth values, real numbers and lists
 * of objects. Most tests are tables: a slot ending in _data lists JSON texts with the results they
 * must give, and Qt Test runs the slot of the same name once per row. The other tests pass the
 * result of if_contains, so an absent member reaches the readers as a null pointer. Unreadable
 * input has to end in a fallback, false, an empty optional or an empty list.
 */
#include "core/models/json_readers.h"

#include <QTest>
#include <boost/json/parse.hpp>

#include <limits>

namespace json = boost::json;
using vudar::apiBool;
using vudar::apiInt;
using vudar::apiNum;
using vudar::jsonItems;


class JsonReadersTest : public QObject {
    Q_OBJECT
private slots:
    void apiIntReadsNumbersAndIntegerText_data()
    {
        QTest::addColumn<QString>("jsonText");
        QTest::addColumn<qint64>("expected");
        // Must equal the literal passed to apiInt in the test below, and no readable row may
        // expect it, or a refused value would look like one that was read.
        constexpr qint64 fallback = -99;
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();

        QTest::newRow("text with blanks") << R"(" 12 ")" << qint64(12);
        QTest::newRow("real truncated") << "12.9" << qint64(12);
        QTest::newRow("negative real towards zero") << "-3.7" << qint64(-3);
        QTest::newRow("signed text") << R"("+5")" << qint64(5);
        QTest::newRow("hex text") << R"("0x1F")" << qint64(31);
        QTest::newRow("negative hex text") << R"("-0x10")" << qint64(-16);
        // The magnitude 9223372036854775808 does not fit a positive qint64, so parsing the digits
        // first and negating afterwards would overflow on this row.
        QTest::newRow("smallest integer text") << R"("-9223372036854775808")" << min;
        // One above the largest qint64. Text out of range gives the fallback, while JSON numbers
        // out of range, in the last two rows, are clamped.
        QTest::newRow("text beyond 64 bits") << R"("9223372036854775808")" << fallback;
        QTest::newRow("real text") << R"("12.0")" << fallback;
        QTest::newRow("word") << R"("twelve")" << fallback;
        QTest::newRow("empty text") << R"("")" << fallback;
        QTest::newRow("bare hex prefix") << R"("0x")" << fallback;
        QTest::newRow("truth value") << "true" << fallback;
        QTest::newRow("null") << "null" << fallback;
        QTest::newRow("list") << "[1]" << fallback;
        QTest::newRow("huge real saturates") << "1e300" << max;
        // This is 2^64 - 1, which Boost.JSON keeps as an unsigned integer; a plain cast to qint64
        // would give -1 instead of the maximum.
        QTest::newRow("unsigned beyond signed range") << "18446744073709551615" << max;
    }
    void apiIntReadsNumbersAndIntegerText()
    {
        QFETCH(QString, jsonText);
        QFETCH(qint64, expected);
        const json::value value = json::parse(jsonText.toStdString());
        QCOMPARE(qint64(apiInt(value, -99)), expected);
    }

    void apiIntOfAbsentMemberIsTheFallback()
    {
        const json::object map{{"a", 1}};
        // if_contains returns nullptr for "b", so this exercises the pointer form of apiInt. The
        // last check leaves out the fallback, which is then 0.
        QCOMPARE(apiInt(map.if_contains("b"), 3600), 3600);
        QCOMPARE(apiInt(map.if_contains("a"), 3600), 1);
        QCOMPARE(apiInt(json::value("x")), 0);
    }

    void apiBoolAcceptsOnlyExactTruthForms_data()
    {
        QTest::addColumn<QString>("jsonText");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("integer one") << "1" << true;
        // Boost.JSON parses 1 as an integer and 1.0 as a double, and just the integer counts as
        // true.
        QTest::newRow("real one") << "1.0" << false;
        QTest::newRow("two") << "2" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("yes in capitals with blanks") << R"("  YeS ")" << true;
        QTest::newRow("true text") << R"("True")" << true;
        QTest::newRow("one text") << R"(" 1")" << true;
        QTest::newRow("other word") << R"("on")" << false;
        QTest::newRow("no") << R"("no")" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("list") << "[true]" << false;
    }
    void apiBoolAcceptsOnlyExactTruthForms()
    {
        QFETCH(QString, jsonText);
        QFETCH(bool, expected);
        QCOMPARE(apiBool(json::parse(jsonText.toStdString())), expected);
    }

    void apiNumReadsFiniteNumbers_data()
    {
        QTest::addColumn<QString>("jsonText");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << "42" << true << 42.0;
        QTest::newRow("real") << "-2.5" << true << -2.5;
        QTest::newRow("exponent text") << R"("1e3")" << true << 1000.0;
        QTest::newRow("decimal text with blanks") << R"(" 0.25 ")" << true << 0.25;
        QTest::newRow("hex text") << R"("0x10")" << true << 16.0;
        QTest::newRow("signed exponent text") << R"("-1.5E-2")" << true << -0.015;
        // Text naming NaN or infinity gives no number, and neither does 1e400 below, which exceeds
        // the largest double of about 1.8e308.
        QTest::newRow("NaN text") << R"("NaN")" << false << 0.0;
        QTest::newRow("Infinity text") << R"("Infinity")" << false << 0.0;
        QTest::newRow("overflowing text") << R"("1e400")" << false << 0.0;
        QTest::newRow("comma decimal") << R"("1,5")" << false << 0.0;
        QTest::newRow("empty text") << R"("")" << false << 0.0;
        QTest::newRow("word") << R"("abc")" << false << 0.0;
        QTest::newRow("truth value") << "true" << false << 0.0;
        QTest::newRow("null") << "null" << false << 0.0;
    }
    void apiNumReadsFiniteNumbers()
    {
        QFETCH(QString, jsonText);
        QFETCH(bool, present);
        QFETCH(double, expected);
        const auto number = apiNum(json::parse(jsonText.toStdString()));
        QCOMPARE(number.has_value(), present);
        // The 0.0 in rows without a number is a filler: dereferencing an empty optional is
        // undefined, so the value is compared just when one is present.
        if (present)
            QCOMPARE(*number, expected);
    }

    void apiNumOfAbsentMemberIsAbsent()
    {
        const json::object map{{"a", 1}};
        QVERIFY(!apiNum(map.if_contains("b")));
        QVERIFY(!apiBool(map.if_contains("b")));
        QVERIFY(jsonItems(map.if_contains("b")).empty());
    }

    void jsonItemsKeepsObjectsOfTheFirstPresentList_data()
    {
        QTest::addColumn<QString>("jsonText");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("plain list, non-objects dropped") << R"([{"id":1},2,"x",null,[],{"id":2}])" << QList<qint64>{1, 2};
        QTest::newRow("data list") << R"({"data":[{"id":3}],"items":[{"id":4}]})" << QList<qint64>{3};
        // A null "data" counts as absent and the search moves on to "items". A "data" of another
        // wrong kind, as in the object row below, ends the search with an empty list.
        QTest::newRow("null data falls through") << R"({"data":null,"items":[{"id":4}]})" << QList<qint64>{4};
        QTest::newRow("results list") << R"({"results":[{"id":5}]})" << QList<qint64>{5};
        QTest::newRow("data object hides items") << R"({"data":{"id":6},"items":[{"id":7}]})" << QList<qint64>{};
        QTest::newRow("object without lists") << R"({"id":8})" << QList<qint64>{};
        QTest::newRow("text") << R"("[{}]")" << QList<qint64>{};
        QTest::newRow("null") << "null" << QList<qint64>{};
    }
    void jsonItemsKeepsObjectsOfTheFirstPresentList()
    {
        QFETCH(QString, jsonText);
        QFETCH(QList<qint64>, ids);
        QList<qint64> got;
        // The -1 marks an item without a readable id, so such an item would show up in the
        // comparison instead of vanishing.
        for (const auto &item : jsonItems(json::parse(jsonText.toStdString())))
            got.append(apiInt(item.if_contains("id"), -1));
        QCOMPARE(got, ids);
    }
};

// Runs the slots under a QCoreApplication, without a display. The .moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(JsonReadersTest)
#include "json_readers_test.moc"
