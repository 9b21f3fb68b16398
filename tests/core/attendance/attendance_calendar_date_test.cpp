/*
 * Checks how attendance dates are read from JSON, shown as labels, written to the wire and chosen
 * for "today". Reading and labelling are table tests on strict yyyy-MM-dd text. The last two tests
 * are about zones: a wire date takes the calendar day of the value as it stands, while today is
 * the day in Vietnam whatever zone the process runs in.
 */
#include "core/attendance/attendance_calendar_date.h"

#include <QtTest>
#include <boost/json/parse.hpp>

#include <ctime>

using namespace vudar;
namespace json = boost::json;

class AttendanceCalendarDateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void daysOff_data();
    void daysOff();
    void labels_data();
    void labels();
    void wireDateIgnoresTheZone();
    void todayIsVietnamese_data();
    void todayIsVietnamese();
};

void AttendanceCalendarDateTest::daysOff_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<bool>("valid");
    // The result is sorted and holds each day once, whatever the order and repeats of the input.
    QTest::newRow("sorted, once each") << R"(["2025-05-02","2025-01-01","2025-05-02"])"
                                       << QStringList{"2025-01-01", "2025-05-02"} << true;
    QTest::newRow("empty") << "[]" << QStringList() << true;
    QTest::newRow("four digits as written") << R"(["0999-12-31"])" << QStringList{"0999-12-31"} << true;
    QTest::newRow("a map") << "{}" << QStringList() << false;
    QTest::newRow("a text") << R"("2025-01-01")" << QStringList() << false;
    // One bad entry refuses the whole list, even though the first date here is valid.
    QTest::newRow("one-digit month") << R"(["2025-01-01","2025-2-03"])" << QStringList() << false;
    QTest::newRow("one-digit day") << R"(["2025-02-3"])" << QStringList() << false;
    QTest::newRow("30 February") << R"(["2025-02-30"])" << QStringList() << false;
    QTest::newRow("month 13") << R"(["2025-13-01"])" << QStringList() << false;
    QTest::newRow("year 0") << R"(["0000-01-01"])" << QStringList() << false;
    QTest::newRow("leading space") << R"([" 2025-02-03"])" << QStringList() << false;
    QTest::newRow("with a time") << R"(["2025-02-03T00:00"])" << QStringList() << false;
    QTest::newRow("a number") << R"([20250203])" << QStringList() << false;
    QTest::newRow("signed") << R"(["+2025-02-03"])" << QStringList() << false;
}

void AttendanceCalendarDateTest::daysOff()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    const json::value parsed = json::parse(value.toStdString());
    const std::optional<QStringList> days = readAttendanceDaysOff(&parsed);
    QCOMPARE(days.has_value(), valid);
    if (valid)
        QTEST(*days, "days");
    // A null pointer, as for a member that is absent, gives no list. This differs from an empty
    // array, which is a valid list of no days.
    QCOMPARE(readAttendanceDaysOff(nullptr), std::nullopt);
}

void AttendanceCalendarDateTest::labels_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QString>("label");
    QTest::newRow("leap day") << "2024-02-29" << "29/02/2024";
    QTest::newRow("padded") << "2025-03-07" << "07/03/2025";
    // Not a wire date: no label rather than a failure that would end the view.
    QTest::newRow("no leap day") << "2025-02-29" << QString();
    QTest::newRow("short") << "2025-3-7" << QString();
    QTest::newRow("empty") << "" << QString();
}

void AttendanceCalendarDateTest::labels()
{
    QFETCH(QString, wire);
    QFETCH(QString, label);
    // value_or() makes a missing label equal to an empty one, so the rows without a label do not
    // tell the two apart.
    QCOMPARE(attendanceCalendarDateLabel(wire).value_or(QString()), label);
}

void AttendanceCalendarDateTest::wireDateIgnoresTheZone()
{
    const QDate day(2025, 3, 7);
    QCOMPARE(attendanceCalendarDate(QDateTime(day, QTime(23, 59), Qt::LocalTime)), QStringLiteral("2025-03-07"));
    // 23:59 UTC on 7 March is already 06:59 on 8 March in Vietnam, yet the 7th is written: no
    // conversion takes place.
    QCOMPARE(attendanceCalendarDate(QDateTime(day, QTime(23, 59), Qt::UTC)), QStringLiteral("2025-03-07"));
}

void AttendanceCalendarDateTest::todayIsVietnamese_data()
{
    QTest::addColumn<QByteArray>("zone");
    // The sign in Etc/GMT names is reversed, so Etc/GMT+8 lies eight hours behind UTC.
    QTest::newRow("UTC-8") << QByteArray("Etc/GMT+8");
    QTest::newRow("UTC+14") << QByteArray("Etc/GMT-14");
}

void AttendanceCalendarDateTest::todayIsVietnamese()
{
    QFETCH(QByteArray, zone);
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    // Makes the C library read the changed TZ before local times are computed.
    tzset();
    // 17:00 UTC is midnight in Vietnam; the machine's own zone has no say.
    const QDateTime lastMinute(QDate(2025, 3, 6), QTime(16, 59, 59), Qt::UTC);
    const QDateTime midnight(QDate(2025, 3, 6), QTime(17, 0), Qt::UTC);
    // In the UTC+14 row the local clock already shows 06:59:59 on the 7th, but Vietnam is still on
    // the 6th.
    QCOMPARE(attendanceToday(lastMinute), QDate(2025, 3, 6));
    // In the UTC-8 row it is 09:00 on the 6th locally, while Vietnam has just begun the 7th.
    QCOMPARE(attendanceToday(midnight), QDate(2025, 3, 7));
    // The same instants in local form must give the same days, so the result rests on the instant
    // and not on the time spec.
    QCOMPARE(attendanceToday(midnight.toLocalTime()), QDate(2025, 3, 7));
    QCOMPARE(attendanceToday(lastMinute.toLocalTime()), QDate(2025, 3, 6));
    qputenv("TZ", before);
    tzset();
}

QTEST_GUILESS_MAIN(AttendanceCalendarDateTest)
#include "attendance_calendar_date_test.moc"
