// The internal rooms' records read from hostile JSON: the room page's proof, ids, the lenient
// field readers, attachment paths, task cards and avatar addresses.

#include "core/internal/internal_models.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
namespace json = boost::json;

namespace {

// Malformed text throws Boost's own error, not an ApiFailure, so a slip in a literal can't pass
// for a refusal by the code under test.
json::value parse(const char *text)
{
    return json::parse(text);
}

// Takes a plain callable because these readers are synchronous. Only an ApiFailure becomes text;
// other exceptions go on and fail the test.
QString failureOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const ApiFailure &e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

} // namespace

class InternalModelsTest : public QObject {
    Q_OBJECT

private slots:
    // Two messages are told apart. The first says that the answer is readable but isn't a list
    // from this user's company room; the second says that a part which must be a map is something
    // else.
    void pageProof_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failure");
        const QString refused = QStringLiteral("Chưa xác minh được phòng Nội bộ của công ty.");
        const QString invalid = QStringLiteral("Dữ liệu Nội bộ chưa hợp lệ. Hãy thử lại.");
        QTest::newRow("company of this user") << R"({"ok":true,"data":[],"meta":{"room":"company","user_id":"7"}})"
                                              << "no failure";
        // The expected user is passed as the text 7, and the number 7 in the answer matches it.
        QTest::newRow("user id as number") << R"({"ok":true,"data":[],"meta":{"room":"company","user_id":7}})"
                                           << "no failure";
        QTest::newRow("another user") << R"({"ok":true,"data":[],"meta":{"room":"company","user_id":8}})" << refused;
        QTest::newRow("branch room") << R"({"ok":true,"data":[],"meta":{"room":"branch","user_id":7}})" << refused;
        QTest::newRow("no room") << R"({"ok":true,"data":[],"meta":{"user_id":7}})" << refused;
        QTest::newRow("data a map") << R"({"ok":true,"data":{},"meta":{"room":"company","user_id":7}})" << refused;
        // A missing list gets the proof's message, while missing meta, in the next row, gets the
        // one for unreadable data.
        QTest::newRow("no data") << R"({"ok":true,"meta":{"room":"company","user_id":7}})" << refused;
        QTest::newRow("no meta") << R"({"ok":true,"data":[]})" << invalid;
        QTest::newRow("meta a list") << R"({"ok":true,"data":[],"meta":[]})" << invalid;
        // Bad entries inside a message are not skipped: one reaction that is a number fails the
        // whole page. Work tasks are treated differently, as workCards_data shows.
        QTest::newRow("a reaction not a map")
            << R"({"ok":true,"meta":{"room":"company","user_id":7},"data":[{"id":1,"reactions":[1]}]})" << invalid;
        QTest::newRow("an attachment not a map")
            << R"({"ok":true,"meta":{"room":"company","user_id":7},"data":[{"id":1,"attachments":["x"]}]})" << invalid;
        QTest::newRow("a message not a map") << R"({"ok":true,"meta":{"room":"company","user_id":7},"data":[3]})"
                                             << invalid;
    }

    void pageProof()
    {
        QFETCH(QString, answer);
        QFETCH(QString, failure);
        // Parsed outside the lambda, so that the callable holds nothing but the read being tested.
        const json::value value = json::parse(answer.toStdString());
        QCOMPARE(failureOf([&] { InternalRoomPage::fromJson(value, QStringLiteral("7")); }), failure);
    }

    void pageMeta()
    {
        // The flags and numbers come in mixed forms on purpose: has_more is the number 1, can_pin
        // the text "1", unread_count the text "4". Each must read like its plain form.
        const InternalRoomPage page = InternalRoomPage::fromJson(
            parse(R"({"ok":true,"data":[{"id":"5","text":"a"}],"meta":{"room":"company","user_id":"7","has_more":1,
            "unread_count":"4","last_read_id":120,"revision":"ab","can_post":true,"can_pin":"1","can_assign":"true"}})"),
            QStringLiteral("7"));
        QCOMPARE(page.messages.size(), 1);
        QVERIFY(page.hasMore);
        QCOMPARE(page.unreadCount, 4);
        // Ids are kept as text in this room, so the number 120 becomes "120"; the branch room's
        // page holds its last read id as an integer.
        QCOMPARE(page.lastReadId, QStringLiteral("120"));
        QCOMPARE(page.revision, QStringLiteral("ab"));
        QVERIFY(page.canPost);
        QVERIFY(page.canPin);
        // Only true, 1 and "1" count.
        QVERIFY(!page.canAssign);
    }

    // A message id may have up to 19 digits and a task id up to 18, so the 19-digit row is the one
    // where the two checks part.
    void ids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("task");
        QTest::newRow("one digit") << "1" << true << true;
        QTest::newRow("18 digits") << "123456789012345678" << true << true;
        QTest::newRow("19 digits") << "1234567890123456789" << true << false;
        QTest::newRow("20 digits") << "12345678901234567890" << false << false;
        QTest::newRow("zero") << "0" << false << false;
        QTest::newRow("leading zero") << "0123" << false << false;
        QTest::newRow("sign") << "+12" << false << false;
        // Only digits pass, so an id can't bring a folder step or a query into an address built
        // from it.
        QTest::newRow("climbs") << "../1" << false << false;
        QTest::newRow("query") << "12?x=1" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void ids()
    {
        QFETCH(QString, id);
        QFETCH(bool, message);
        QFETCH(bool, task);
        QCOMPARE(isInternalMessageId(id), message);
        QCOMPARE(isInternalTaskId(id), task);
    }

    void taskReaders()
    {
        // One record mixes good and bad fields. A bad field falls back to a harmless value and
        // leaves the others readable.
        const InternalTask t = InternalTask::fromJson(parse(
            R"({"id":12,"chat_message_id":null,"title":"T","progress":150,"checklist":["a",3,"c"],
            "checklist_done":[0,"2",2],"can_edit":1,"can_approve":"yes","due_at":"2026-03-01 08:00:00"})"));
        QCOMPARE(t.id, QStringLiteral("12"));
        // A null id must give empty text, not the word null, so that a check for a linked message
        // works.
        QVERIFY(t.messageId.isEmpty());
        // Progress is held within 0 to 100: 150 becomes 100 here, and -3 becomes 0 further down.
        QCOMPARE(t.progress, 100);
        // The entry that isn't text becomes an empty string instead of being removed. Done marks
        // are positions, so removing it would move c from 2 to 1 and the mark for 2 would point
        // past the end.
        QCOMPARE(t.checklist, (QStringList{"a", "", "c"}));
        // Position 2 is listed twice, as text and as a number, and the set keeps it once.
        QCOMPARE(t.checked, (QSet<int>{0, 2}));
        // The JSON names differ from the fields: can_edit feeds canUpdate and can_approve feeds
        // canDecide. The text yes doesn't count as true.
        QVERIFY(t.canUpdate);
        QVERIFY(!t.canDecide);
        // The time comes without a zone and is taken as UTC; reading it as local time would shift
        // the deadline by the device's offset.
        QCOMPARE(t.dueAt, QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
        QCOMPARE(InternalTask::fromJson(parse(R"({"progress":-3})")).progress, 0);
        QCOMPARE(InternalTask::fromJson(parse(R"({"progress":"45"})")).progress, 45);
        // Leniency ends at the record itself: a list in place of the map fails, since there are no
        // fields to fall back on.
        QCOMPARE(failureOf([] { InternalTask::fromJson(parse("[]")); }),
                 QStringLiteral("Dữ liệu Nội bộ chưa hợp lệ. Hãy thử lại."));
    }

    void attachments_data()
    {
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("bytes");
        // The prefix /api/v1 is cut off, so this form and the relative one in the next row end as
        // the same path.
        QTest::newRow("api path") << R"({"id":41,"url":"/api/v1/internal/chat/attachments/41","bytes":1024})"
                                  << "/internal/chat/attachments/41" << qint64(1024);
        // The size must be a JSON integer. 1024.0 reads as 0, yet the attachment keeps its path.
        QTest::newRow("relative path") << R"({"id":"41","url":"/internal/chat/attachments/41","bytes":1024.0})"
                                       << "/internal/chat/attachments/41" << qint64(0);
        // An address with a host gives no path even though its tail is right, so a download can't
        // be pointed at another server.
        QTest::newRow("full address") << R"({"id":41,"url":"https://x.vn/api/v1/internal/chat/attachments/41"})" << ""
                                      << qint64(0);
        // The path has to end in the attachment's own id: id 41 with a path for 42 is refused.
        QTest::newRow("another id's path") << R"({"id":41,"url":"/internal/chat/attachments/42","bytes":"1024"})" << ""
                                           << qint64(0);
        QTest::newRow("id zero") << R"({"id":0,"url":"/internal/chat/attachments/0"})" << "" << qint64(0);
        QTest::newRow("20 digits") << R"({"id":"12345678901234567890","url":"/internal/chat/attachments/12345678901234567890"})"
                                   << "" << qint64(0);
        QTest::newRow("no url") << R"({"id":41})" << "" << qint64(0);
    }

    void attachments()
    {
        QFETCH(QString, attachment);
        QFETCH(QString, path);
        QFETCH(qint64, bytes);
        const InternalAttachment a = InternalAttachment::fromJson(json::parse(attachment.toStdString()));
        // An unusable address doesn't throw. The empty path is the sign that the attachment can't
        // be fetched, and the message around it stays readable.
        QCOMPARE(a.path, path);
        QCOMPARE(a.bytes, bytes);
    }

    void workCards_data()
    {
        QTest::addColumn<QString>("tasks");
        QTest::addColumn<QStringList>("ids");
        // The id has no quotes in the template, so a row decides its type: 5 gives a number, while
        // "\"0123\"" gives text.
        const char *card = R"({"id":%1,"chat_message_id":"%2","title":"%3"})";
        const auto c = [card](const char *id, const char *message = "9", const char *title = "Việc") {
            // The call with several arguments fills all places in one pass, so a percent sign
            // inside a title would not be taken for a place to fill.
            return QString::fromUtf8(card).arg(QString::fromUtf8(id), QString::fromUtf8(message), QString::fromUtf8(title));
        };
        QTest::newRow("one") << "[" + c("5") + "]" << QStringList{"5"};
        // Too many cards give none at all; the list isn't cut down to the first few.
        QTest::newRow("four valid") << "[" + c("1") + "," + c("2") + "," + c("3") + "," + c("4") + "]" << QStringList{};
        // The first card belongs to message 8, not 9, and the second has a leading zero, so of the
        // three only card 3 is left.
        QTest::newRow("another message, leading zero, one valid")
            << "[" + c("1", "8") + "," + c("\"0123\"") + "," + c("3") + "]" << QStringList{"3"};
        // The second card has another title but the same id, so the id alone decides what is a
        // repeat.
        QTest::newRow("same id twice") << "[" + c("5") + "," + c("5", "9", "Khác") + "]" << QStringList{"5"};
        // The same 19 digits would be a valid message id; a card follows the shorter limit for
        // tasks.
        QTest::newRow("19 digits") << "[" + c("\"1234567890123456789\"") + "]" << QStringList{};
        QTest::newRow("no title") << "[" + c("5", "9", "") + "]" << QStringList{};
        // An entry that isn't a map is passed over here, and the valid card after it is still
        // read.
        QTest::newRow("not a map skipped") << "[3," + c("5") + "]" << QStringList{"5"};
        QTest::newRow("not a list") << "{}" << QStringList{};
    }

    void workCards()
    {
        QFETCH(QString, tasks);
        QFETCH(QStringList, ids);
        // The host message has id 9, the default message id in the card helper, so cards belong to
        // it unless a row says otherwise.
        const QString message = QStringLiteral(R"({"id":9,"work_tasks":%1})").arg(tasks);
        const InternalMessage m = InternalMessage::fromJson(json::parse(message.toStdString()));
        QStringList got;
        for (const InternalTask &t : m.workTaskCards)
            got.append(t.id);
        QCOMPARE(got, ids);
    }

    void recalledMessageHasNoCards()
    {
        // The card would be valid on its own, with a proper id, the right message and a title, so
        // its absence is due to the recall.
        const InternalMessage m = InternalMessage::fromJson(parse(
            R"({"id":9,"recalled_at":"2026-01-01T00:00:00Z","pinned":true,"work_tasks":[{"id":5,"chat_message_id":9,"title":"x"}]})"));
        QVERIFY(m.recalled);
        QVERIFY(m.pinned);
        QVERIFY(m.workTaskCards.isEmpty());
        // A recall needs a readable time. Text that is no date leaves the message as it was, not
        // recalled.
        QVERIFY(!InternalMessage::fromJson(parse(R"({"id":9,"recalled_at":"soon"})")).recalled);
    }

    void avatars_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("uploads") << "/uploads/a/b.png" << true;
        QTest::newRow("assets") << "/assets/x_1-2.jpg" << true;
        // The path begins in an allowed folder, so checking the beginning alone would accept it; a
        // step up to the parent has to be looked for separately.
        QTest::newRow("climbs") << "/uploads/../secret.png" << false;
        QTest::newRow("double slash") << "/uploads//x.png" << false;
        QTest::newRow("other folder") << "/private/x.png" << false;
        QTest::newRow("space") << "/uploads/a b.png" << false;
        // In many regular expression dialects, a closing $ also matches just before a final line
        // break, so a pattern anchored that way would let this row through. The literal isn't raw,
        // so it holds a real line break.
        QTest::newRow("final line break") << "/uploads/a.png\n" << false;
        QTest::newRow("absolute") << "https://evil.example/uploads/x.png" << false;
        QTest::newRow("empty") << "" << false;
    }

    void avatars()
    {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        const std::optional<QString> address = internalAvatarUrl(path);
        // Compared first, so a row with a wrong verdict stops here before the address is looked
        // at.
        QCOMPARE(address.has_value(), allowed);
        if (address)
            QVERIFY(address->endsWith(path));
    }

    // The two lookups treat an unknown code differently: a status always gets a label, if only the
    // one for unknown, while a priority without a label gives empty text, so medium shows nothing.
    void labels()
    {
        QCOMPARE(internalTaskStatus(QStringLiteral("submitted")), QStringLiteral("Chờ duyệt"));
        QCOMPARE(internalTaskStatus(QStringLiteral("archived")), QStringLiteral("Chưa rõ trạng thái"));
        QCOMPARE(internalTaskStatus(QString()), QStringLiteral("Chưa rõ trạng thái"));
        QCOMPARE(internalTaskPriority(QStringLiteral("urgent")), QStringLiteral("Khẩn"));
        QVERIFY(internalTaskPriority(QStringLiteral("medium")).isEmpty());
    }
};

// These readers need no window system, so the guiless main is enough. The moc include has to
// follow the class, whose Q_OBJECT stands in this source file.
QTEST_GUILESS_MAIN(InternalModelsTest)
#include "internal_models_test.moc"
