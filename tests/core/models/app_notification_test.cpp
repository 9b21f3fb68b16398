/*
 * Checks how a notification is built from backend JSON: its texts, times and optional ids, and the
 * two kinds of targets that a notification can point to. Most tests are tables whose rows hold raw
 * JSON, which goes through one parse helper and is compared field by field. Internal targets are
 * first flattened into a short text so that a row can state the whole expected result. A target
 * that breaks a rule is left out, and the notification itself is still built.
 */
#include "core/models/app_notification.h"

#include <QTest>
#include <boost/json/parse.hpp>

namespace json = boost::json;
using vudar::AppNotification;
using vudar::InternalNotificationTarget;
using vudar::SmartAttendanceTarget;

namespace {

// Malformed JSON, or JSON that is not an object, throws here before the model is reached, so a
// typing error in a row shows up as an exception.
AppNotification parse(const QString &jsonText)
{
    return AppNotification::fromJson(json::parse(jsonText.toStdString()).as_object());
}

// "none" means no target at all, while "-" marks a single missing part. A company room message 55
// becomes "message=55 task=- branch=-".
QString describe(const std::optional<InternalNotificationTarget> &target)
{
    if (!target)
        return QStringLiteral("none");
    return QStringLiteral("message=%1 task=%2 branch=%3")
        .arg(target->messageId.value_or(QStringLiteral("-")), target->taskId.value_or(QStringLiteral("-")),
             target->branchId ? QString::number(*target->branchId) : QStringLiteral("-"));
}

} // namespace

class AppNotificationTest : public QObject {
    Q_OBJECT
private slots:
    void readsTextFieldsWithDefaults()
    {
        // The id is larger than 2 to the power of 53, so reading it through a double would change
        // its last digits. There is no summary, so the title takes its place.
        const auto n = parse(R"({"id":123456789012345678,"event_type":"lead.created","title":"Khách mới",
            "created_at":"2025-03-01 08:00:00","read_at":"2025-03-01T09:00:00+07:00"})");
        QCOMPARE(n.id, QStringLiteral("123456789012345678"));
        QCOMPARE(n.type, QStringLiteral("lead.created"));
        QCOMPARE(n.summary, QStringLiteral("Khách mới"));
        // A time without a zone is read as UTC. The read time has an offset, and 09:00 at +07:00
        // becomes 02:00 UTC.
        QCOMPARE(n.createdAt, QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
        QVERIFY(n.readAt);
        QCOMPARE(*n.readAt, QDateTime(QDate(2025, 3, 1), QTime(2, 0), Qt::UTC));

        // A null summary without a title gives the default text. An unreadable creation time
        // becomes the epoch and does not fail, while a missing read time stays empty.
        const auto bare = parse(R"({"summary":null,"created_at":"yesterday"})");
        QCOMPARE(bare.id, QString());
        QCOMPARE(bare.type, QString());
        QCOMPARE(bare.summary, QStringLiteral("Thông báo"));
        QCOMPARE(bare.createdAt.toSecsSinceEpoch(), 0);
        QVERIFY(!bare.readAt);

        QCOMPARE(parse(R"({"summary":"Tóm tắt","title":"Tiêu đề"})").summary, QStringLiteral("Tóm tắt"));
    }

    // Zero and blank text both mean "no id", whether the zero comes as a number or as text with
    // spaces round it.
    void optionalIds_data()
    {
        QTest::addColumn<QString>("jsonText");
        QTest::addColumn<QString>("conversationId"); // "" for none
        QTest::addColumn<QString>("leadId");
        QTest::newRow("number zero") << R"({"conversation_id":0,"lead_id":0})" << "" << "";
        QTest::newRow("text zero") << R"({"conversation_id":"0","lead_id":" 0 "})" << "" << "";
        QTest::newRow("blank text") << R"({"conversation_id":"  ","lead_id":""})" << "" << "";
        QTest::newRow("trimmed text") << R"({"conversation_id":" 42 ","lead_id":"7"})" << "42" << "7";
        QTest::newRow("long number stays exact") << R"({"conversation_id":987654321098765432})"
                                                 << "987654321098765432" << "";
        // contact_id stands in when lead_id is null; the result is still stored as the lead id.
        QTest::newRow("contact id when no lead id") << R"({"lead_id":null,"contact_id":9})" << "" << "9";
    }
    void optionalIds()
    {
        QFETCH(QString, jsonText);
        QFETCH(QString, conversationId);
        QFETCH(QString, leadId);
        const auto n = parse(jsonText);
        QCOMPARE(n.conversationId.value_or(QString()), conversationId);
        // value_or alone cannot tell a missing id from a present but empty one, so presence is
        // checked separately.
        QCOMPARE(n.conversationId.has_value(), !conversationId.isEmpty());
        QCOMPARE(n.leadId.value_or(QString()), leadId);
        QCOMPARE(n.leadId.has_value(), !leadId.isEmpty());
    }

