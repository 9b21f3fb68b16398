// The chat list's rows: a confirmed message takes its pending row's place, older pages arrive as
// rows inserted at the end, and a refresh that changes one message reports only that row.

#include "features/chat/chat_messages_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vudar;
using vudar::chat::ChatMessagesModel;
using vudar::chat::ChatRow;

namespace {

// Builds an outbound message of 1 January 2026 at 08:`minute` UTC, so `minute` must be 0 to 59.
// Two calls with equal arguments give equal content, which lets the tests expect no report for an
// unchanged row.
ChatRow row(const QString &id, int minute, const QString &text, std::optional<QString> localId = std::nullopt,
            const QString &status = QStringLiteral("sent"))
{
    ChatMessageData data;
    data.id = id;
    data.localId = std::move(localId);
    data.conversationId = QStringLiteral("42");
    data.direction = MessageDirection::outbound;
    data.text = text;
    data.deliveryStatus = status;
    data.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, minute), Qt::UTC);
    return ChatRow{ChatMessage(std::move(data)), {}, false, {}};
}

// Reads the ids through data() in row order, as a view would see them: row 0 first.
QStringList ids(const ChatMessagesModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), ChatMessagesModel::MessageIdRole).toString();
    return out;
}

} // namespace

class ChatMessagesModelTest : public QObject {
    Q_OBJECT

private slots:
    void confirmedMessageReplacesItsPendingRowInPlace()
    {
        ChatMessagesModel model;
        // The tester watches the model's signals during every later change and turns a broken
        // rule, such as a row count that does not fit the rows announced, into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The timeline goes in oldest first but the rows come out newest first: 08:01 and 08:02
        // are passed, and the 08:02 message is row 0.
        model.setTimeline({row("501", 1, "Chào chị"), row("local:abc", 2, "Dạ em gửi ạ", QStringLiteral("abc"), "sending")});
        QCOMPARE(ids(model), (QStringList{"local:abc", "501"}));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The ids differ, "local:abc" against "902"; the shared local id "abc" is what ties the
        // confirmed message to its pending row. Matching by id alone would remove one row and
        // insert another.
        model.setTimeline({row("501", 1, "Chào chị"), row("902", 2, "Dạ em gửi ạ", QStringLiteral("abc"))});
        QCOMPARE(ids(model), (QStringList{"902", "501"}));
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        // Row 0 changed (its id and footer); row 1 is the same message and reports nothing.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(model.rowOf(QStringLiteral("902")), 0);
        // The lookup by id must follow the change, so the pending id is no longer found.
        QCOMPARE(model.rowOf(QStringLiteral("local:abc")), -1);
    }

    // The newest end alone: a pending row is inserted at the top, its confirmation takes its
    // place, and the older rows are left alone but for the one whose successor changed.
    void newestRowsMergeWithoutTouchingTheRest()
    {
        ChatMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTimeline({row("500", 0, "Tin đầu"), row("501", 1, "Chào chị")});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // The same message 501 with another time label: a new neighbour can alter how a row is
        // shown though its message stays the same. It is passed along with the new row, while 500
        // is not mentioned and must stay.
        ChatRow previous = row("501", 1, "Chào chị");
        previous.placement.timeLabel = QStringLiteral("08:01");
        model.setNewest({previous, row("local:abc", 2, "Dạ em gửi ạ", QStringLiteral("abc"), "sending")});
        QCOMPARE(ids(model), (QStringList{"local:abc", "501", "500"}));
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row; argument 0 is the parent.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(changed.size(), 1);
        // 501 was row 0 before the insertion and is reported at its new place, row 1.
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);

        inserted.clear();
        changed.clear();
        // `previous` now equals what the model holds, so only the confirmed row is reported.
        model.setNewest({previous, row("902", 2, "Dạ em gửi ạ", QStringLiteral("abc"))});
        QCOMPARE(ids(model), (QStringList{"902", "501", "500"}));
        QCOMPARE(model.rowOf(QStringLiteral("902")), 0);
        QCOMPARE(model.rowOf(QStringLiteral("local:abc")), -1);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 0);

        changed.clear();
        model.setActions(2, true, QString());
        QCOMPARE(changed.size(), 1);
        // Argument 2 of dataChanged lists the roles. Naming only this one spares the views from
        // reading the rest of the row again.
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{ChatMessagesModel::CanRetryRole});
    }

    void olderPageIsInsertedAtTheEnd()
    {
        ChatMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTimeline({row("510", 10, "a"), row("511", 11, "b")});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // The full timeline is given again with two older messages in front. Since rows run newest
        // first, these belong after 511 and 510, which keep rows 0 and 1.
        model.setTimeline({row("501", 1, "x"), row("502", 2, "y"), row("510", 10, "a"), row("511", 11, "b")});
        QCOMPARE(ids(model), (QStringList{"511", "510", "502", "501"}));
        QCOMPARE(removed.size(), 0);
        QCOMPARE(inserted.size(), 2);
        // The two rows are announced one at a time: 502 at row 2, then 501 at row 3.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 3);
    }

    void changeOfOneMessageReportsOneRowAndItsRoles()
    {
        ChatMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTimeline({row("501", 1, "a"), row("502", 2, "b"), row("503", 3, "c")});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Only the delivery status of 502 differs, "read" instead of "sent", and that shows in the
        // footer alone, so no other role may be reported.
        model.setTimeline({row("501", 1, "a"), row("502", 2, "b", std::nullopt, "read"), row("503", 3, "c")});
        // A reset would also give the right rows, but a view would then rebuild its items, so it
        // has to be ruled out separately.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{ChatMessagesModel::FooterRole});
    }
};

QTEST_MAIN(ChatMessagesModelTest)
#include "chat_messages_model_test.moc"
