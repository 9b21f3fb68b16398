/*
 * Checks how a conversation is read from JSON, what it works out from its fields and its two ways
 * of writing: as a JSON object and straight to text. Tables of JSON and reader functions cover the
 * fields, while the round trips write, read and write again; their rows also feed the test of the
 * direct text. Another test reads several records with one shared ConversationListTexts and
 * expects the same result as reading each alone. The last tests use MessengerWindow and its state
 * without a conversation: reading, state at a given time and error codes. Slots share no state.
 */
#include "core/models/conversation.h"

#include "record_test_util.h"

#include <QtTest>

#include <functional>

using namespace vudar;
using vudar::testing::opt;

namespace {

const auto parse = vudar::testing::parseRecord<Conversation>;

// Meant for the fixed ISO times written in the tests, which are plain ASCII. A text that can't be
// read would give an invalid QDateTime, not an error.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

using Read = std::function<QVariant(const Conversation &)>;

} // namespace

// Needed for the same reason as any custom column type: addColumn and QFETCH find the reader
// through Qt's meta-type system.
Q_DECLARE_METATYPE(Read)

class ConversationTest : public QObject {
    Q_OBJECT

private slots:
    // Works as a table of JSON, reader and expected value. An invalid QVariant as the expected
    // value means that the optional field is absent.
    void fields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Read>("read");
        QTest::addColumn<QVariant>("expected");

        const Read id = [](const Conversation &c) { return QVariant(c->id); };
        const Read name = [](const Conversation &c) { return QVariant(c->customerName); };
        const Read avatar = [](const Conversation &c) { return opt(c->customerAvatarUrl); };
        const Read owner = [](const Conversation &c) { return opt(c->ownerName); };
        const Read assignee = [](const Conversation &c) { return opt(c->assignedUserId); };
        const Read confirmed = [](const Conversation &c) { return QVariant(c->assignmentConfirmed); };
        // Readers such as this one call a method, so the rows also cover what is computed from
        // several fields, not only what is stored.
        const Read label = [](const Conversation &c) { return QVariant(c->assignmentLabel()); };
        const Read hasPhone = [](const Conversation &c) { return QVariant(c->hasPhone); };
        const Read phone = [](const Conversation &c) { return opt(c->customerPhone); };
        const Read updated = [](const Conversation &c) { return QVariant(c->updatedAt.toString(Qt::ISODateWithMs)); };
        const Read status = [](const Conversation &c) { return QVariant(c->status); };
        const Read sla = [](const Conversation &c) { return vudar::testing::optTime(c->slaDueAt); };
        // Keeps three answers apart: absent, false and true. Dereferencing is allowed only after
        // the check, as the field is an optional.
        const Read overdue = [](const Conversation &c) { return c->isSlaOverdue ? QVariant(*c->isSlaOverdue) : QVariant(); };
        const Read unread = [](const Conversation &c) { return QVariant(c->unreadCount); };
        const Read lockVersion = [](const Conversation &c) { return QVariant(c->inboxStageLockVersion); };
        const Read thumbnail = [](const Conversation &c) { return opt(c->lastMessageThumbnailPath()); };
        const Read poster = [](const Conversation &c) { return opt(c->lastMessageVideoPosterPath()); };
        const Read direct = [](const Conversation &c) { return QVariant(c->isDirectMessenger()); };
        const Read recruitment = [](const Conversation &c) { return QVariant(c->isRecruitmentLead()); };
        const Read window = [](const Conversation &c) { return QVariant(c->messengerWindow.has_value()); };

        // A null id counts as missing, so the next key is tried, and the number 42 is held as
        // text.
        QTest::newRow("id from conversation_id when id is null") << QByteArray(R"({"id":null,"conversation_id":42})") << id << QVariant("42");
        QTest::newRow("default customer name") << QByteArray("{}") << name << QVariant("Khách hàng");
        QTest::newRow("customer name from name") << QByteArray(R"({"contact_name":null,"name":"An"})") << name << QVariant("An");
        // Each candidate has to be a text with something in it: the blank one and the number 5 are
        // passed over, and the third is trimmed.
        QTest::newRow("avatar skips blank and non-text")
            << QByteArray(R"({"contact_avatar":"  ","customer_avatar_url":5,"avatar_url":" /media/b.png "})") << avatar
            << QVariant("/media/b.png");

