/*
 * Checks the parsing of API times into UTC instants and their display as Vietnamese wall clock,
 * calendar days and relative labels, at UTC+7. Most tests are tables in which one row isolates one
 * rule or boundary, and the inputs are built as UTC. The process runs in a zone far from Vietnam,
 * set once before the tests, so a result that leans on the machine's local time comes out wrong.
 * The last test changes that zone midway and puts it back, since it is shared by the whole
 * process.
 */
#include "core/utils/vietnam_time.h"

#include <QtTest>
#include <boost/json/parse.hpp>

#include <ctime>

using namespace vudar;

namespace {

// A text without a zone is read as local time, so the flag is changed afterwards. setTimeSpec()
// keeps the fields and does not convert: "2024-01-01T17:00:00" stays 17:00, now in UTC.
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}

void useZone(const char *zone)
{
    qputenv("TZ", zone);
    // Makes the C library read the changed variable. Both steps act on the whole process, so the
    // zone holds for later tests too.
    tzset();
}

} // namespace

class VietnamTimeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Far from UTC+7 and with daylight saving, so that any use of local time shows.
        useZone("America/New_York");
    }

    void parseApiTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // UTC, or empty for nothing
        QTest::newRow("blank separator, no zone is UTC") << "2024-03-05 10:20:30" << "2024-03-05T10:20:30.000Z";
        QTest::newRow("+07:00") << "2024-03-05 17:20:30+07:00" << "2024-03-05T10:20:30.000Z";
        QTest::newRow("+0700") << "2024-03-05 17:20:30+0700" << "2024-03-05T10:20:30.000Z";
        QTest::newRow("lower-case z") << "2024-03-05T10:20:30z" << "2024-03-05T10:20:30.000Z";
        // A negative offset is added to reach UTC: 00:30 plus 5:30 is 06:00.
        QTest::newRow("negative half-hour offset") << "2024-03-05T00:30:00-05:30" << "2024-03-05T06:00:00.000Z";
        QTest::newRow("offset crosses the year") << "2024-12-31T23:30:00-01:00" << "2025-01-01T00:30:00.000Z";
        QTest::newRow("no seconds") << "2024-03-05T10:20" << "2024-03-05T10:20:00.000Z";
        // Extra digits are cut off, not rounded: .123987 gives .123, where rounding would give
        // .124.
        QTest::newRow("microseconds keep milliseconds") << "2024-03-05T10:20:30.123987Z" << "2024-03-05T10:20:30.123Z";
        QTest::newRow("short fraction") << "2024-03-05T10:20:30.5" << "2024-03-05T10:20:30.500Z";
        QTest::newRow("surrounding blanks") << "  2024-03-05T10:20:30Z \n" << "2024-03-05T10:20:30.000Z";
        QTest::newRow("blank before zone") << "2024-03-05 17:20:30 +07:00" << "2024-03-05T10:20:30.000Z";
        QTest::newRow("bare date") << "2024-03-05" << "";
        // An offset needs its minutes; hours alone make the whole text invalid instead of being
        // ignored.
        QTest::newRow("two-digit offset") << "2024-03-05T10:20:30+07" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("no such day") << "2024-02-30T10:00:00Z" << "";
        QTest::newRow("hour 25") << "2024-03-05T25:00:00Z" << "";
        QTest::newRow("trailing words") << "2024-03-05T10:20:30Z later" << "";
        QTest::newRow("Vietnamese date form") << "05/03/2024 10:20" << "";
        QTest::newRow("epoch seconds") << "1709634030" << "";
        QTest::newRow("comma fraction, lower-case t") << "2024-03-05t10:20:30,5Z" << "2024-03-05T10:20:30.500Z";
        QTest::newRow("fraction without digits") << "2024-03-05T10:20:30.Z" << "";
        QTest::newRow("colon without seconds") << "2024-03-05T10:20:Z" << "";
        // The first blank is taken for the separator. Here the T is already present, so the blank
        // before the zone is used up as a second one and the text fails, while "blank before zone"
        // above has an earlier blank to take that role.
        QTest::newRow("only the first blank is the T") << "2024-03-05T10:20:30 +07:00" << "";
        QTest::newRow("offset hour 24") << "2024-03-05T10:20:30+24:00" << "";
        QTest::newRow("offset minute 60") << "2024-03-05T10:20:30+07:60" << "";
        QTest::newRow("year 0") << "0000-01-01T00:00:00Z" << "";
        // U+0665 is the Arabic-Indic five. QChar::isDigit() accepts it, so a parser has to ask for
        // 0 to 9 explicitly.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("2024-03-0\u0665T10:20:30Z") << "";
    }

    void parseApiTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QDateTime> parsed = vudar::parseApiTime(text);
        // An empty expectation means that nothing may be parsed; the message then shows what came
        // out instead.
        if (expected.isEmpty()) {
            QVERIFY2(!parsed, qPrintable(parsed ? parsed->toString(Qt::ISODateWithMs) : QString()));
            return;
        }
        QVERIFY(parsed);
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
        QCOMPARE(parsed->toString(Qt::ISODateWithMs), expected);
    }

    void endsWithTimeZone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("zoned");
        QTest::newRow("Z") << "2025-01-01T10:00:00Z" << true;
        QTest::newRow("z") << "2025-01-01T10:00:00z" << true;
        QTest::newRow("+07:00") << "2025-01-01T10:00:00+07:00" << true;
        QTest::newRow("-0530") << "2025-01-01T10:00:00-0530" << true;
        QTest::newRow("no zone") << "2025-01-01T10:00:00" << false;
        QTest::newRow("hours only") << "2025-01-01T10:00:00+07" << false;
        QTest::newRow("short minutes") << "2025-01-01T10:00:00+07:0" << false;
        // Blanks are not trimmed here, whereas parseApiTime() accepts them around its text.
        QTest::newRow("trailing blank") << "2025-01-01T10:00:00+07:00 " << false;
        // Shorter than any offset, so the check must not look for digits beyond the text.
        QTest::newRow("sign alone") << "+" << false;
        QTest::newRow("empty") << "" << false;
    }

    void endsWithTimeZone()
    {
        QFETCH(QString, text);
        QFETCH(bool, zoned);
        QCOMPARE(vudar::endsWithTimeZone(text), zoned);
    }

    void parseApiTimeOfJson()
    {
        const boost::json::value map = boost::json::parse(R"({"text":"2024-03-05 10:20:30","null":null,"number":1709634030})");
        const boost::json::object &object = map.as_object();
        QCOMPARE(vudar::parseApiTime(object.at("text")), std::optional(utc("2024-03-05T10:20:30.000")));
        QCOMPARE(vudar::parseApiTime(object.at("null")), std::nullopt);
        // A number is not taken as epoch seconds, just as the same digits are refused as text
        // above.
        QCOMPARE(vudar::parseApiTime(object.at("number")), std::nullopt);
        // if_contains() gives a null pointer for a missing key, which has to count as no time.
        QCOMPARE(vudar::parseApiTime(object.if_contains("absent")), std::nullopt);
    }

    void calendarDay_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QDate>("day");
        // 17:00 UTC plus seven hours is 24:00, already 2 January in Vietnam. One millisecond
        // earlier, in the next row, it is 23:59:59.999 on the 1st.
        QTest::newRow("17:00 UTC is the next day") << utc("2024-01-01T17:00:00") << QDate(2024, 1, 2);
        QTest::newRow("16:59 UTC is the same day") << utc("2024-01-01T16:59:59.999") << QDate(2024, 1, 1);
        // 14:30 in Vietnam, and 03:30 in New York, half an hour after its clocks jumped from 2:00
        // to 3:00.
        QTest::newRow("New York's spring-forward night") << utc("2024-03-10T07:30:00") << QDate(2024, 3, 10);
    }

    void calendarDay()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QDate, day);
        const QDateTime result = VietnamTime::calendarDay(instant);
        // The day is given as midnight flagged UTC, a label for the date. It is not the instant at
        // which that day starts in Vietnam, which is 17:00 UTC the day before.
        QCOMPARE(result, QDateTime(day, QTime(0, 0), Qt::UTC));
        QCOMPARE(result.timeSpec(), Qt::UTC);
        // The same instant flagged as local time gives the same day.
        QCOMPARE(VietnamTime::calendarDay(instant.toLocalTime()), result);
    }

    void wallClockAndBack()
    {
        const QDateTime instant = utc("2024-06-30T20:15:30.250");
        const QDateTime wall = VietnamTime::wallClock(instant.toLocalTime());
        QCOMPARE(wall.timeSpec(), Qt::UTC);
        // 20:15:30.250 plus seven hours is 03:15:30.250 on 1 July. The fields are Vietnamese
        // although the flag says UTC, so such a value must go through fromWallClock() before it is
        // used as an instant.
        QCOMPARE(wall, QDateTime(QDate(2024, 7, 1), QTime(3, 15, 30, 250), Qt::UTC));
        QCOMPARE(VietnamTime::fromWallClock(wall), instant);
        // A picker hands over local-flagged fields: only the fields count, not the machine's zone.
        const QDateTime picked(QDate(2024, 7, 1), QTime(3, 15, 30, 250), Qt::LocalTime);
        QCOMPARE(VietnamTime::fromWallClock(picked), instant);
    }

    void format()
    {
        const QDateTime instant = utc("2024-01-01T17:05:00");
        QCOMPARE(VietnamTime::format(instant), QStringLiteral("00:05"));
        QCOMPARE(VietnamTime::format(instant, QStringLiteral("dd/MM/yyyy HH:mm")), QStringLiteral("02/01/2024 00:05"));
        QCOMPARE(VietnamTime::formatApi("2024-01-01 17:05:00"), QStringLiteral("02/01/2024 00:05"));
        QCOMPARE(VietnamTime::formatApi(boost::json::value(nullptr)), QStringLiteral("—"));
        // A bare date does not parse, so the fallback passed as second argument is returned, here
        // an empty text in place of the dash.
        QCOMPARE(VietnamTime::formatApi("2024-01-01", QString()), QString());
    }

    void labels_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("timeline");
        QTest::addColumn<QString>("day");

        // 12:00 in Vietnam on Wednesday 15 May 2024.
        const QDateTime noon = utc("2024-05-15T05:00:00");
        const auto back = [&](qint64 seconds) { return noon.addSecs(-seconds); };
        QTest::newRow("seconds ago") << noon << back(30) << "Vừa xong" << "Vừa xong" << "Hôm nay";
        QTest::newRow("a minute ago") << noon << back(60) << "1 phút trước" << "1 phút trước" << "Hôm nay";
        // Minutes are cut off: 3599 seconds are 59 minutes. At 3600, in the next row, the label
        // changes to the clock time.
        QTest::newRow("59:59 ago") << noon << back(3599) << "59 phút trước" << "59 phút trước" << "Hôm nay";
        QTest::newRow("one hour ago") << noon << back(3600) << "11:00" << "11:00" << "Hôm nay";
        // A time slightly ahead does not count as "just now"; it shows its clock time, 12:00:05 as
        // 12:00.
        QTest::newRow("seconds ahead") << noon << noon.addSecs(5) << "12:00" << "12:00" << "Hôm nay";
        QTest::newRow("Vietnamese midnight") << noon << utc("2024-05-14T17:00:00") << "00:00" << "00:00" << "Hôm nay";
        // Only 12 hours and a minute ago, yet on the previous Vietnamese day: the calendar day
        // decides, not the hours passed. The timeline keeps the clock time where the relative
        // label names the day.
        QTest::newRow("a minute before it") << noon << utc("2024-05-14T16:59:00") << "Hôm qua" << "23:59" << "Hôm qua";
        QTest::newRow("2 days back") << noon << back(2 * 86400) << "Thứ Hai" << "12:00" << "Thứ Hai";
        QTest::newRow("3 days back") << noon << back(3 * 86400) << "Chủ Nhật" << "12:00" << "Chủ Nhật";
        QTest::newRow("4 days back") << noon << back(4 * 86400) << "Thứ Bảy" << "12:00" << "Thứ Bảy";
        QTest::newRow("5 days back") << noon << back(5 * 86400) << "Thứ Sáu" << "12:00" << "Thứ Sáu";
        QTest::newRow("6 days back") << noon << back(6 * 86400) << "Thứ Năm" << "12:00" << "Thứ Năm";
        // The weekday is used up to and including seven days back, even though it is today's own
        // name; the date starts at eight.
        QTest::newRow("7 days back, today's weekday") << noon << back(7 * 86400) << "Thứ Tư" << "12:00" << "Thứ Tư";
        QTest::newRow("8 days back") << noon << back(8 * 86400) << "07/05/2024" << "12:00" << "07/05/2024";
        // Seen from Wednesday, Tuesday is "yesterday", so "now" moves on to Thursday to make it
        // two days back and get its name shown.
        QTest::newRow("Tuesday") << noon.addDays(1) << back(86400) << "Thứ Ba" << "12:00" << "Thứ Ba";
        // 23:59:58 in Vietnam; five seconds later is tomorrow there.
        const QDateTime lateNight = utc("2024-05-15T16:59:58");
        // Five seconds later it is 00:00:03 on the 16th. There is no word for tomorrow, so the
        // date is shown.
        QTest::newRow("ahead, into tomorrow") << lateNight << lateNight.addSecs(5) << "16/05/2024" << "00:00" << "16/05/2024";
        QTest::newRow("epoch is unset") << noon << QDateTime::fromMSecsSinceEpoch(0, Qt::UTC) << "—" << "—" << "Không rõ ngày";
        QTest::newRow("before the epoch") << noon << utc("1969-12-31T00:00:00") << "—" << "—" << "Không rõ ngày";
        QTest::newRow("invalid") << noon << QDateTime() << "—" << "—" << "Không rõ ngày";
        // With the rows above, this sets the limit: zero and below count as unset, and a single
        // millisecond more is a real time.
        QTest::newRow("just after the epoch") << noon << QDateTime::fromMSecsSinceEpoch(1, Qt::UTC) << "01/01/1970" << "07:00" << "01/01/1970";
    }

    void labels()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, instant);
        QFETCH(QString, relative);
        QFETCH(QString, timeline);
        QFETCH(QString, day);
        QCOMPARE(VietnamTime::relative(instant, now), relative);
        QCOMPARE(VietnamTime::timelineTime(instant, now), timeline);
        QCOMPARE(VietnamTime::dayLabel(instant, now), day);
    }

    void sameResultsInAnyZone()
    {
        const QDateTime now = utc("2024-11-03T06:30:00"); // New York leaves daylight saving that night
        const auto snapshot = [&] {
            QStringList out;
            // The steps in seconds reach the different labels: just now, minutes, clock time,
            // yesterday, a weekday and a date.
            for (const qint64 back : {0LL, 90LL, 5000LL, 20000LL, 86400LL, 3 * 86400LL, 10 * 86400LL}) {
                const QDateTime t = now.addSecs(-back);
                out << VietnamTime::relative(t, now) << VietnamTime::dayLabel(t, now)
                    << VietnamTime::format(t, QStringLiteral("dd/MM/yyyy HH:mm"))
                    << VietnamTime::calendarDay(t).toString(Qt::ISODate);
            }
            // This hour occurs twice in New York that night, so reading the text as local time
            // would be ambiguous there.
            out << vudar::parseApiTime("2024-11-03 01:30:00").value().toString(Qt::ISODate);
            return out;
        };
        const QStringList inNewYork = snapshot();
        useZone("Pacific/Kiritimati");
        const QStringList inKiritimati = snapshot();
        // The zone is restored before the comparisons, because a failing QCOMPARE leaves the
        // function at once.
        useZone("America/New_York");
        QCOMPARE(inKiritimati, inNewYork);
        // Equal lists could still be equally wrong, so one entry is compared with a fixed value as
        // well.
        QCOMPARE(inNewYork.last(), QStringLiteral("2024-11-03T01:30:00Z"));
    }
};

QTEST_GUILESS_MAIN(VietnamTimeTest)
#include "vietnam_time_test.moc"
