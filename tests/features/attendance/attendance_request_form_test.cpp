/*
 * Runs AttendanceRequestFormState without a window and checks its day limits, the JSON body it
 * sends, when it is ready, and what it refuses or keeps. The tests build a Form, whose submit
 * callback records each body in shared storage and then throws ApiFailure or returns a message. A
 * test picks the type first, because the type decides the allowed days and needed fields, then
 * fills in days, times and reason. Sending goes through sendNow(), which waitForTask runs to its
 * end before the recorded bodies, error() and the finished signal are read.
 */
#include "features/attendance/own/attendance_request_form_state.h"

#include "core/network/api_failure.h"
#include "support/provider_test_support.h"
#include "support/wait_for_task.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// The order matters: select() turns a name into its index here, and the first entry is the type a
// new form starts with. For example, "leave" is index 2.
const QStringList allTypes{"missed_checkin", "adjust_checkin", "leave", "unpaid_leave", "overtime"};
// Passed to the form as the current day, so the limits checked below do not move with the clock.
const QDate today(2025, 3, 10);

// The submit callback captures this, so a Form has to stay where it was built; a copy would still
// write through the old object.
struct Form {
    std::shared_ptr<QList<json::object>> sent = std::make_shared<QList<json::object>>();
    std::shared_ptr<QString> failure = std::make_shared<QString>();
    AttendanceRequestFormState form;
    explicit Form(QStringList types = allTypes, bool halfDays = true, std::optional<QDate> initial = std::nullopt)
        : form(std::move(types), today, halfDays, initial, [this](json::object body) { return submit(sent, failure, std::move(body)); })
    {
    }
    // The parameters are taken by value, so the coroutine frame holds its own share of the storage
    // and does not depend on the lambda that started it.
    static QCoro::Task<QString> submit(std::shared_ptr<QList<json::object>> sent, std::shared_ptr<QString> failure,
                                       json::object body)
    {
        // Recorded before the failure check, so a send that fails still counts as one that reached
        // the callback.
        sent->append(body);
        // An empty text means success. It is read at the time of the call, so a test may set it
        // any time before sending.
        if (!failure->isEmpty())
            throw ApiFailure(*failure);
        co_return QStringLiteral("ERP đã nhận yêu cầu chấm công.");
    }
    // Works only for a form built with allTypes in that order; a name not in the list would give
    // index -1.
    void select(const QString &type) { form.selectType(int(allTypes.indexOf(type))); }
};

} // namespace

class AttendanceRequestFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void correctionDaysStayWithinTwoYears();
    void leaveEndsWithinThirtyDays();
    void bodies_data();
    void bodies();
    void readiness();
    void intervalsCannotCrossMidnight_data();
    void intervalsCannotCrossMidnight();
    void reasonIsRequiredAndBounded();
    void failureKeepsTheEntries();
    void withoutHalfDays();
};

void AttendanceRequestFormTest::correctionDaysStayWithinTwoYears()
{
    Form f;
    QCOMPARE(f.form.type(), QStringLiteral("missed_checkin"));
    QCOMPARE(f.form.firstDay(), QDate(2023, 1, 1));
    QCOMPARE(f.form.lastDay(), today);
    f.form.pickDay(today.addDays(1));
    QCOMPARE(f.form.day(), today);
    // A day out of range is ignored, not moved to the nearest limit: the day stays at 10 March
    // 2025 rather than becoming 1 January 2023. The pick of tomorrow above could not show this,
    // since today is both the old value and the limit.
    f.form.pickDay(QDate(2022, 12, 31));
    QCOMPARE(f.form.day(), today);
    f.form.pickDay(QDate(2023, 1, 1));
    QCOMPARE(f.form.day(), QDate(2023, 1, 1));
    // A leave starting next week, then a correction again: back to today.
    f.select(QStringLiteral("leave"));
    // Leave may lie in the future, so its last day is the far end of the calendar instead of
    // today.
    QCOMPARE(f.form.lastDay(), QDate(9999, 12, 31));
    f.form.pickDay(today.addDays(7));
    QCOMPARE(f.form.day(), today.addDays(7));
    // 17 March is allowed for leave but lies after a correction's last day, so the change of type
    // itself has to reset the day.
    f.select(QStringLiteral("missed_checkin"));
    QCOMPARE(f.form.day(), today);
}