        // This group separates "nobody is assigned" from "not known". 0, "0" and null all say
        // nobody: the assignment is confirmed, there is no user id, and an owner_name sent along
        // is dropped.
        QTest::newRow("assignee 0 drops the owner") << QByteArray(R"({"assigned_user_id":0,"owner_name":"Bình"})") << owner << QVariant();
        QTest::newRow("assignee 0 is no user") << QByteArray(R"({"assigned_user_id":0,"owner_name":"Bình"})") << assignee << QVariant();
        QTest::newRow("assignee 0 is confirmed") << QByteArray(R"({"assigned_user_id":0,"owner_name":"Bình"})") << confirmed << QVariant(true);
        QTest::newRow("assignee 0 is unassigned") << QByteArray(R"({"assigned_user_id":0,"owner_name":"Bình"})") << label
                                                  << QVariant("Chưa phân công");
        QTest::newRow("assignee text 0 is confirmed") << QByteArray(R"({"assigned_user_id":"0"})") << confirmed << QVariant(true);
        QTest::newRow("assignee null is confirmed") << QByteArray(R"({"assigned_user_id":null})") << confirmed << QVariant(true);
        // A value that is present but unreadable also drops the owner, yet confirms nothing, as
        // the next row shows.
        QTest::newRow("assignee abc drops the owner") << QByteArray(R"({"assigned_user_id":"abc","owner_name":"Bình"})") << owner << QVariant();
        QTest::newRow("assignee abc is not confirmed") << QByteArray(R"({"assigned_user_id":"abc"})") << confirmed << QVariant(false);
        // An id may not start with a zero, so "012" is unreadable and is not taken as 12.
        QTest::newRow("assignee with leading zero") << QByteArray(R"({"assigned_user_id":"012"})") << confirmed << QVariant(false);
        // Without the key nothing is said about the assignee. The assignment is unconfirmed, but
        // an owner name is kept, trimmed and used as the label, as the next row shows.
        QTest::newRow("assignee missing is not confirmed") << QByteArray(R"({"owner_name":"Bình"})") << confirmed << QVariant(false);
        QTest::newRow("owner without assignee key") << QByteArray(R"({"owner_name":" Bình "})") << label << QVariant("Bình");
        QTest::newRow("assignee trimmed") << QByteArray(R"({"assigned_user_id":" 12 "})") << assignee << QVariant("12");
        QTest::newRow("assignee with a letter after digits") << QByteArray(R"({"assigned_user_id":"12a"})") << assignee << QVariant();
        // The JSON parser reads 12.0 as a floating-point number, and only whole numbers or digit
        // texts count as ids. The plain 12 in the next row is accepted.
        QTest::newRow("assignee real number") << QByteArray(R"({"assigned_user_id":12.0})") << assignee << QVariant();
        QTest::newRow("assignee number is confirmed") << QByteArray(R"({"assigned_user_id":12})") << confirmed << QVariant(true);
        // Someone is assigned but no name came, so the label falls back to a general text instead
        // of the one for unassigned.
        QTest::newRow("assigned without a name") << QByteArray(R"({"assigned_user_id":12})") << label << QVariant("Đã phân công");
        // Here the presence of the key decides, not its value: a null assigned_name hides
        // owner_name. The customer name works the other way round, where a null contact_name lets
        // name through.
        QTest::newRow("assigned_name null wins over owner_name")
            << QByteArray(R"({"assigned_user_id":12,"assigned_name":null,"owner_name":"Bình"})") << owner << QVariant();
        QTest::newRow("assigned_name first") << QByteArray(R"({"assigned_name":"Chi","owner_name":"Bình"})") << owner << QVariant("Chi");
        QTest::newRow("blank owner is none") << QByteArray(R"({"owner_name":"   "})") << owner << QVariant();

        // A phone number is stronger than the flag: has_phone says no, but the number makes it
        // true.
        QTest::newRow("has_phone no with a phone") << QByteArray(R"({"has_phone":"no","phone_normalized":"0901234567"})") << hasPhone
                                                   << QVariant(true);
        QTest::newRow("has_phone yes") << QByteArray(R"({"has_phone":" YES "})") << hasPhone << QVariant(true);
        // A phone of blanks counts as none, so it can't turn the flag on.
        QTest::newRow("blank phone is no phone") << QByteArray(R"({"phone_normalized":"  "})") << hasPhone << QVariant(false);
        QTest::newRow("phone as given") << QByteArray(R"({"customer_phone":"+84 90 123"})") << phone << QVariant("+84 90 123");