    // The type decides which ids are required and which are forbidden. One id too many or too few
    // gives no target, with the exception of a task id beside a company room message.
    void internalTargets_data()
    {
        QTest::addColumn<QString>("jsonText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("company room message")
            << R"({"type":"internal.chat.message","internal_message_id":55})" << "message=55 task=- branch=-";
        QTest::newRow("branch room mention, type in capitals")
            << R"({"type":" Internal.Chat.Mention ","internal_message_id":"55","internal_branch_id":3})"
            << "message=55 task=- branch=3";
        // A null branch is not the same as an absent one: without the key this is a company room
        // message, with a null it is refused.
        QTest::newRow("message with null branch")
            << R"({"type":"internal.chat.message","internal_message_id":55,"internal_branch_id":null})" << "none";
        QTest::newRow("message with branch and task")
            << R"({"type":"internal.chat.message","internal_message_id":55,"internal_branch_id":3,"task_id":8})"
            << "none";
        // The task id is ignored here, but the row before, which also has a branch, is refused.
        QTest::newRow("message with task but no branch")
            << R"({"type":"internal.chat.message","internal_message_id":55,"task_id":8})"
            << "message=55 task=- branch=-";
        QTest::newRow("message id with leading zero")
            << R"({"type":"internal.chat.message","internal_message_id":"055"})" << "none";
        QTest::newRow("branch with leading zero")
            << R"({"type":"internal.chat.message","internal_message_id":5,"internal_branch_id":"03"})" << "none";
        // 3.0 equals 3 in value, but it is parsed as a floating-point number and does not count as
        // an id.
        QTest::newRow("real branch id")
            << R"({"type":"internal.chat.message","internal_message_id":5,"internal_branch_id":3.0})" << "none";
        QTest::newRow("company task of 19 digits")
            << R"({"type":"internal.task.assigned","task_id":"1234567890123456789"})"
            << "message=- task=1234567890123456789 branch=-";
        QTest::newRow("company task with branch")
            << R"({"type":"internal.task.submitted","task_id":8,"internal_branch_id":3})" << "none";
        // The same 19 digits pass for a company task. A branch task takes 18 digits, as the next
        // row shows, but not 19.
        QTest::newRow("branch task of 19 digits")
            << R"({"type":"internal.branch.task.assigned","task_id":"1234567890123456789","internal_branch_id":3})"
            << "none";
        QTest::newRow("branch task")
            << R"({"type":"internal.branch.task.submitted","task_id":"123456789012345678","internal_branch_id":3})"
            << "message=- task=123456789012345678 branch=3";
        QTest::newRow("branch task without branch")
            << R"({"type":"internal.branch.task.reviewed","task_id":8})" << "none";
        QTest::newRow("branch task with message")
            << R"({"type":"internal.branch.task.reviewed","task_id":8,"internal_branch_id":3,"internal_message_id":5})"
            << "none";
        QTest::newRow("other type") << R"({"type":"message_received","internal_message_id":5})" << "none";
    }
    void internalTargets()
    {
        QFETCH(QString, jsonText);
        QFETCH(QString, expected);
        QCOMPARE(describe(parse(jsonText).internalTarget), expected);
    }

    // The type is trimmed and compared without regard to case. The date must exist in the
    // calendar: 2024-02-29 passes, while 2025-02-29 does not because 2025 is not a leap year.
    void attendanceTargets_data()
    {
        QTest::addColumn<QString>("jsonText");
        QTest::addColumn<bool>("built");
        QTest::newRow("check-out in capitals with trailing space")
            << R"({"type":"SMART_ATTENDANCE_CHECK_OUT ","employee_id":12,"work_date":"2024-02-29"})" << true;
        QTest::newRow("check-in, text id")
            << R"({"type":"smart_attendance_check_in","employee_id":"12","work_date":"2099-12-31"})" << true;
        QTest::newRow("no such day")
            << R"({"type":"smart_attendance_check_in","employee_id":12,"work_date":"2025-02-29"})" << false;
        QTest::newRow("month thirteen")
            << R"({"type":"smart_attendance_check_in","employee_id":12,"work_date":"2025-13-01"})" << false;
        // The date is real, yet 1999 is refused while the end of 2099 is accepted above.
        QTest::newRow("outside the century")
            << R"({"type":"smart_attendance_check_in","employee_id":12,"work_date":"1999-01-01"})" << false;
        QTest::newRow("employee id with leading zero")
            << R"({"type":"smart_attendance_check_in","employee_id":"012","work_date":"2025-01-01"})" << false;
        QTest::newRow("missing date") << R"({"type":"smart_attendance_check_in","employee_id":12})" << false;
        QTest::newRow("other type")
            << R"({"type":"smart_attendance_reminder","employee_id":12,"work_date":"2025-01-01"})" << false;
    }
    void attendanceTargets()
    {
        QFETCH(QString, jsonText);
        QFETCH(bool, built);
        const auto n = parse(jsonText);
        // Checked first because the target may only be read when it exists. The id is the text
        // "12" whether the JSON held a number or a text.
        QCOMPARE(n.attendanceTarget.has_value(), built);
        if (built)
            QCOMPARE(n.attendanceTarget->employeeId, QStringLiteral("12"));
    }

    // The factory is called directly here, and it applies its own checks to values that did not
    // come from JSON.
    void attendanceTargetFromOwnValues()
    {
        const auto target = SmartAttendanceTarget::forEmployeeDate(QStringLiteral("7"), QStringLiteral("2025-06-30"));
        QVERIFY(target);
        QCOMPARE(target->workDate, QStringLiteral("2025-06-30"));
        // The trailing newline must refuse the id and not be trimmed away. A pattern ending in a
        // plain $ could let it through.
        QVERIFY(!SmartAttendanceTarget::forEmployeeDate(QStringLiteral("7\n"), QStringLiteral("2025-06-30")));
        QVERIFY(!SmartAttendanceTarget::forEmployeeDate(QStringLiteral("7"), QStringLiteral("2025-06-31")));
    }
};

// A QCoreApplication is enough here, since the tests only parse and compare values.
QTEST_GUILESS_MAIN(AppNotificationTest)
#include "app_notification_test.moc"
