/*
 * Checks how a chat message is read from JSON, what it derives from its fields and what it writes
 * back. Most tests come in pairs: a slot ending in _data fills a table, and Qt Test then runs the
 * slot of the same name once per row, which fetches the columns by name. The JSON goes through
 * parse, and the result is compared through a reader function, through describe or by feeding
 * toJson back into fromJson. The last three pairs call MessageMedia and ChatAttachment directly,
 * without a message. No state is kept between slots, so each can run alone.
 */
#include "core/models/chat_message.h"

#include "record_test_util.h"

#include <QtTest>

#include <functional>

using namespace vudar;
using vudar::testing::opt;

namespace {

// Fixes the record type once, so the tests below pass only JSON text, as a QByteArray or as a
// literal.
const auto parse = vudar::testing::parseRecord<ChatMessage>;

// An attachment as "url|mime|name|type", absent parts empty.
QString describe(const ChatAttachment &a)
{
    // Four parts always give three bars, so a part is known by its position: a URL alone reads
    // "/media/x|||". An absent part and an empty one look alike here; writtenForm and writtenKeys
    // are the tests that tell null from a missing key.
    return QStringList{a.mediaUrl, a.mimeType.value_or(QString()), a.originalName.value_or(QString()),
                       a.attachmentType.value_or(QString())}
        .join(u'|');
}

// Keeps the list order, so a comparison also fails when the right attachments come in the wrong
// order.
QStringList describe(const QList<ChatAttachment> &list)
{
    QStringList out;
    for (const ChatAttachment &a : list)
        out << describe(a);
    return out;
}

using Read = std::function<QVariant(const ChatMessage &)>;

} // namespace

// Lets a std::function travel in a test table column. The macro specialises a Qt template, so it
// has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Read)

class ChatMessageTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names the JSON, the reader to apply and the value to expect. Readers return
    // QVariant so that text, enums and times fit one column; an invalid QVariant means that the
    // field is absent, which differs from an empty text.
    void fields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Read>("read");
        QTest::addColumn<QVariant>("expected");

        const Read id = [](const ChatMessage &m) { return QVariant(m->id); };
        const Read localId = [](const ChatMessage &m) { return opt(m->localId); };
        const Read direction = [](const ChatMessage &m) { return QVariant(int(m->direction)); };
        const Read text = [](const ChatMessage &m) { return opt(m->text); };
        const Read status = [](const ChatMessage &m) { return QVariant(m->deliveryStatus); };
        // Compared as text because the trailing Z also shows that the time is held in UTC, which
        // comparing two instants would not.
        const Read created = [](const ChatMessage &m) { return QVariant(m->createdAt.toString(Qt::ISODateWithMs)); };
        const Read windowFailure = [](const ChatMessage &m) {
            const auto state = m->messengerWindowFailure();
            return state ? QVariant(state->name()) : QVariant();
        };
        const Read comment = [](const ChatMessage &m) {
            return m->providerCommentState ? QVariant(m->providerCommentState->label()) : QVariant();
        };
        // The enum is cast to int here and in the direction reader, so both sides of the
        // comparison hold the same type.
        const QVariant inbound(int(MessageDirection::inbound));
        const QVariant outbound(int(MessageDirection::outbound));
        const QVariant internal(int(MessageDirection::internal));

        // The id arrives as the number 91 and is held as the text "91".
        QTest::newRow("id from message_id") << QByteArray(R"({"message_id":91})") << id << QVariant("91");
        QTest::newRow("local id from client_message_id") << QByteArray(R"({"client_message_id":"u-1"})") << localId << QVariant("u-1");
        QTest::newRow("note by type") << QByteArray(R"({"type":"internal_note"})") << direction << internal;
        // Names are matched with their case: "Outbound" is not recognised, there is no type to
        // turn to, and the default inbound remains.
        QTest::newRow("direction in capitals") << QByteArray(R"({"direction":"Outbound"})") << direction << inbound;
        // A readable direction wins over the type. In the next row direction is null, so the type
        // decides.
        QTest::newRow("direction outbound") << QByteArray(R"({"direction":"outbound","type":"internal_note"})") << direction << outbound;
        QTest::newRow("null direction falls to type") << QByteArray(R"({"direction":null,"type":"outbound"})") << direction << outbound;
        QTest::newRow("no direction") << QByteArray("{}") << direction << inbound;
        QTest::newRow("text from body") << QByteArray(R"({"body":"Chào","text":"x"})") << text << QVariant("Chào");
        QTest::newRow("text from message") << QByteArray(R"({"message":"Alo"})") << text << QVariant("Alo");
        QTest::newRow("status default") << QByteArray("{}") << status << QVariant("sent");
        QTest::newRow("status from status") << QByteArray(R"({"status":"failed"})") << status << QVariant("failed");
        // sent_at wins over created_at. It has a space for the T and no zone, and is read as UTC.
        QTest::newRow("sent_at first") << QByteArray(R"({"sent_at":"2025-02-03 04:05:06","created_at":"2020-01-01T00:00:00Z"})")
                                       << created << QVariant("2025-02-03T04:05:06.000Z");
        QTest::newRow("window failure") << QByteArray(R"({"error_code":"messenger_window_expired"})") << windowFailure
                                        << QVariant("expired");
        QTest::newRow("no window failure") << QByteArray(R"({"error_code":"timeout"})") << windowFailure << QVariant();
        // The label is built from parts joined by " · ": first the visibility, then the edited
        // mark. The next row shows the review notice taking its place after the text for a deleted
        // comment.
        QTest::newRow("comment hidden and edited")
            << QByteArray(R"({"provider_comment_state":{"visibility":"hidden","edited":true}})") << comment
            << QVariant("Đã ẩn trên Facebook · Đã chỉnh sửa");
        QTest::newRow("comment deleted needing review")
            << QByteArray(R"({"provider_comment_state":{"visibility":"deleted","phone_review_required":true}})") << comment
            << QVariant("Đã xóa trên Facebook · giữ lịch sử ERP · Cần kiểm tra lại thông tin liên hệ");
        // The text "true" is not the boolean true, so it adds no edited mark. The state itself is
        // present with an empty label, hence an empty text and not an invalid QVariant.
        QTest::newRow("comment visible") << QByteArray(R"({"provider_comment_state":{"visibility":"visible","edited":"true"}})")
                                         << comment << QVariant("");
        // An unrecognised visibility drops the whole state, just as a value that is not a map does
        // in the row after.
        QTest::newRow("comment visibility in capitals") << QByteArray(R"({"provider_comment_state":{"visibility":"Hidden"}})")
                                                        << comment << QVariant();
        QTest::newRow("comment not a map") << QByteArray(R"({"provider_comment_state":"hidden"})") << comment << QVariant();
    }

    void fields()
    {
        QFETCH(QByteArray, json);
        QFETCH(Read, read);
        QFETCH(QVariant, expected);
        QCOMPARE(read(parse(json)), expected);
    }

    // A sent_at that is present but unreadable does not fall back to the valid created_at; the
    // message gets the current time instead of 2020. As that time can't be known beforehand, it is
    // held between two clock readings, and the first must be taken before parsing.
    void unreadableTimeIsNow()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const ChatMessage m = parse(R"({"sent_at":"yesterday","created_at":"2020-01-01T00:00:00Z"})");
        QVERIFY(m->createdAt >= before);
        QVERIFY(m->createdAt <= QDateTime::currentDateTimeUtc());
    }

    void attachments_data()
    {
        // The attachments column has four parts per item, as describe writes them. The media
        // column has three, the message's own URL, MIME type and name, so a message without media
        // reads "||".
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("attachments");
        QTest::addColumn<QString>("media");

        // The id 55 becomes the path /attachments/55 and the given media_url is ignored. The
        // message has no media of its own, so it takes over the first attachment's values.
        QTest::newRow("server id wins over media_url")
            << QByteArray(R"({"attachments":[{"id":55,"media_url":"/media/x.jpg","mime_type":"image/jpeg"}]})")
            << QStringList{"/attachments/55|image/jpeg||"} << "/attachments/55|image/jpeg|";
        // Neither "0" nor "a1" counts as a server id, so each item keeps its media_url.
        QTest::newRow("id that is no server id")
            << QByteArray(R"({"attachments":[{"id":"0","media_url":"/media/x.jpg"},{"id":"a1","media_url":"/media/y"}]})")
            << QStringList{"/media/x.jpg|||", "/media/y|||"} << "/media/x.jpg||";
        // An item is kept only if it ends up with a URL. The number 3, the empty URL and the lone
        // MIME type are dropped; {"id":7} stays because its id gives one.
        QTest::newRow("items without url and non-objects skipped")
            << QByteArray(R"({"attachments":[3,{"media_url":""},{"mime_type":"image/png"},{"id":7}]})")
            << QStringList{"/attachments/7|||"} << "/attachments/7||";
        // The message's MIME type and name fill the first item kept, not the first in the list:
        // the item with the empty URL is skipped, id 1 receives them and id 2 stays bare. The
        // message's own /media/old gives way to /attachments/1.
        QTest::newRow("message values only for the first kept")
            << QByteArray(R"({"mime_type":"application/pdf","original_name":"cv.pdf","media_url":"/media/old",
                 "attachments":[{"media_url":""},{"id":1,"attachment_type":"file"},{"id":2}]})")
            << QStringList{"/attachments/1|application/pdf|cv.pdf|file", "/attachments/2|||"} << "/attachments/1|application/pdf|cv.pdf";
        // The message's own media is not turned into an attachment; mediaItems does that on
        // demand.
        QTest::newRow("message media without attachments")
            << QByteArray(R"({"media_url":"/media/a.mp4","mime_type":"video/mp4","original_name":"a.mp4"})") << QStringList{}
            << "/media/a.mp4|video/mp4|a.mp4";
        QTest::newRow("attachments not a list") << QByteArray(R"({"attachments":{"id":1}})") << QStringList{} << "||";
    }

    void attachments()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, attachments);
        QFETCH(QString, media);
        const ChatMessage m = parse(json);
        QCOMPARE(describe(m->attachments), attachments);
        QCOMPARE(QStringList({m->mediaUrl.value_or(QString()), m->mimeType.value_or(QString()), m->originalName.value_or(QString())})
                     .join(u'|'),
                 media);
        // Stored and read back, the URLs stay.
        QCOMPARE(describe(ChatMessage::fromJson(m.toJson())->attachments), attachments);
    }

    void mediaItems_data()
    {
        // Attachments win: in the first row /media/x adds no second item. Only without them does
        // the message's own media become a single item, and an empty media_url counts as none.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("attachments") << QByteArray(R"({"media_url":"/media/x","attachments":[{"id":3,"attachment_type":"image"}]})")
                                     << QStringList{"/attachments/3|||image"};
        QTest::newRow("own media") << QByteArray(R"({"media_url":"/media/x","mime_type":"image/png"})")
                                   << QStringList{"/media/x|image/png||"};
        QTest::newRow("empty media url") << QByteArray(R"({"media_url":""})") << QStringList{};
        QTest::newRow("none") << QByteArray("{}") << QStringList{};
    }

    void mediaItems()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, items);
        QCOMPARE(describe(parse(json)->mediaItems()), items);
    }

    void roundTrip_data()
    {
        // One row uses stored keys such as local_id and text, the other server keys such as body
        // and sent_at, so both spellings are read.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("local note") << QByteArray(R"({"id":"local:u-1","local_id":"u-1","conversation_id":"5","type":"internal_note",
            "text":"Ghi chú","created_at":"2025-01-01T00:00:00.123Z","delivery_status":"unknown_delivery"})");
        QTest::newRow("media reply") << QByteArray(R"({"id":9,"conversation_id":5,"direction":"outbound","body":"Xem",
            "attachments":[{"id":4,"mime_type":"image/jpeg","attachment_type":"image"},{"media_url":"/media/x","original_name":"b"}],
            "sent_at":"2025-01-01T07:00:00+07:00","status":"failed","error_code":"messenger_window_expired",
            "provider_comment_state":{"visibility":"deleted","edited":true}})");
    }

    void roundTrip()
    {
        QFETCH(QByteArray, json);
        // The second writing is compared with the first, not with the input, whose keys and time
        // formats may differ from the stored ones.
        const boost::json::object written = parse(json).toJson();
        QCOMPARE(vudar::testing::serialized(ChatMessage::fromJson(written).toJson()),
                 vudar::testing::serialized(written));
    }

    // Every field under its stored key; a dropped key would still read back the same.
    void writtenForm()
    {
        // The input uses server spellings: numeric ids, client_message_id, body, status and a
        // +07:00 time, in which 07:00 becomes midnight UTC.
        const ChatMessage m = parse(R"({"id":9,"client_message_id":"u-9","conversation_id":5,"direction":"outbound","body":"Xem",
            "attachments":[{"id":4,"mime_type":"image/jpeg","attachment_type":"image"},{"media_url":"/media/x","original_name":"b"}],
            "sent_at":"2025-01-01T07:00:00+07:00","status":"failed","error_code":"messenger_window_expired",
            "provider_comment_state":{"visibility":"deleted","edited":true}})");
        // The message's media values come from its first attachment, whose missing name gives
        // null. The second attachment has no attachment_type key at all, while its missing MIME
        // type is written as null. phone_review_required is written as false though the input
        // lacks it.
        const boost::json::value expected = boost::json::parse(R"({"id":"9","local_id":"u-9","conversation_id":"5",
            "direction":"outbound","text":"Xem","media_url":"/attachments/4","mime_type":"image/jpeg","original_name":null,
            "attachments":[{"media_url":"/attachments/4","mime_type":"image/jpeg","original_name":null,"attachment_type":"image"},
                           {"media_url":"/media/x","mime_type":null,"original_name":"b"}],
            "created_at":"2025-01-01T00:00:00.000Z","delivery_status":"failed","error_code":"messenger_window_expired",
            "provider_comment_state":{"visibility":"deleted","edited":true,"phone_review_required":false}})");
        // Compared as maps: the order of the keys is no part of the form.
        const boost::json::object written = m.toJson();
        QVERIFY2(written == expected.as_object(), qPrintable(vudar::testing::serialized(written)));
    }

    void writtenKeys()
    {
        // Draws the line between keys written as null and keys left out. Here local_id and text
        // are null, while the three keys in the loop are missing.
        const boost::json::object note = parse(R"({"type":"internal_note","created_at":"2025-01-01T00:00:00Z"})").toJson();
        QCOMPARE(note.at("direction"), boost::json::value("internal_note"));
        QCOMPARE(note.at("created_at"), boost::json::value("2025-01-01T00:00:00.000Z"));
        QCOMPARE(note.at("local_id"), boost::json::value(nullptr));
        QCOMPARE(note.at("text"), boost::json::value(nullptr));
        for (const char *key : {"attachments", "error_code", "provider_comment_state"})
            QVERIFY2(!note.contains(key), key);

        // The id is used up when the URL is made from it, so the stored form holds only
        // /attachments/4. Reading that back needs no id.
        const boost::json::object media = parse(R"({"attachments":[{"id":4,"media_url":"/media/x"}]})").toJson();
        const boost::json::object &attachment = media.at("attachments").as_array().at(0).as_object();
        QCOMPARE(attachment.at("media_url"), boost::json::value("/attachments/4"));
        QVERIFY(!attachment.contains("id"));
        QVERIFY(!attachment.contains("attachment_type"));
        QCOMPARE(attachment.at("mime_type"), boost::json::value(nullptr));
    }

    void mediaFromType_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("expected");
        // Blanks around the type and its letter case do not matter.
        QTest::newRow("photo") << QVariant(" Photo ") << QVariant("image");
        QTest::newRow("image mime") << QVariant("IMAGE/WEBP") << QVariant("image");
        QTest::newRow("video") << QVariant("video") << QVariant("video");
        QTest::newRow("video mime") << QVariant("video/mp4") << QVariant("video");
        QTest::newRow("voice") << QVariant("voice") << QVariant("voice");
        QTest::newRow("audio mime") << QVariant("audio/ogg") << QVariant("voice");
        QTest::newRow("sticker") << QVariant("sticker") << QVariant("sticker");
        QTest::newRow("document") << QVariant("document") << QVariant("file");
        QTest::newRow("pdf") << QVariant("application/pdf") << QVariant("pdf");
        // An unknown MIME type gives no kind here, not "file"; that fallback belongs to
        // ChatAttachment::media, tested below.
        QTest::newRow("other mime") << QVariant("application/zip") << QVariant();
        QTest::newRow("absent") << QVariant() << QVariant();
    }

    void mediaFromType()
    {
        QFETCH(QVariant, type);
        QFETCH(QVariant, expected);
        const auto media = MessageMedia::fromType(type.isValid() ? std::optional(type.toString()) : std::nullopt);
        QCOMPARE(media ? QVariant(media->name()) : QVariant(), expected);
    }

    void attachmentMedia_data()
    {
        QTest::addColumn<QVariant>("mime");
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QString>("expected");
        // The MIME type is asked first, the attachment type only if that gives nothing, and "file"
        // is the last resort.
        QTest::newRow("mime first") << QVariant("video/mp4") << QVariant("image") << "video";
        QTest::newRow("unknown mime, then type") << QVariant("application/zip") << QVariant("photo") << "image";
        QTest::newRow("neither") << QVariant("application/zip") << QVariant() << "file";
    }

    void attachmentMedia()
    {
        QFETCH(QVariant, mime);
        QFETCH(QVariant, type);
        QFETCH(QString, expected);
        // Both optionals start out empty and are set only from valid cells, so an absent value
        // stays absent and does not become an empty text.
        ChatAttachment a{QStringLiteral("/attachments/1"), std::nullopt, std::nullopt, std::nullopt};
        if (mime.isValid())
            a.mimeType = mime.toString();
        if (type.isValid())
            a.attachmentType = type.toString();
        QCOMPARE(a.media().name(), expected);
    }

    void mediaFromPlaceholder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("photo padded") << " [Ảnh] " << QVariant("image");
        QTest::newRow("voice") << "[Âm thanh]" << QVariant("voice");
        QTest::newRow("file") << "[Tệp]" << QVariant("file");
        // Trimming turns the blanks into an empty text, which would equal an empty placeholder;
        // such a match has to be ruled out or blank messages would pass for media.
        QTest::newRow("blank never matches the empty pdf placeholder") << "   " << QVariant();
        QTest::newRow("label is no placeholder") << "Ảnh" << QVariant();
    }

    void mediaFromPlaceholder()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        const auto media = MessageMedia::fromPlaceholder(text);
        QCOMPARE(media ? QVariant(media->name()) : QVariant(), expected);
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(ChatMessageTest)
#include "chat_message_test.moc"
