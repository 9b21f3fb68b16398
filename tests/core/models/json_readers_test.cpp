#include "core/models/json_readers.h"

#include <QTest>
#include <boost/json/parse.hpp>

#include <limits>

namespace json = boost::json;
using vudar::apiInt;


class JsonReadersTest : public QObject {
    Q_OBJECT
private slots:
    void apiIntReadsNumbersAndIntegerText_data()
    {
        QTest::addColumn<QString>("jsonText");
        QTest::addColumn<qint64>("expected");
        constexpr qint64 fallback = -99;
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();

        QTest::newRow("text with blanks") << R"(" 12 ")" << qint64(12);
        QTest::newRow("real truncated") << "12.9" << qint64(12);
        QTest::newRow("negative real towards zero") << "-3.7" << qint64(-3);
        QTest::newRow("signed text") << R"("+5")" << qint64(5);
        QTest::newRow("hex text") << R"("0x1F")" << qint64(31);
        QTest::newRow("negative hex text") << R"("-0x10")" << qint64(-16);
        QTest::newRow("smallest integer text") << R"("-9223372036854775808")" << min;
        QTest::newRow("text beyond 64 bits") << R"("9223372036854775808")" << fallback;
        QTest::newRow("real text") << R"("12.0")" << fallback;
        QTest::newRow("word") << R"("twelve")" << fallback;
        QTest::newRow("empty text") << R"("")" << fallback;
        QTest::newRow("bare hex prefix") << R"("0x")" << fallback;
        QTest::newRow("truth value") << "true" << fallback;
        QTest::newRow("null") << "null" << fallback;
        QTest::newRow("list") << "[1]" << fallback;
        QTest::newRow("huge real saturates") << "1e300" << max;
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
        QCOMPARE(apiInt(map.if_contains("b"), 3600), 3600);
        QCOMPARE(apiInt(map.if_contains("a"), 3600), 1);
        QCOMPARE(apiInt(json::value("x")), 0);
    }
};

QTEST_GUILESS_MAIN(JsonReadersTest)
#include "json_readers_test.moc"
