/*
 * Checks how the month's attendance JSON becomes records, and how these become the lines, marks
 * and correction choices a list shows. Payloads are parsed straight into views or records without
 * a backend, then read through the list models or the text functions. The common rule is leniency:
 * a field that can't be read falls back alone, and the rest of its record or list survives. The
 * last test covers updates, where a new copy of the list must touch only the row that changed.
 */
#include "features/attendance/own/attendance_list_models.h"
#include "features/attendance/own/attendance_month.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
namespace json = boost::json;

namespace {

// A day with no faults, changed by one key per row. The seconds in the check-in are there to be
// cut off: 08:01:22 shows as 08:01.
const char *goodDay = R"({"work_date":"2025-03-07","user_name":"An","first_checkin":"08:01:22","last_checkout":"17:30",
    "work_hours":8,"status_label":"Đủ công","checkin_gps_verified":true})";

// The value is JSON source, so text needs its own quotes. An empty value removes the key, which
// tests a missing field; it can't be parsed, so it has to be handled first.
json::object withField(const char *base, const char *key, const char *value)
{
    json::object map = json::parse(base).as_object();
    if (std::string_view(value).empty())
        map.erase(key);
    else
        map[key] = json::parse(value);
    return map;
}

} // namespace

class AttendanceMonthTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dailyFieldFallsBackAlone_data();
    void dailyFieldFallsBackAlone();
    void requestLines_data();
    void requestLines();
    void lenientLists();
    void summaryAndPages();
    void corrections_data();
    void corrections();
    void oneChangedRowIsOneChange();
};

// Each row touches one key, and the expected text shows that the neighbours keep their values.
void AttendanceMonthTest::dailyFieldFallsBackAlone_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gps");
    const QString good = QStringLiteral("Vào 08:01 · Ra 17:30\n8 giờ · Đủ công");
    QTest::newRow("as sent") << "user_name" << R"("An")" << "07/03/2025" << good << true;
    // The date must be written with its zeros, and a wrong one shows as a dash in the title
    // without dropping the day.
    QTest::newRow("date not strict") << "work_date" << R"("2025-3-07")" << "—" << good << true;
    QTest::newRow("date a number") << "work_date" << "20250307" << "—" << good << true;
    // A clock needs two digits for the hour, so 8:01 isn't read as 08:01.
    QTest::newRow("check-in not a clock") << "first_checkin" << R"("8:01")" << "07/03/2025"
                                          << "Vào — · Ra 17:30\n8 giờ · Đủ công" << true;
    QTest::newRow("check-out missing") << "last_checkout" << "" << "07/03/2025" << "Vào 08:01 · Ra —\n8 giờ · Đủ công"
                                       << true;
    // Numbers sent as text are accepted. A fraction is shown with two decimals, 7.50, while a
    // whole number such as 8 has none.
    QTest::newRow("hours as text") << "work_hours" << R"("7.5")" << "07/03/2025"
                                   << "Vào 08:01 · Ra 17:30\n7.50 giờ · Đủ công" << true;
    // A value far beyond 64 bits stops at the largest integer, and the next row stops at the
    // smallest. Converting such a double to an integer without a limit is undefined in C++.
    QTest::newRow("hours past the range") << "work_hours" << "1e300" << "07/03/2025"
                                          << "Vào 08:01 · Ra 17:30\n9223372036854775807 giờ · Đủ công" << true;
    QTest::newRow("hours below the range") << "work_hours" << "-1e300" << "07/03/2025"
                                           << "Vào 08:01 · Ra 17:30\n-9223372036854775808 giờ · Đủ công" << true;
    // Hours that can't be read count as 0, unlike clocks and dates, which show a dash.
    QTest::newRow("hours unreadable") << "work_hours" << R"("nhiều")" << "07/03/2025"
                                      << "Vào 08:01 · Ra 17:30\n0 giờ · Đủ công" << true;
    // The separator stays even when no label follows it, hence the space at the end.
    QTest::newRow("status missing") << "status_label" << "" << "07/03/2025" << "Vào 08:01 · Ra 17:30\n8 giờ · " << true;
    // The good day lacks this key, so it is added here. An adjusted check-in loses its GPS mark
    // although the verified flag is still true, and a line tells that it was adjusted.
    QTest::newRow("verified but adjusted") << "checkin_adjusted" << "true" << "07/03/2025"
                                           << good + QStringLiteral("\nGiờ vào đã điều chỉnh") << false;
    // Only a real boolean earns the mark; the text "true" doesn't, though numbers sent as text are
    // accepted.
    QTest::newRow("verified as text") << "checkin_gps_verified" << R"("true")" << "07/03/2025" << good << false;
}

