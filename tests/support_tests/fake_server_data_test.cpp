// The fake server's sample data: the same seed, size and time anchor give the same data, a broken seed
// is reported rather than served half-built, and the chat's samples cover every kind of message with
// files that are what they claim to be.

#include "support/fake_server/chat_samples.h"
#include "support/fake_server/demo_data.h"
#include "support/fake_server/demo_server.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/serialize.hpp>

#include <stdexcept>

using namespace vudar::testing::demo;
namespace json = boost::json;

namespace {

// A fixed instant in UTC stands in for the clock, so generated times and the bounds checked below
// are the same on any day and in any time zone.
const QDateTime kAnchor = QDateTime::fromString(QStringLiteral("2025-03-14T02:30:00Z"), Qt::ISODate);

// Each call reads the seed file afresh and returns its own copy, so a test may alter what it gets,
// as aBrokenSeedIsReported does.
json::object seed()
{
    return DemoData::loadSeed(QStringLiteral(VUDAR_FAKE_SERVER_SEED));
}

// Everything the server would answer from the data, as one text.
std::string everything(DemoData &data)
{
    json::array all;
    for (ConversationRow &row : data.conversations) {
        all.push_back(data.conversationRecord(row, kAnchor));
        for (const json::object &message : data.messages(row))
            all.push_back(message);
    }
    for (const LeadRow &lead : data.leads)
        all.push_back(data.leadRecord(lead));
    for (const auto *feeds : {&data.notifications, &data.internalNotifications, &data.attendanceEvents}) {
        // Going through data.users fixes the order of the text by that list, not by the feed
        // container's own order. A user without entries adds nothing.
        for (const DemoUser &user : data.users)
            for (const json::object &item : feeds->value(user.id))
                all.push_back(item);
    }
    for (const json::object &item : data.bell)
        all.push_back(item);
    for (const ZaloThreadRow &thread : data.zaloThreads)
        for (const json::object &message : thread.messages)
            all.push_back(message);
    // Joined into one string, a single comparison covers each value and its position: two records
    // that merely swap places already make the texts differ.
    return json::serialize(all);
}

// The file test and the chat test both take these options, so the attachment ids found in messages
// and the files they are looked up in come from the same settings.
ServerOptions sampleOptions()
{
    ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 60;
    return options;
}

// Integers are read as text too: an id sent as 12 gives "12", which can be looked up in the sample
// files, whose keys are made with QString::number. A missing key, or a value of another type,
// gives a null string.
QString textOf(const json::object &map, std::string_view key)
{
    const json::value *v = map.if_contains(key);
    if (v && v->is_int64())
        return QString::number(v->get_int64());
    return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size())) : QString();
}

// The top-level boxes of an MP4 file, by type; empty when their sizes do not add up to the file.
QHash<QByteArray, QByteArray> mp4Boxes(const QByteArray &file)
{
    // Each box starts with a big-endian 32-bit size that counts its own 8-byte header, then a
    // 4-byte type. A size of 24 therefore leaves 16 bytes of content, and the next box starts 24
    // bytes on. If a type occurs twice, the later box replaces the earlier.
    QHash<QByteArray, QByteArray> boxes;
    qsizetype at = 0;
    while (at + 8 <= file.size()) {
        // The uchar casts matter: where char is signed, a byte of 0x80 or more would otherwise be
        // sign-extended and set the higher bits of the size.
        const quint32 size = quint32(uchar(file[at])) << 24 | quint32(uchar(file[at + 1])) << 16 |
                             quint32(uchar(file[at + 2])) << 8 | quint32(uchar(file[at + 3]));
        // A size below 8 cannot cover the header, and a size of 0 would keep the loop at the same
        // place for good. The format's special sizes 0 and 1 are thus refused as well.
        if (size < 8 || at + size > file.size())
            return {};
        boxes.insert(file.mid(at + 4, 4), file.mid(at + 8, size - 8));
        at += size;
    }
    // One to seven bytes left after the last box end the loop too, but they count as a broken
    // file.
    return at == file.size() ? boxes : QHash<QByteArray, QByteArray>{};
}

} // namespace