        // Without any time the epoch is used, not the current time that a chat message gets for an
        // unreadable sent_at.
        QTest::newRow("no time at all") << QByteArray("{}") << updated << QVariant("1970-01-01T00:00:00.000Z");
        // An unreadable last_message_at is skipped and updated_at is tried next. Its text has no
        // zone and is taken as UTC.
        QTest::newRow("unreadable last_message_at falls to updated_at")
            << QByteArray(R"({"last_message_at":"soon","updated_at":"2025-03-01 08:00:00"})") << updated
            << QVariant("2025-03-01T08:00:00.000Z");
        // 08:00 at +07:00 is 01:00 UTC.
        QTest::newRow("last_message_at with zone") << QByteArray(R"({"last_message_at":"2025-03-01T08:00:00+07:00"})") << updated
                                                   << QVariant("2025-03-01T01:00:00.000Z");

        QTest::newRow("status default") << QByteArray("{}") << status << QVariant("new");
        // The stage name comes before the assignment state, and the next row shows the assignment
        // state coming before the plain status.
        QTest::newRow("status from stage name") << QByteArray(R"({"inbox_stage_name":"Mới","assignment_state":"assigned"})") << status
                                                << QVariant("Mới");
        QTest::newRow("status from assignment state") << QByteArray(R"({"assignment_state":"assigned","status":"open"})") << status
                                                      << QVariant("assigned");

        // The effective time wins although sla_due_at is earlier and comes first in the object, so
        // neither key order nor the earlier date decides.
        QTest::newRow("effective due time first")
            << QByteArray(R"({"sla_due_at":"2025-01-01T00:00:00Z","effective_sla_due_at":"2025-01-02T00:00:00Z"})") << sla
            << QVariant("2025-01-02T00:00:00.000Z");
        QTest::newRow("without is_sla_overdue") << QByteArray("{}") << overdue << QVariant();
        // A null is an answer, false, while the missing key in the row before leaves the field
        // absent.
        QTest::newRow("is_sla_overdue null") << QByteArray(R"({"is_sla_overdue":null})") << overdue << QVariant(false);
        QTest::newRow("is_sla_overdue 1") << QByteArray(R"({"is_sla_overdue":1})") << overdue << QVariant(true);

        QTest::newRow("unread as text") << QByteArray(R"({"unread_count":" 7 "})") << unread << QVariant(qint64(7));
        // A count that can't be read becomes 0, and the record is still read.
        QTest::newRow("unread unreadable") << QByteArray(R"({"unread_count":"many"})") << unread << QVariant(qint64(0));
        // The fraction is cut off, not rounded: 3.9 gives 3.
        QTest::newRow("lock version real") << QByteArray(R"({"inbox_stage_lock_version":3.9})") << lockVersion << QVariant(qint64(3));

        QTest::newRow("thumbnail") << QByteArray(R"({"last_message_thumbnail_attachment_id":9})") << thumbnail
                                   << QVariant("/attachments/9");
        // Follows the same rule as the assignee: a leading zero makes it no id, and so there is no
        // path.
        QTest::newRow("thumbnail leading zero") << QByteArray(R"({"last_message_thumbnail_attachment_id":"0123"})") << thumbnail
                                                << QVariant();
        // The longest id accepted has 19 digits. This one still fits a signed 64-bit integer,
        // while the 20-digit one in the next row does not.
        QTest::newRow("thumbnail 19 digits") << QByteArray(R"({"last_message_thumbnail_attachment_id":"1234567890123456789"})")
                                             << thumbnail << QVariant("/attachments/1234567890123456789");
        QTest::newRow("thumbnail 20 digits") << QByteArray(R"({"last_message_thumbnail_attachment_id":"12345678901234567890"})")
                                             << thumbnail << QVariant();
        QTest::newRow("poster") << QByteArray(R"({"last_message_video_poster_attachment_id":"77"})") << poster
                                << QVariant("/attachments/77?variant=poster");

