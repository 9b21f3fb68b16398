// The groups, event labels and shown lines of notification types.

#include "features/notifications/notification_filter.h"
#include "features/notifications/notification_list_model.h"

#include <QTest>

using namespace vudar;

// Checks the functions that turn a notification's type string into a filter group, an event label
// and the two lines shown in the list. They are called directly on table rows, with no server or
// view. Groups are compared by their text keys, and the same rows also check which filters let a
// type through.
class NotificationFilterTest : public QObject {
    Q_OBJECT

private slots:
    void groupsAndLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        // The type doubles as the row's name in the test output. Labels hold Vietnamese text and
        // so are read as UTF-8, while the group keys are plain Latin letters.
        auto row = [](const char *type, const char *group, const char *label) {
            QTest::newRow(type) << QString::fromUtf8(type) << QString::fromLatin1(group) << QString::fromUtf8(label);
        };
        // Surrounding blanks and capitals in a type make no difference.
        row(" Internal.Chat.Message ", "internal", "Tin nhắn nội bộ");
        row("internal.chat.mention", "internal", "Tin nhắn nội bộ");
        row("internal.task.assigned", "tasks", "Công việc được giao");
        row("internal.branch.task.submitted", "tasks", "Công việc chờ duyệt");
        row("internal.task.reviewed", "tasks", "Kết quả duyệt công việc");
        // A task event without a label of its own keeps the tasks group and gets its general
        // label.
        row("internal.branch.task.archived", "tasks", "Công việc nội bộ");
        // The "internal." prefix alone is not enough for the internal group: this type falls
        // through to "all" with the system label, as an empty type does.
        row("internal.room.renamed", "all", "Thông báo hệ thống");
        row("attendance_checkin_reminder", "attendance", "Nhắc vào ca");
        row("attendance_checkout_reminder", "attendance", "Nhắc ra ca");
        row("smart_attendance_check_in", "attendance", "Đã xác minh giờ đến");
        row("smart_attendance_check_out", "attendance", "Đã xác minh giờ về");
        row("attendance_summary", "attendance", "Chấm công");
        row("lead_created", "vudar", "Lead mới");
        row("contact.created", "vudar", "Lead mới");
        row("contact_updated", "vudar", "Lead được cập nhật");
        row("lead_assigned", "vudar", "Lead");
        row("sla_warning", "inboxWork", "Cảnh báo SLA");
        row("conversation_reminder", "inboxWork", "Nhắc xử lý hội thoại");
        row("conversation_assigned", "inboxWork", "Phân công hội thoại");
        row("comment_received", "messages", "Bình luận");
        row("message_received", "messages", "Tin nhắn");
        row("system_announcement", "all", "Thông báo hệ thống");
        row("", "all", "Thông báo hệ thống");
    }

    void groupsAndLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, group);
        QFETCH(QString, label);
        QCOMPARE(notificationFilterKey(notificationGroup(type)), group);
        QCOMPARE(notificationEventLabel(type), label);
        // Each type is tried against each filter. For sla_warning only "all" and "inboxWork" may
        // say yes; a type whose group is "all" shows under that filter alone.
        for (NotificationFilter filter : allNotificationFilters)
            QCOMPARE(notificationFilterIncludes(filter, type),
                     filter == NotificationFilter::all || notificationFilterKey(filter) == group);
    }

    void filtersInOrder()
    {
        QStringList labels;
        for (NotificationFilter filter : allNotificationFilters)
            labels << notificationFilterLabel(filter);
        // The order counts as well as the wording, since the whole list is compared at once.
        QCOMPARE(labels, (QStringList{QStringLiteral("Tất cả"), QStringLiteral("Tin nhắn"), QStringLiteral("Phân công & SLA"),
                                      QStringLiteral("Lead"), QStringLiteral("Chấm công"), QStringLiteral("Nội bộ"),
                                      QStringLiteral("Công việc")}));
        // An unknown key falls back to the filter that hides nothing.
        QCOMPARE(notificationFilterFromKey(QStringLiteral("nonsense")), NotificationFilter::all);
    }

    // The summary is the title only when it says more than the type and the event label.
    void shownLines_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The summary is trimmed before it becomes the title, and the event label moves down to
        // the subtitle.
        QTest::newRow("says more") << "lead_created" << "  Nguyễn Văn An ứng tuyển  " << "Nguyễn Văn An ứng tuyển" << "Lead mới";
        // The summary is compared with the type regardless of case. As it adds nothing, the event
        // label becomes the title and the subtitle stays empty, so the label is not shown twice.
        QTest::newRow("the type in capitals") << "lead_created" << "LEAD_CREATED" << "Lead mới" << "";
        QTest::newRow("the event label") << "sla_warning" << "Cảnh báo SLA" << "Cảnh báo SLA" << "";
        QTest::newRow("blank") << "message_received" << "   " << "Tin nhắn" << "";
    }

    void shownLines()
    {
        QFETCH(QString, type);
        QFETCH(QString, summary);
        AppNotification n;
        n.type = type;
        n.summary = summary;
        // QTEST takes the expected value from the named column of the current row, so title and
        // subtitle need no fetch above.
        QTEST(NotificationListModel::titleOf(n), "title");
        QTEST(NotificationListModel::subtitleOf(n), "subtitle");
    }
};

QTEST_MAIN(NotificationFilterTest)
#include "notification_filter_test.moc"
