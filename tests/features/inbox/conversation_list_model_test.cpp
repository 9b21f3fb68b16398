// The inbox rows: a refresh merges by ranges (one changed conversation is one dataChanged, a
// conversation that moved up is one move, never a reset), and the facts each tile shows.

#include "features/inbox/conversations/conversation_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vudar;
using namespace vudar::inbox;
namespace json = boost::json;

namespace {

// Goes through the real JSON parser, so the model gets records as it would from an answer. The
// minute is padded to two digits (5 becomes 08:05) to keep the time valid ISO 8601. Entries in
// extra are written last and replace a default of the same name.
Conversation conversation(int id, int minute, json::object extra = {})
{
    json::object c{{"id", id},
                   {"contact_name", QStringLiteral("Khách %1").arg(id).toStdString()},
                   {"last_message_at", QStringLiteral("2026-01-01T08:%1:00Z").arg(minute, 2, 10, QLatin1Char('0')).toStdString()}};
    for (auto &entry : extra)
        c[entry.key()] = entry.value();
    return Conversation::fromJson(c);
}

// Made after the first setConversations in each test, so the counts cover the second one alone and
// not the initial fill.
struct Spies {
    explicit Spies(QAbstractItemModel *m)
        : changed(m, &QAbstractItemModel::dataChanged), reset(m, &QAbstractItemModel::modelReset),
          inserted(m, &QAbstractItemModel::rowsInserted), removed(m, &QAbstractItemModel::rowsRemoved),
          moved(m, &QAbstractItemModel::rowsMoved)
    {
    }
    QSignalSpy changed, reset, inserted, removed, moved;
};

// Same day and hour as the times in conversation(), so minutes can be compared directly: at(59) is
// 49 minutes after a conversation of minute 10.
QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 1, 1), QTime(8, minute), Qt::UTC);
}

} // namespace

class ConversationListModelTest : public QObject {
    Q_OBJECT

private slots:
    void oneChangedConversationIsOneRowChanged()
    {
        ConversationListModel model;
        // Checks the model's structure each time it signals a change and fails the test on a
        // broken one, such as a row count that doesn't fit the rows announced.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations({conversation(1, 30), conversation(2, 20), conversation(3, 10)});
        Spies spies(&model);
        // Every record is a new object, as after a refresh; only the second one differs.
        model.setConversations({conversation(1, 30), conversation(2, 20, {{"unread_count", 4}}), conversation(3, 10)});
        QCOMPARE(spies.changed.size(), 1);
        // The two arguments are the first and last index of the changed range. Both being row 1
        // proves that the range covers the second conversation and not its neighbours.
        QCOMPARE(spies.changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(spies.changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(spies.reset.size() + spies.inserted.size() + spies.removed.size() + spies.moved.size(), 0);
        QCOMPARE(model.index(1).data(ConversationListModel::UnreadTextRole).toString(), QStringLiteral("4"));
    }

    void aConversationThatMovedUpIsOneMove()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations({conversation(1, 30), conversation(2, 20), conversation(3, 10)});
        Spies spies(&model);
        // Conversation 3 goes from minute 10 to 40, so it passes the other two and moves from row
        // 2 to row 0. Its content changed as well, so dataChanged isn't counted here.
        model.setConversations({conversation(3, 40), conversation(1, 30), conversation(2, 20)});
        QCOMPARE(spies.moved.size(), 1);
        QCOMPARE(spies.reset.size() + spies.inserted.size() + spies.removed.size(), 0);
        QCOMPARE(model.rowOf(QStringLiteral("3")), 0);
        QCOMPARE(model.rowOf(QStringLiteral("2")), 2);
    }

    void newAndGoneConversations()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations({conversation(1, 30), conversation(2, 20), conversation(3, 10)});
        Spies spies(&model);
        // Conversation 2 is gone, 4 is new at the top and 5 at the bottom. The new rows aren't
        // adjacent, so they need two inserts: one removal and two insertions in all.
        model.setConversations({conversation(4, 50), conversation(1, 30), conversation(3, 10), conversation(5, 5)});
        QCOMPARE(spies.reset.size(), 0);
        QCOMPARE(spies.removed.size(), 1);
        QCOMPARE(spies.inserted.size(), 2);
        QStringList ids;
        for (const Conversation &c : model.conversations())
            ids << c->id;
        QCOMPARE(ids, (QStringList{u"4"_qs, u"1"_qs, u"3"_qs, u"5"_qs}));
        // An empty list is valid input and clears the rows; how that is signalled is left open.
        model.setConversations({});
        QCOMPARE(model.rowCount(), 0);
    }