        QTest::newRow("direct messenger")
            << QByteArray(R"({"connector_key":"facebook","channel_type":"facebook_page","conversation_type":"direct"})") << direct
            << QVariant(true);
        // Differs from the row above only in conversation_type, so the connector and channel alone
        // do not make a direct messenger conversation.
        QTest::newRow("messenger comment thread")
            << QByteArray(R"({"connector_key":"facebook","channel_type":"facebook_page","conversation_type":"comment"})") << direct
            << QVariant(false);
        QTest::newRow("recruitment lead") << QByteArray(R"({"lead_status":"interview"})") << recruitment << QVariant(true);
        QTest::newRow("plain lead") << QByteArray("{}") << recruitment << QVariant(false);
        // A text in place of the map gives no window at all. An empty map does give one, with the
        // state unknown, as windowRead shows.
        QTest::newRow("window that is not a map") << QByteArray(R"({"messenger_window":"open"})") << window << QVariant(false);
    }

    void fields()
    {
        QFETCH(QByteArray, json);
        QFETCH(Read, read);
        QFETCH(QVariant, expected);
        QCOMPARE(read(parse(json)), expected);
    }

    // What is written reads back as the same conversation.
    void roundTrip_data()
    {
        // Rows added here are also run by storedTextIsTheSerializedForm, which calls this function
        // to fill its own table.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray("{}");
        // The written form must not carry a null assigned_user_id here: read back, that would mean
        // nobody and the owner's name would be lost.
        QTest::newRow("owner without assignee") << QByteArray(R"({"id":"5","owner_name":"Bình"})");
        QTest::newRow("status without assignment state") << QByteArray(R"({"id":"5","status":"closed"})");
        // The assignment state is the stronger source, so the status read is "assigned" and
        // "closed" is not kept. The second reading must come to the same result.
        QTest::newRow("status with assignment state") << QByteArray(R"({"id":"5","assignment_state":"assigned","status":"closed"})");
        QTest::newRow("assigned") << QByteArray(R"({"id":"5","assigned_user_id":"12","assigned_name":"Chi"})");
        // Uses server keys, numbers sent as text, a time with an offset and a flag sent as "true".
        // The assignee is left to the row above.
        QTest::newRow("full") << QByteArray(R"({"id":7,"contact_name":"An","contact_avatar":"/media/b.png","connector_name":"Facebook",
            "channel_name":"Trang A","last_message_preview":"[Ảnh]","last_message_type":"image",
            "last_message_thumbnail_attachment_id":"9","last_message_video_poster_attachment_id":"10",
            "phone_normalized":"0901234567","contact_id":"33","contact_status":"candidate","channel_id":"4",
            "connector_key":"facebook","channel_type":"facebook_page","conversation_type":"direct","priority":"high",
            "assignment_state":"assigned","inbox_stage_id":"2","inbox_stage_name":"Đang tư vấn","inbox_stage_color":"red",
            "inbox_stage_lock_version":"4","assignment_response_due_at":"2025-05-01T10:00:00+07:00","is_sla_overdue":"true",
            "last_customer_inbound_at":"2025-05-01T01:00:00Z","messenger_window":{"state":"open",
            "expires_at":"2025-05-02T01:00:00Z","last_customer_message_at":"2025-05-01T01:00:00Z"},
            "is_answered":true,"last_message_at":"2025-05-01T01:02:03.456Z","unread_count":3})");
    }

    void roundTrip()
    {
        QFETCH(QByteArray, json);
        // The first writing turns the input into the stored form, and from there on nothing may
        // change.
        const boost::json::object written = parse(json).toJson();
        const Conversation reread = Conversation::fromJson(written);
        QCOMPARE(vudar::testing::serialized(reread.toJson()),
                 vudar::testing::serialized(written));
        // Two equal writings show only that the form is stable; a value lost in the first would be
        // missing from both. These values are therefore checked against a fresh reading of the
        // input.
        QCOMPARE(reread->assignmentLabel(), parse(json)->assignmentLabel());
        // Compared as optionals, so a flag that was absent must stay absent and not turn into
        // false.
        QCOMPARE(reread->isSlaOverdue, parse(json)->isSlaOverdue);
        QCOMPARE(reread->status, parse(json)->status);
        QCOMPARE(reread->assignmentState, parse(json)->assignmentState);
    }

    // The stored text is written without building the object; it must be the object's own text.
    void storedTextIsTheSerializedForm_data()
    {
        // Takes over the table with its json column, so only a row of the same shape can be added
        // after it.
        roundTrip_data();
        // Holds what is hard to write by hand: quotes, backslashes, short escapes, control
        // characters, DEL, a slash that needs no escape and an emoji of four UTF-8 bytes. The
        // numbers sit at the edges of 64 bits: one above the lowest signed value and the highest
        // unsigned one. Serialising the object gives valid JSON for the parser.
        const boost::json::object escapes{{"id", "a\"b"},
                                          {"contact_name", "Lan \\ \"Hà\"\n\t\b\f\r\x01\x1f\x7f/"},
                                          {"last_message_preview", "😀 Dạ"},
                                          {"inbox_stage_lock_version", -9223372036854775807LL},
                                          {"unread_count", 18446744073709551615ULL}};
        QTest::newRow("escapes") << QByteArray::fromStdString(boost::json::serialize(escapes));
    }

    void storedTextIsTheSerializedForm()
    {
        QFETCH(QByteArray, json);
        const Conversation conversation = parse(json);
        // Ties the direct writer to toJson: a field added to or changed in one of them has to be
        // matched in the other, down to the order of the keys and the escapes.
        QCOMPARE(QString::fromStdString(conversation.toJsonText()), vudar::testing::serialized(conversation.toJson()));
    }

    // Fields no server answer gives: an unpaired surrogate, times outside four-digit years, an invalid time.
    void storedTextOfUnusualFields()
    {
        // Filled directly and not by parse, because these values can't be expected from JSON
        // input.
        Conversation::Data data;
        // Half of a surrogate pair has no valid UTF-8 form, so both writers must treat it in the
        // same way. The x shows that the text after it goes on correctly.
        data.customerName = QString(QChar(0xD800)) + QStringLiteral("x");
        data.lastMessage = QString(QChar(0xDC00));
        // A high surrogate at the end, and one before a pair.
        data.ownerName = QStringLiteral("a") + QChar(0xD83D);
        // The first 0xDBFF stands alone; the second forms a pair with 0xDFFF, U+10FFFF, the
        // highest code point. A writer that took the first two together would go wrong. 0x7FF is
        // the last character of two UTF-8 bytes and 0x800 the first of three.
        data.pageName = QString(QChar(0xDBFF)) + QChar(0xDBFF) + QChar(0xDFFF) + QChar(0x7FF) + QChar(0x800);
        // A five-digit year, and a negative one below, do not fit a fixed yyyy-MM-dd layout.
        data.slaDueAt = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
        data.lastCustomerInboundAt = QDateTime(QDate(-5, 3, 1), QTime(1, 2, 3), Qt::UTC);
        // A default QDateTime is invalid, so there is no date to format.
        data.updatedAt = QDateTime();
        // This is one millisecond before the epoch, so -1 in milliseconds. Cutting -1 / 1000
        // towards zero would give second 0 and the wrong day; it has to be rounded down. The empty
        // last member leaves the last customer time absent.
        data.messengerWindow = MessengerWindow{MessengerWindowState::expiring, QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC), {}};
        const Conversation conversation(std::move(data));
        QCOMPARE(QString::fromStdString(conversation.toJsonText()), vudar::testing::serialized(conversation.toJson()));
    }

    // Records of one list read with shared texts read as each does alone: a text that an earlier
    // record named is shared, one that differs (or is missing, null or a number) is not.
    void listRecordsReadAsAlone()
    {
        // Neighbours are made to be nearly equal: the second record repeats the connector but
        // changes the page, pads the name with blanks, sends the stage id as a number and the
        // contact status as null. The third has no page and an empty priority. The fourth returns
        // to the page of the second and the priority of the first.
        const boost::json::value list = boost::json::parse(R"([
            {"id":1,"connector_name":"Messenger","channel_name":"Trang A","assigned_user_id":3,"assigned_name":"Minh",
             "inbox_stage_name":"Mới","inbox_stage_id":"3","priority":"high","contact_status":"candidate","channel_id":12},
            {"id":2,"connector_name":"Messenger","channel_name":"Trang B","assigned_user_id":3,"assigned_name":" Minh ",
             "inbox_stage_name":"Mới","inbox_stage_id":3,"priority":"high","contact_status":null,"channel_id":"12"},
            {"id":3,"connector_name":"Zalo","assigned_user_id":3,"assigned_name":"Minh","assignment_state":"assigned",
             "inbox_stage_id":"3","priority":"","contact_status":"candidate","last_message_type":"text"},
            {"id":4,"connector_name":"Zalo","channel_name":"Trang B","assigned_user_id":3,"assigned_name":"Minh",
             "assignment_state":"assigned","priority":"high","last_message_type":"text"}])");
        // Must live across the whole loop, since it carries the texts from one record to the next.
        // A new one for each record would leave nothing to share.
        ConversationListTexts texts;
        QList<Conversation> read;
        for (const boost::json::value &item : list.as_array()) {
            const Conversation shared = Conversation::fromJson(item.as_object(), texts);
            // Reads the same item without the shared texts, as the standard that the shared
            // reading has to meet.
            const Conversation alone = Conversation::fromJson(item.as_object());
            QCOMPARE(QString::fromStdString(shared.toJsonText()), QString::fromStdString(alone.toJsonText()));
            read.append(shared);
        }
        // One copy of a text however far apart its records are.
        QCOMPARE(read.at(3)->pageName->constData(), read.at(1)->pageName->constData());
        // Compares addresses, not contents: QString copies share one buffer, so equal pointers
        // show that no second copy was made. The empty priority of the third record lies in
        // between and must not break the sharing.
        QCOMPARE(read.at(3)->priority.constData(), read.at(0)->priority.constData());
        // The third record names no page, so it must not take over "Trang B" from the record
        // before it.
        QVERIFY(read.at(2)->pageName != read.at(1)->pageName);
    }

    void writtenKeys()
    {
        // Only the effective due time is given, without a zone. It is read as UTC and then written
        // under both due-time keys.
        const boost::json::object full = parse(R"({"owner_name":"Bình","effective_sla_due_at":"2025-01-02 03:04:05",
            "connector_key":"zalo","is_sla_overdue":false})")
                                             .toJson();
        // No id with a known owner: a null would read back as "nobody".
        QVERIFY(!full.contains("assigned_user_id"));
        QCOMPARE(full.at("sla_due_at"), boost::json::value("2025-01-02T03:04:05.000Z"));
        QCOMPARE(full.at("effective_sla_due_at"), boost::json::value("2025-01-02T03:04:05.000Z"));
        QCOMPARE(full.at("connector_key"), boost::json::value("zalo"));
        QCOMPARE(full.at("is_sla_overdue"), boost::json::value(false));
        QCOMPARE(full.at("updated_at"), boost::json::value("1970-01-01T00:00:00.000Z"));

        // With nothing read, the three keys checked here are still written as null, while the ones
        // in the loop below are left out. A reader of the stored form has to expect both.
        const boost::json::object bare = parse("{}").toJson();
        QCOMPARE(bare.at("assigned_user_id"), boost::json::value(nullptr));
        QCOMPARE(bare.at("channel_id"), boost::json::value(nullptr));
        QCOMPARE(bare.at("sla_due_at"), boost::json::value(nullptr));
        for (const char *key : {"last_message_type", "contact_id", "connector_key", "channel_type", "conversation_type",
                                "messenger_window", "is_sla_overdue", "last_message_thumbnail_attachment_id"})
            QVERIFY2(!bare.contains(key), key);
    }

    // Every field under its stored key; a dropped key would still read back the same.
    void writtenForm()
    {
        // Numbers, padded text, a flag sent as text and a time with an offset go in, so the
        // expected form below also shows how each value is normalised.
        const Conversation full = parse(R"({"id":7,"contact_name":"An","contact_avatar":"/media/b.png","connector_name":"Facebook",
            "channel_name":"Trang A","assigned_user_id":"12","assigned_name":" Chi ","last_message_preview":"[Ảnh]",
            "last_message_type":"image","last_message_thumbnail_attachment_id":"9","last_message_video_poster_attachment_id":"10",
            "phone_normalized":"0901234567","contact_id":"33","contact_status":"candidate","channel_id":"4",
            "connector_key":"facebook","channel_type":"facebook_page","conversation_type":"direct","priority":"high",
            "assignment_state":"assigned","inbox_stage_id":"2","inbox_stage_name":"Đang tư vấn","inbox_stage_color":"red",
            "inbox_stage_lock_version":"4","assignment_response_due_at":"2025-05-01T10:00:00+07:00","is_sla_overdue":"true",
            "last_customer_inbound_at":"2025-05-01T01:00:00Z","messenger_window":{"state":"open",
            "expires_at":"2025-05-02T01:00:00Z"},"is_answered":true,"last_message_at":"2025-05-01T01:02:03.456Z","unread_count":3})");
        // Server names change to stored ones, such as connector_name to source_name and
        // channel_name to page_name. 10:00 at +07:00 becomes 03:00 UTC under both due-time keys.
        // Some values are derived: has_phone is true because of the number, and status is the
        // stage name, as the input has neither key.
        const boost::json::value expected = boost::json::parse(R"({"id":"7","customer_name":"An",
            "customer_avatar_url":"/media/b.png","source_name":"Facebook","page_name":"Trang A","owner_name":"Chi",
            "assigned_user_id":"12","last_message":"[Ảnh]","last_message_type":"image",
            "last_message_thumbnail_attachment_id":"9","last_message_video_poster_attachment_id":"10",
            "customer_phone":"0901234567","contact_id":"33","contact_status":"candidate","channel_id":"4",
            "connector_key":"facebook","channel_type":"facebook_page","conversation_type":"direct","priority":"high",
            "assignment_state":"assigned","inbox_stage_id":"2","inbox_stage_name":"Đang tư vấn","inbox_stage_color":"red",
            "inbox_stage_lock_version":4,"sla_due_at":"2025-05-01T03:00:00.000Z","effective_sla_due_at":"2025-05-01T03:00:00.000Z",
            "is_sla_overdue":true,"last_customer_inbound_at":"2025-05-01T01:00:00.000Z",
            "messenger_window":{"state":"open","expires_at":"2025-05-02T01:00:00.000Z","last_customer_message_at":null},
            "is_answered":true,"has_phone":true,"updated_at":"2025-05-01T01:02:03.456Z","status":"Đang tư vấn","unread_count":3})");
        // Compared as maps: the order of the keys is no part of the form.
        const boost::json::object written = full.toJson();
        // The written object is passed as the message, so a failure shows what was really written
        // and not just that the two differ.
        QVERIFY2(written == expected.as_object(), qPrintable(vudar::testing::serialized(written)));
    }

    // Copies share one record; a changed conversation is a new one.
    void copiesShareTheRecord()
    {
        const Conversation a = parse(R"({"id":"1"})");
        const Conversation copy = a;
        QVERIFY(copy == a);
        // The two addresses are of the record behind each handle. Being equal, they show that
        // copying a conversation does not copy its fields.
        QCOMPARE(&*copy, &*a);
        // Takes a real copy of the fields, so the change below does not reach the record that a
        // and copy still share.
        Conversation::Data changed = *a;
        changed.unreadCount = 5;
        const Conversation b(std::move(changed));
        QVERIFY(!(b == a));
        QCOMPARE(a->unreadCount, 0);
        // Equality asks whether both hold the same record, not the same contents: two readings of
        // one JSON text are unequal. Code that looks for changes with == must expect this.
        QVERIFY(!(parse(R"({"id":"1"})") == a));
    }

    // The three rows with a zone all mean 10:00 UTC: written with Z, as 17:00 at +07:00, and as
    // 05:00 at -05:00 without a colon.
    void windowRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QVariant>("expiresAt");

        QTest::newRow("utc") << QByteArray(R"({"state":"open","expires_at":"2025-01-01T10:00:00Z"})") << "open"
                             << QVariant("2025-01-01T10:00:00.000Z");
        QTest::newRow("lower-case z") << QByteArray(R"({"state":"open","expires_at":"2025-01-01T10:00:00z"})") << "open"
                                      << QVariant("2025-01-01T10:00:00.000Z");
        QTest::newRow("offset with colon") << QByteArray(R"({"state":"expiring","expires_at":"2025-01-01T17:00:00+07:00"})")
                                           << "expiring" << QVariant("2025-01-01T10:00:00.000Z");
        QTest::newRow("offset without colon") << QByteArray(R"({"state":"open","expires_at":"2025-01-01T05:00:00-0500"})") << "open"
                                              << QVariant("2025-01-01T10:00:00.000Z");
        // A time without a zone is refused here, whereas the conversation's own times without one
        // are read as UTC. The state is kept, only the expiry is absent.
        QTest::newRow("no zone") << QByteArray(R"({"state":"open","expires_at":"2025-01-01T10:00:00"})") << "open" << QVariant();
        // A number is not taken as a time, whatever it may mean.
        QTest::newRow("not text") << QByteArray(R"({"state":"open","expires_at":1735725600})") << "open" << QVariant();
        // State names are matched with their case, and an unrecognised one gives unknown instead
        // of failing.
        QTest::newRow("state in capitals") << QByteArray(R"({"state":"Open"})") << "unknown" << QVariant();
        QTest::newRow("no state") << QByteArray("{}") << "unknown" << QVariant();
    }

    void windowRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, state);
        QFETCH(QVariant, expiresAt);
        const auto window = MessengerWindow::fromJson(boost::json::parse(json.toStdString()));
        // fromJson returns an optional, so this check has to come before the window is
        // dereferenced.
        QVERIFY(window);
        QCOMPARE(window->state.name(), state);
        QCOMPARE(vudar::testing::optTime(window->expiresAt), expiresAt);
        // Writes and reads once more. Comparing with the first reading also covers an absent
        // expiry, which must stay absent.
        const auto reread = MessengerWindow::fromJson(boost::json::value(window->toJson()));
        QCOMPARE(reread->state, window->state);
        QCOMPARE(reread->expiresAt, window->expiresAt);
    }

    void stateAt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("secondsLeft");
        QTest::addColumn<QString>("expected");

        // One hour is the limit and belongs to expiring: 3600 seconds left is expiring, 3601 is
        // still open.
        QTest::newRow("an hour ahead") << "open" << QVariant(3600) << "expiring";
        QTest::newRow("an hour and a second ahead") << "open" << QVariant(3601) << "open";
        // A stored expiring is not raised to open again, even with two hours left.
        QTest::newRow("stored expiring far ahead") << "expiring" << QVariant(7200) << "expiring";
        // The moment of expiry itself already counts as expired, so zero seconds left is not
        // expiring.
        QTest::newRow("now") << "open" << QVariant(0) << "expired";
        QTest::newRow("past") << "expiring" << QVariant(-5) << "expired";
        // Without an expiry a stored open can't be confirmed and becomes unknown.
        QTest::newRow("no expiry") << "open" << QVariant() << "unknown";
        // A stored expired is final: it holds with an expiry two hours ahead and, in the next row,
        // with none.
        QTest::newRow("stored expired") << "expired" << QVariant(7200) << "expired";
        QTest::newRow("stored expired without expiry") << "expired" << QVariant() << "expired";
        QTest::newRow("stored unknown") << "unknown" << QVariant(7200) << "unknown";
    }

    void stateAt()
    {
        QFETCH(QString, stored);
        QFETCH(QVariant, secondsLeft);
        QFETCH(QString, expected);
        // A fixed moment is passed in, so the result depends on the row alone and the one-second
        // steps around the limits stay exact.
        const QDateTime now = utc("2025-06-01T12:00:00.000Z");
        MessengerWindow window;
        // Dereferenced without a check, so a row's stored name has to be one that fromName knows.
        window.state = *MessengerWindowState::fromName(stored);
        // An invalid cell leaves expiresAt empty, which is how the rows without an expiry are
        // made.
        if (secondsLeft.isValid())
            window.expiresAt = now.addSecs(secondsLeft.toInt());
        QCOMPARE(window.stateAt(now).name(), expected);
    }

    // Only expired and unknown count as failures. Codes for open and expiring name real states but
    // give none here, and neither does a foreign code or an absent one. Letter case is ignored,
    // unlike in state names.
    void fromErrorCode_data()
    {
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("expired") << QVariant("messenger_window_expired") << QVariant("expired");
        QTest::newRow("meta code in capitals") << QVariant("META_10_2018278") << QVariant("expired");
        QTest::newRow("unknown") << QVariant("Messenger_Window_Unknown") << QVariant("unknown");
        QTest::newRow("open is no failure") << QVariant("messenger_window_open") << QVariant();
        QTest::newRow("expiring is no failure") << QVariant("messenger_window_expiring") << QVariant();
        QTest::newRow("other") << QVariant("rate_limited") << QVariant();
        QTest::newRow("none") << QVariant() << QVariant();
    }

    void fromErrorCode()
    {
        QFETCH(QVariant, code);
        QFETCH(QVariant, expected);
        const auto state = MessengerWindowState::fromErrorCode(code.isValid() ? std::optional(code.toString()) : std::nullopt);
        QCOMPARE(state ? QVariant(state->name()) : QVariant(), expected);
        // Several codes can lead to one state, so the way back is checked from the state: its own
        // errorCode has to be read as the same state. For the META row the code returned need not
        // be the one that came in.
        if (state)
            QCOMPARE(MessengerWindowState::fromErrorCode(state->errorCode()), state);
    }
};

// Needs no display, as QCoreApplication is enough for these records. Having its own main makes
// this a separate test program.
QTEST_GUILESS_MAIN(ConversationTest)
#include "conversation_test.moc"