void AttendanceMonthTest::dailyFieldFallsBackAlone()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const json::object day = withField(goodDay, key.toUtf8().constData(), value.toUtf8().constData());
    // The number and the string beside the day aren't objects and must be skipped, which leaves
    // one record.
    json::object data{{"daily", json::array{day, 5, "x"}}};
    const AttendanceMonthView view = AttendanceMonthView::fromJson(data);
    QCOMPARE(view.daily.size(), std::size_t(1));
    AttendanceDailyModel model;
    // Attached before the rows go in, so the tester also sees the model's signals while it is
    // being filled.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(view.daily, {});
    const QModelIndex row = model.index(0);
    QTEST(row.data(AttendanceDailyModel::TitleRole).toString(), "title");
    QTEST(row.data(AttendanceDailyModel::TextRole).toString(), "text");
    QTEST(row.data(AttendanceDailyModel::GpsVerifiedRole).toBool(), "gps");
}

void AttendanceMonthTest::requestLines_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // A full date and time and a bare clock both come out as hours and minutes. The approver's
    // name is sent but not shown while the request is pending.
    QTest::newRow("interval") << R"({"request_type":"overtime","work_date":"2025-03-07","start_time":"2025-03-07T08:00:00",
                                    "end_time":"17:30","status":"pending","approver_name":"Chị Lan"})"
                              << "Tăng ca" << "07/03/2025\nGiờ đề nghị 08:00 – 17:30\nChờ duyệt";
    // A start without an end gives no line of proposed time. Once the request is rejected, the
    // approver, trimmed, and the note each get their own line.
    QTest::newRow("leave with a start only") << R"({"request_type":"leave","work_date":"2025-03-07","start_time":"08:00",
                                                   "status":"rejected","reason":"Ốm","approver_name":" Chị Lan ",
                                                   "approver_note":"Thiếu giấy"})"
                                             << "Nghỉ phép"
                                             << "07/03/2025\nĐã từ chối · Ốm\nNgười xử lý Chị Lan\nGhi chú xử lý Thiếu giấy";
    // The unreadable date becomes a dash, and the missing status leaves an empty last line, hence
    // the final line break.
    QTest::newRow("proposed only") << R"({"request_type":"overtime","proposed_time":"18:00","work_date":"x"})" << "Tăng ca"
                                   << "—\nGiờ đề nghị 18:00\n";
    // An unknown type gets a general title. An unknown status shows nothing and also keeps the
    // approver's name out.
    QTest::newRow("unknown type") << R"({"request_type":"other","status":"odd","approver_name":"A"})"
                                  << "Yêu cầu chấm công" << "—\n";
    // The server's label wins over the one for the type and is kept letter for letter, so its tags
    // are plain characters here, neither removed nor interpreted.
    QTest::newRow("server label") << R"({"request_label":"<b>Đơn</b>","request_type":"leave","status":"approved"})"
                                  << "<b>Đơn</b>" << "—\nĐã duyệt";
}

void AttendanceMonthTest::requestLines()
{
    QFETCH(QString, record);
    const AttendanceRequestRecord r = AttendanceRequestRecord::fromJson(json::parse(record.toStdString()).as_object());
    QTEST(r.label, "title");
    QTEST(AttendanceRequestModel::textOf(r, false), "text");
}

void AttendanceMonthTest::lenientLists()
{
    // Every container here except the request types and the requests has the wrong JSON kind, and
    // each must read as empty or not allowed instead of failing the month.
    const AttendanceMonthView view = AttendanceMonthView::fromJson(
        json::parse(R"({"permissions":[],"summary":"x","request_types":{"leave":"Nghỉ","odd":"?","missed_checkin":"T"},
                        "daily":{},"requests":[1,{"id":"4"}]})").as_object());
    QVERIFY(!view.canCreateRequest);
    // The order is the app's own, not the server's: leave was sent first but comes second, and the
    // unknown type is dropped.
    QCOMPARE(view.requestTypes, (QStringList{"missed_checkin", "leave"}));
    QVERIFY(view.daily.empty());
    QCOMPARE(view.requests.size(), std::size_t(1));
    // The id was sent as text and is still read as a number.
    QCOMPARE(view.requests.front()->id, 4);
}