    // A colour is accepted as six hex digits, with or without the sign and with blanks around it.
    // Anything else gives the fallback #64748b, including "#abc", which QColor itself would
    // accept.
    void stageColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("six with sign") << "#1D4ED8" << "#1d4ed8";
        QTest::newRow("six without sign") << "16a34a" << "#16a34a";
        QTest::newRow("three digits") << "#abc" << "#64748b";
        QTest::newRow("blank") << "" << "#64748b";
        QTest::newRow("not hex") << "#12345g" << "#64748b";
        QTest::newRow("padded") << " #FFAA00 " << "#ffaa00";
    }
    void stageColours()
    {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        // QColor::name() writes lowercase with a leading sign, hence the lowercase expectations.
        QCOMPARE(tile::stageColor(text).name(), colour);
    }

    void tileFacts()
    {
        ConversationListModel model;
        // The clock is set to 08:59, so a due time of 08:00 has passed. Activity falls from minute
        // 10 to 6, which keeps the rows in the order given: conversation n is at row n - 1.
        model.setNow(at(59));
        model.setConversations({
            conversation(1, 10, {{"unread_count", 150}, {"owner_name", "Nguyễn Văn An"}, {"assigned_user_id", 5}}),
            conversation(2, 9, {{"unread_count", 0}, {"assigned_user_id", 5}}),
            conversation(3, 8, {{"is_sla_overdue", false}, {"sla_due_at", "2026-01-01T08:00:00Z"}}),
            conversation(4, 7, {{"sla_due_at", "2026-01-01T08:00:00Z"}, {"is_answered", true}}),
            conversation(5, 6, {{"sla_due_at", "2026-01-01T08:00:00Z"}, {"last_customer_inbound_at", "2026-01-01T08:00:00Z"}}),
        });
        auto value = [&](int row, int role) { return model.index(row).data(role); };
        // The badge is capped, 150 showing as "99+", while the accessible text next to it keeps
        // the exact number.
        QCOMPARE(value(0, ConversationListModel::UnreadTextRole).toString(), QStringLiteral("99+"));
        QCOMPARE(value(0, ConversationListModel::UnreadAccessibleRole).toString(), QStringLiteral("150 chưa đọc"));
        // The tile keeps the last two words of a three-word name; the accessible text gives it in
        // full.
        QCOMPARE(value(0, ConversationListModel::OwnerTextRole).toString(), QStringLiteral("Văn An"));
        QCOMPARE(value(0, ConversationListModel::OwnerAccessibleRole).toString(), QStringLiteral("Phụ trách: Nguyễn Văn An"));
        QVERIFY(!value(1, ConversationListModel::UnreadRole).toBool());
        // There is an assigned user but no name, so the tile says that the conversation is
        // assigned instead of leaving the owner blank.
        QCOMPARE(value(1, ConversationListModel::OwnerTextRole).toString(), QStringLiteral("Đã phân công"));
        // An explicit is_sla_overdue of false wins, though the due time of 08:00 has passed by
        // 08:59.
        QVERIFY(!value(2, ConversationListModel::SlaOverdueRole).toBool());
        // Without the explicit flag the due time is looked at, but an answered conversation isn't
        // overdue.
        QVERIFY(!value(3, ConversationListModel::SlaOverdueRole).toBool());
        // No flag, not answered, a customer message on record and a due time 59 minutes ago: this
        // row counts as both overdue and unanswered.
        QVERIFY(value(4, ConversationListModel::SlaOverdueRole).toBool());
        QVERIFY(value(4, ConversationListModel::UnansweredRole).toBool());
        QCOMPARE(value(1, ConversationListModel::StageLabelRole).toString(), QStringLiteral("new"));
    }

    void noTimeShowsADash()
    {
        ConversationListModel model;
        model.setNow(at(0));
        // With no last_message_at at all, the time is a dash rather than an empty text or an
        // invalid date.
        model.setConversations({Conversation::fromJson(json::object{{"id", 1}})});
        QCOMPARE(model.index(0).data(ConversationListModel::TimeRole).toString(), QStringLiteral("—"));
    }

    // The box and the line are decided from the type, the preview text and whether pictures may be
    // fetched. A video keeps its box without a path when fetching isn't allowed; a picture loses
    // its box.
    void previewBoxes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<bool>("mayFetch");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("video on snapshot") << "video" << "" << false << true << true << "" << "Video";
        QTest::newRow("video live") << "video" << "" << true << true << true << "/attachments/8?variant=poster" << "Video";
        QTest::newRow("picture on snapshot") << "image" << "" << false << false << false << "" << "Ảnh";
        QTest::newRow("picture live") << "image" << "" << true << true << false << "/attachments/7" << "Ảnh";
        QTest::newRow("video placeholder") << "" << "[Video]" << false << true << true << "" << "Video";
        // With no type and an ordinary preview, the poster id is preferred to the thumbnail id and
        // the box counts as a video, while the line keeps the text.
        QTest::newRow("unknown kind live") << "" << "Chào anh" << true << true << true << "/attachments/8?variant=poster" << "Chào anh";
        QTest::newRow("voice") << "voice" << "" << true << false << false << "" << "Tin nhắn thoại";
        QTest::newRow("nothing") << "" << "" << false << false << false << "" << "Chưa có nội dung";
    }
    void previewBoxes()
    {
        QFETCH(QString, type);
        QFETCH(QString, preview);
        QFETCH(bool, mayFetch);
        QFETCH(bool, shown);
        QFETCH(bool, video);
        QFETCH(QString, path);
        QFETCH(QString, line);
        // Both ids are present in all rows, so the path tells which one was chosen: 7 is the
        // thumbnail and 8 the video poster.
        json::object extra{{"last_message_thumbnail_attachment_id", "7"}, {"last_message_video_poster_attachment_id", "8"}};
        // A blank column leaves the key out of the JSON, so those rows test a missing value and
        // not an empty string.
        if (!type.isEmpty())
            extra["last_message_type"] = type.toStdString();
        if (!preview.isEmpty())
            extra["last_message_preview"] = preview.toStdString();
        const Conversation c = conversation(1, 1, extra);
        const tile::Thumbnail t = tile::thumbnail(*c, mayFetch);
        QCOMPARE(t.shown, shown);
        QCOMPARE(t.video, video);
        // A missing path is compared as an empty text, which is how the data rows write it.
        QCOMPARE(t.path.value_or(QString()), path);
        QCOMPARE(tile::previewText(*c), line);
    }
};

// Runs with a QCoreApplication, without a window system, because these tests use the model and its
// helpers but no QML.
QTEST_GUILESS_MAIN(ConversationListModelTest)
#include "conversation_list_model_test.moc"