void AttendanceRequestFormTest::leaveEndsWithinThirtyDays()
{
    Form f;
    f.select(QStringLiteral("leave"));
    f.form.pickDay(QDate(2025, 3, 1));
    // The limit is the start plus 30 days: 1 March gives 31 March. The picks below try one day
    // past it, one day before the start, and the limit itself, which is allowed.
    QCOMPARE(f.form.latestLeaveEnd(), QDate(2025, 3, 31));
    QCOMPARE(f.form.endDay(), today); // still within the 30 days
    f.form.pickEndDay(QDate(2025, 4, 1));
    QCOMPARE(f.form.endDay(), today);
    f.form.pickEndDay(QDate(2025, 2, 28));
    QCOMPARE(f.form.endDay(), today);
    f.form.pickEndDay(QDate(2025, 3, 31));
    QCOMPARE(f.form.endDay(), QDate(2025, 3, 31));
    // Moving the start past the end pulls the end back to the start.
    f.form.pickDay(QDate(2025, 4, 5));
    QCOMPARE(f.form.endDay(), QDate(2025, 4, 5));
    // Thirty days on would fall in the year 10000, so the limit is cut to the last day of 9999.
    f.form.pickDay(QDate(9999, 12, 20));
    QCOMPARE(f.form.latestLeaveEnd(), QDate(9999, 12, 31));
}

// In the period column 0 is the whole day, 1 the morning and 2 the afternoon; a whole-day leave
// sends no leave_period.
void AttendanceRequestFormTest::bodies_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole-day leave") << "leave" << 0
                                     << R"({"request_type":"leave","work_date":"2025-03-12","reason":"Về quê",)"
                                        R"("leave_to_date":"2025-03-14","leave_type":"annual"})";
    // The test picks 14 March as the end, but a half-day leave ends on the day it starts, so
    // leave_to_date is 12 March.
    QTest::newRow("half-day leave") << "leave" << 1
                                    << R"({"request_type":"leave","work_date":"2025-03-12","reason":"Về quê",)"
                                       R"("leave_to_date":"2025-03-12","leave_type":"annual","leave_period":"morning"})";
    QTest::newRow("unpaid leave") << "unpaid_leave" << 2
                                  << R"({"request_type":"unpaid_leave","work_date":"2025-03-12","reason":"Về quê",)"
                                     R"("leave_to_date":"2025-03-12","leave_period":"afternoon"})";
    QTest::newRow("overtime") << "overtime" << 0
                              << R"({"request_type":"overtime","work_date":"2025-03-12","reason":"Về quê",)"
                                 R"("start_time":"18:00","end_time":"21:30"})";
    // The date is 10 March although the test picks the 12th: that is after today, so a correction
    // ignores it and keeps today.
    QTest::newRow("correction") << "adjust_checkin" << 0
                                << R"({"request_type":"adjust_checkin","work_date":"2025-03-10","reason":"Về quê",)"
                                   R"("proposed_time":"08:05"})";
}

// Each row gets the same picks, whatever its type, so the body must leave out entries that do not
// belong: overtime carries no proposed time and no leave end.
void AttendanceRequestFormTest::bodies()
{
    QFETCH(QString, type);
    QFETCH(int, period);
    QFETCH(QString, expected);
    Form f;
    f.select(type);
    f.form.pickDay(QDate(2025, 3, 12));
    f.form.pickEndDay(QDate(2025, 3, 14));
    f.form.selectPeriod(period);
    f.form.pickTime(QStringLiteral("start"), 18, 0);
    f.form.pickTime(QStringLiteral("end"), 21, 30);
    f.form.pickTime(QStringLiteral("proposed"), 8, 5);
    // The spaces and the line break around the text must be gone from the body.
    f.form.setReason(QStringLiteral("  Về quê \n"));
    QSignalSpy finished(&f.form, &AttendanceRequestFormState::finished);
    waitForTask(f.form.sendNow());
    QCOMPARE(f.sent->size(), 1);
    // Compared as parsed JSON, so the order of the keys does not matter.
    QCOMPARE(json::value(f.sent->first()), json::parse(expected.toStdString()));
    QCOMPARE(finished.size(), 1);
}