void AttendanceMonthTest::summaryAndPages()
{
    AttendanceMonthView view =
        AttendanceMonthView::fromJson(json::parse(R"({"summary":{"records":12},"request_total":45,"total_pages":1})").as_object());
    // Without worked_days the line counts records and words it differently; missing hours read as
    // 0.
    QCOMPARE(view.summaryLine(), QStringLiteral("12 ngày có dữ liệu · 0 giờ làm"));
    // The answer claims one page, but 45 requests give two, so the request total counts as well
    // and the later requests stay reachable.
    QCOMPARE(view.pageCount(), 2);
    view = AttendanceMonthView::fromJson(json::parse(R"({"summary":{"worked_days":"9","records":12,"work_hours":70.25}})").as_object());
    // When both counts are sent, worked_days wins over records, 9 over 12, even as text.
    QCOMPARE(view.summaryLine(), QStringLiteral("9 ngày có công · 70.25 giờ làm"));
}

void AttendanceMonthTest::corrections_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QStringList>("options");
    const char *both = R"({"work_date":"%1","first_checkin":"08:00","last_checkout":"17:00"})";
    QTest::newRow("today") << QString::fromLatin1(both).arg("2025-03-10") << QStringList{"adjust_checkin", "adjust_checkout"};
    // A day that hasn't come yet can't be corrected, though both of its times are present.
    QTest::newRow("tomorrow") << QString::fromLatin1(both).arg("2025-03-11") << QStringList();
    // The limit is 1 January two years back, not the same date two years ago: with today at 10
    // March 2025, 1 January 2023 is still open and the day before is closed.
    QTest::newRow("two years back") << QString::fromLatin1(both).arg("2023-01-01") << QStringList{"adjust_checkin", "adjust_checkout"};
    QTest::newRow("before that") << QString::fromLatin1(both).arg("2022-12-31") << QStringList();
    // A time that was never recorded can't be adjusted, so each option needs its own clock.
    QTest::newRow("check-in only") << R"({"work_date":"2025-03-03","first_checkin":"08:00"})" << QStringList{"adjust_checkin"};
    QTest::newRow("no times") << R"({"work_date":"2025-03-03"})" << QStringList();
}

void AttendanceMonthTest::corrections()
{
    QFETCH(QString, day);
    AttendanceRowContext context;
    // Everything the context controls is allowed here and today is fixed, so the record alone
    // decides the result.
    context.correctionsAllowed = true;
    context.requestTypes = {"adjust_checkin", "adjust_checkout"};
    context.today = QDate(2025, 3, 10);
    const AttendanceDailyRecord record = AttendanceDailyRecord::fromJson(json::parse(day.toStdString()).as_object());
    QTEST(attendanceCorrectionOptions(record, context), "options");
}

void AttendanceMonthTest::oneChangedRowIsOneChange()
{
    json::array requests;
    for (int i = 1; i <= 30; ++i)
        requests.push_back(json::object{{"id", i}, {"status", "pending"}, {"can_cancel", true}});
    // Filled before the spies exist, so the first insertion isn't counted.
    AttendanceMonthView view = AttendanceMonthView::fromJson(json::object{{"requests", requests}});
    AttendanceRequestModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(view.requests, {});
    requests[4].as_object()["status"] = "cancelled";
    // The whole month is parsed again, as after a reload. The 29 requests that kept their content
    // must be recognised by value, or they would be reported as changed too.
    view = AttendanceMonthView::fromJson(json::object{{"requests", requests}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setRows(view.requests, {});
    // A reset would make an attached view drop its state and rebuild all rows, so the update has
    // to arrive as a change of data.
    QCOMPARE(reset.size(), 0);
    QCOMPARE(changed.size(), 1);
    // Index 4 in the array is the request with id 5, as the ids start at 1.
    QCOMPARE(changed.first().first().toModelIndex().row(), 4);
}

QTEST_GUILESS_MAIN(AttendanceMonthTest)
#include "attendance_month_test.moc"