// Each test builds its own data or server, so none depends on what another left behind or on the
// order they run in.
class FakeServerDataTest : public QObject {
    Q_OBJECT

private slots:
    void sameSeedSizeAndAnchorGiveTheSameData()
    {
        DemoData first = DemoData::generate(seed(), {300, kAnchor});
        DemoData second = DemoData::generate(seed(), {300, kAnchor});
        QCOMPARE(everything(first), everything(second));
        // Moving the anchor by a day has to show in the text. everything() still passes kAnchor as
        // the present, so the difference can come only from the generated data. This also keeps
        // the equality above from passing on data that ignores the anchor.
        DemoData later = DemoData::generate(seed(), {300, kAnchor.addDays(1)});
        QVERIFY(everything(first) != everything(later));
    }

    void conversationsSpanTheWeekBeforeTheAnchor_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("the demo's few hundred") << 300;
        QTest::newRow("a benchmark's ten thousand") << 10000;
    }
    void conversationsSpanTheWeekBeforeTheAnchor()
    {
        QFETCH(int, count);
        DemoData data = DemoData::generate(seed(), {count, kAnchor});
        QCOMPARE(int(data.conversations.size()), count);
        QSet<QString> ids;
        // Rows must run from newest to oldest, with equal times allowed. Messages are built only
        // for every 97th row to keep the large case quick: rows 0, 97, 194 and 291 out of 300, and
        // 104 rows out of 10000.
        for (std::size_t i = 0; i < data.conversations.size(); ++i) {
            ConversationRow &row = data.conversations[i];
            ids.insert(row.id);
            // The lower bound is eight days, exclusive: with this anchor a last message must be
            // later than 02:30 UTC on 6 March and no later than 02:30 UTC on 14 March.
            QVERIFY(row.lastAt <= kAnchor && row.lastAt > kAnchor.addDays(-8));
            QVERIFY(row.createdAt <= row.lastAt);
            if (i > 0)
                QVERIFY(data.conversations[i - 1].lastAt >= row.lastAt);
            // The row's preview is its last message.
            if (i % 97 == 0)
                QCOMPARE(data.messages(row).back().at("text"), json::value(jsonText(row.lastMessage)));
        }
        // The set drops duplicates, so its size equals the count only if no two conversations
        // share an id.
        QCOMPARE(int(ids.size()), count);
        QVERIFY(!data.leads.empty());
    }

    void aBrokenSeedIsReported_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no users") << "users" << R"(the demo seed is malformed: "users" is missing)";
        QTest::newRow("no messages to say") << "inbound" << R"(the demo seed is malformed: "inbound" is missing)";
    }
    void aBrokenSeedIsReported()
    {
        QFETCH(QString, removed);
        QFETCH(QString, reason);
        json::object broken = seed();
        broken.erase(removed.toStdString());
        try {
            // The result is dropped because the call is expected to throw. QFAIL leaves the test
            // if it does not, and an exception that is not a std::runtime_error passes the handler
            // and fails the test as unexpected.
            DemoData::generate(broken, {10, kAnchor});
            QFAIL("a broken seed was accepted");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), reason);
        }
    }

    // Each sample file is a real one of its kind: the photos decode, the document is a PDF whose
    // cross-reference table is where its trailer says, the voice note an M4A with an AAC track.
    void sampleFilesAreWhatTheyClaim()
    {
        const QHash<QString, SampleFile> files = sampleFiles(sampleOptions());
        for (const int id : {kSamplePhotoPng, kSamplePhotoJpeg, kSampleCustomerPhoto}) {
            const SampleFile &photo = files.value(QString::number(id));
            QBuffer buffer;
            buffer.setData(photo.bytes);
            buffer.open(QIODevice::ReadOnly);
            // No format is given to the reader, so it works it out from the bytes: JPEG data
            // yields "jpeg" and so "image/jpeg", whatever the sample claims.
            QImageReader reader(&buffer);
            QCOMPARE(QByteArray("image/") + reader.format(), photo.mime);
            // read() decodes the picture, so a file with a good header and damaged contents fails
            // here: a null image has no size of 640 by 420. An id missing from the hash fails as
            // well, since its bytes are empty.
            QCOMPARE(reader.read().size(), QSize(640, 420));
        }

        const SampleFile pdf = files.value(QString::number(kSamplePdf));
        QCOMPARE(pdf.mime, QByteArray("application/pdf"));
        QVERIFY(pdf.bytes.startsWith("%PDF-1."));
        QVERIFY(pdf.bytes.endsWith("%%EOF\n"));
        const qsizetype start = pdf.bytes.lastIndexOf("startxref\n");
        QVERIFY(start > 0);
        // "startxref\n" is 10 characters long, so the offset begins at start + 10 and runs to the
        // line end. Text that is not a number becomes 0, where the file has "%PDF-1." and not
        // "xref", so the next check fails.
        const qsizetype xref = pdf.bytes.mid(start + 10).split('\n').first().toLongLong();
        QVERIFY(pdf.bytes.mid(xref).startsWith("xref\n"));

        const SampleFile voice = files.value(QString::number(kSampleVoiceNote));
        QCOMPARE(voice.mime, QByteArray("audio/mp4"));
        const QHash<QByteArray, QByteArray> boxes = mp4Boxes(voice.bytes);
        // The content of ftyp begins with the major brand, four characters padded with a space.
        // Only top-level boxes are split out, so the codec's nested entries are searched for
        // inside the content of moov. A missing box reads as empty and fails too.
        QVERIFY(boxes.value("ftyp").startsWith("M4A "));
        QVERIFY(boxes.value("moov").contains("mp4a"));
        QVERIFY(boxes.value("moov").contains("esds"));
        QVERIFY(!boxes.value("mdat").isEmpty());
    }

    // The demo's chats hold photos, a document, a voice note, notes and a failed send; one
    // Messenger conversation is past its reply window; one row of the inbox has a photo's
    // thumbnail. Every sample attachment is one the server serves.
    void chatSamplesCoverEveryKind()
    {
        DemoServer server(sampleOptions());
        DemoData &data = server.data();
        const QHash<QString, SampleFile> files = sampleFiles(sampleOptions());
        QSet<QString> mimes;
        // The flags gather over all conversations, since no single one has to hold every kind.
        // They are checked only after the loop.
        bool failedSend = false, notes = false, expired = false, thumbnail = false;
        for (ConversationRow &row : data.conversations) {
            for (const json::object &message : data.messages(row)) {
                failedSend = failedSend || textOf(message, "delivery_status") == u"failed";
                const json::value *attachments = message.if_contains("attachments");
                if (!attachments)
                    continue;
                for (const json::value &a : attachments->as_array()) {
                    const QString id = textOf(a.as_object(), "id");
                    // Checked before the types are compared, so an attachment without a file is
                    // reported by its id and not as a mismatch with an empty type.
                    QVERIFY2(files.contains(id), qPrintable(id));
                    QCOMPARE(QString::fromLatin1(files.value(id).mime), textOf(a.as_object(), "mime_type"));
                    mimes.insert(textOf(a.as_object(), "mime_type"));
                }
            }
            notes = notes || !data.notes(row.id).empty();
            // The record is built for the server's own present, against which the state of a reply
            // window has to be judged.
            const json::object record = data.conversationRecord(row, server.now());
            if (const json::value *window = record.if_contains("messenger_window"))
                expired = expired || textOf(window->as_object(), "state") == u"expired";
            if (record.contains("last_message_thumbnail_attachment_id")) {
                QCOMPARE(textOf(record, "last_message_type"), QStringLiteral("image"));
                QVERIFY(files.contains(textOf(record, "last_message_thumbnail_attachment_id")));
                thumbnail = true;
            }
        }
        // Comparing whole sets fails on a type that is missing and equally on one that is not
        // expected.
        QCOMPARE(mimes, (QSet<QString>{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                       QStringLiteral("application/pdf"), QStringLiteral("audio/mp4")}));
        QVERIFY(failedSend);
        QVERIFY(notes);
        QVERIFY(expired);
        QVERIFY(thumbnail);
    }

    void anUnreadableSeedNamesItsFile()
    {
        // The directory is new and empty, so the path is certain not to exist, and it is unique
        // enough to be recognised in the error text.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("seed.json"));
        try {
            DemoData::loadSeed(path);
            QFAIL("a missing seed was read");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
        }
    }
};

// QCoreApplication is enough here, as QImageReader decodes without a GUI application, so the tests
// run on machines with no display.
QTEST_GUILESS_MAIN(FakeServerDataTest)
#include "fake_server_data_test.moc"