// No reason is set here, so ready() depends on the times alone; a missing reason is reported when
// sending. A correction needs its proposed time, overtime needs both start and end, and leave
// needs neither.
void AttendanceRequestFormTest::readiness()
{
    Form f;
    QVERIFY(!f.form.ready()); // a correction needs its time
    f.form.pickTime(QStringLiteral("proposed"), 8, 0);
    QVERIFY(f.form.ready());
    f.select(QStringLiteral("overtime"));
    QVERIFY(!f.form.ready());
    f.form.pickTime(QStringLiteral("start"), 18, 0);
    QVERIFY(!f.form.ready());
    f.form.pickTime(QStringLiteral("end"), 19, 0);
    QVERIFY(f.form.ready());
    f.select(QStringLiteral("leave"));
    QVERIFY(f.form.ready());
}

void AttendanceRequestFormTest::intervalsCannotCrossMidnight_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("sent");
    QTest::newRow("equal") << 18 << 18 << false;
    QTest::newRow("across midnight") << 22 << 1 << false;
    QTest::newRow("in order") << 18 << 19 << true;
}

// The order of the times is checked when sending, before the callback runs. The end must be
// strictly later on the same day, so 18 to 18 and 22 to 1 are both refused.
void AttendanceRequestFormTest::intervalsCannotCrossMidnight()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, sent);
    Form f;
    f.select(QStringLiteral("overtime"));
    f.form.pickTime(QStringLiteral("start"), start, 0);
    f.form.pickTime(QStringLiteral("end"), end, 0);
    // With a reason present, the interval is the only thing left that can stop the send.
    f.form.setReason(QStringLiteral("Dự án"));
    waitForTask(f.form.sendNow());
    QCOMPARE(!f.sent->isEmpty(), sent);
    QCOMPARE(f.form.error(), sent ? QString() : QStringLiteral("Giờ kết thúc phải sau giờ bắt đầu."));
}

void AttendanceRequestFormTest::reasonIsRequiredAndBounded()
{
    Form f;
    f.select(QStringLiteral("leave"));
    // Spaces alone count as no reason, and the message goes to reasonError().
    f.form.setReason(QStringLiteral("   "));
    waitForTask(f.form.sendNow());
    QVERIFY(f.sent->isEmpty());
    QCOMPARE(f.form.reasonError(), QStringLiteral("Nhập lý do cho yêu cầu."));
    // The text is cut to 1500 characters rather than refused, and setting it also clears the
    // earlier reason error.
    f.form.setReason(QString(1600, u'a'));
    QCOMPARE(f.form.reason().size(), 1500);
    QVERIFY(f.form.reasonError().isEmpty());
}

void AttendanceRequestFormTest::failureKeepsTheEntries()
{
    Form f;
    *f.failure = QStringLiteral("Quyền tạo yêu cầu đã thay đổi. Hãy mở lại Chấm công.");
    f.select(QStringLiteral("leave"));
    f.form.setReason(QStringLiteral("Ốm"));
    QSignalSpy finished(&f.form, &AttendanceRequestFormState::finished);
    waitForTask(f.form.sendNow());
    QCOMPARE(f.form.error(), *f.failure);
    // finished stands for success only, so a failed send must not emit it.
    QCOMPARE(finished.size(), 0);
    QVERIFY(!f.form.sending());
    QCOMPARE(f.form.reason(), QStringLiteral("Ốm"));
    // A later change clears the line; a change of leave kind does not.
    f.form.selectLeaveKind(2);
    QCOMPARE(f.form.error(), *f.failure);
    f.form.selectPeriod(1);
    QVERIFY(f.form.error().isEmpty());
}

void AttendanceRequestFormTest::withoutHalfDays()
{
    // Without half days the choice of period gives way to a note, while the end day can still be
    // picked.
    Form f(allTypes, false);
    f.select(QStringLiteral("leave"));
    QVERIFY(!f.form.showPeriod());
    QVERIFY(f.form.showWholeDayNote());
    QVERIFY(f.form.showEndDay());
    QCOMPARE(f.form.dayLabel(), QStringLiteral("Ngày bắt đầu"));
}

QTEST_GUILESS_MAIN(AttendanceRequestFormTest)
#include "attendance_request_form_test.moc"
