// A branch room's file: the type allow-list and size cap, the part streamed from disk as the backend
// receives it, the receipt that must name exactly the file sent, and downloads checked as they arrive.

#include "core/internal/branch_media.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vudar;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
using vudar::testing::waitForTask;
namespace json = boost::json;

// Columns of both types are used below: JSON values for the receipts, and complete prepared
// answers for the downloads.
Q_DECLARE_METATYPE(boost::json::value)
Q_DECLARE_METATYPE(vudar::testing::Response)

namespace {

// The contents do not matter to the callers, just the name and the size. The file lives as long as
// the caller's directory object, which has to outlast the use of the returned path.
QString makeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Sparse: a 20 MiB file costs nothing.
    file.resize(size);
    // The QFile is closed on return, so the final size is in place before a draft looks at the
    // path.
    return path;
}

// Takes a plain step instead of a task, so it serves direct calls such as fromFile as well as
// awaited uploads wrapped in a lambda. Exceptions other than ApiFailure pass through and fail the
// test.
QString failureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ApiFailure &e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

// Id and path always agree here, so a refusal in the download tests comes from the type, the size
// or the answer, not from the address.
InternalAttachment attachment(const QString &name, const QString &mime, qint64 bytes)
{
    return InternalAttachment{QStringLiteral("77"), name, mime, bytes, InternalAttachment::predictedPath(QStringLiteral("77"))};
}

// Wrong type, empty file and oversized file share this message, so the rows below vary one
// property at a time.
const QString refusedPick = QStringLiteral("Chọn một ảnh, video, bản ghi âm hoặc tệp tối đa 20 MB.");

} // namespace

// Follows a file through its life: the pick, the upload, the receipt that confirms it and the
// later download. Pick and receipt tests need no backend; the others create a fresh client.
class BranchMediaTest : public QObject {
    Q_OBJECT

private slots:
    void types_data()
    {
        QTest::addColumn<QString>("name");
        // The accepted types joined with commas, in the order they are returned. Empty text means
        // the name is refused.
        QTest::addColumn<QString>("types");
        QTest::newRow("upper-case extension") << "ANH.JPG" << "image/jpeg";
        // The extension does not tell whether a recording has a picture, so it yields both types,
        // video first. The receipt rows below rely on that pair.
        QTest::newRow("webm") << "clip.webm" << "video/webm,audio/webm";
        QTest::newRow("zip") << "hoso.zip" << "";
        QTest::newRow("no extension") << "README" << "";
        QTest::newRow("docx") << "hop-dong.docx" << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    }

    void types()
    {
        QFETCH(QString, name);
        QFETCH(QString, types);
        // The joined text also fixes the order, so swapping the two webm types would fail here.
        QCOMPARE(branchMediaTypes(name).join(u','), types);
    }

    void pickSizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("result");
        // The cap is inclusive: a file of exactly branchMediaMaxBytes passes and one more byte is
        // refused.
        QTest::newRow("at the cap") << "a.png" << branchMediaMaxBytes << "no failure";
        QTest::newRow("one byte over") << "a.png" << branchMediaMaxBytes + 1 << refusedPick;
        // The explicit qint64 matters, since QTest wants a value of the column's exact type and a
        // bare 0 is an int.
        QTest::newRow("empty") << "a.png" << qint64(0) << refusedPick;
        QTest::newRow("refused type") << "a.exe" << qint64(10) << refusedPick;
    }

    void pickSizes()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const QString path = makeFile(dir, name, size);
        // The draft itself is discarded; what counts is whether making it throws.
        QCOMPARE(failureOf([&] { BranchMediaDraft::fromFile(path); }), result);
    }

    void receipts_data()
    {
        // A null value stands for a receipt without the attachments field.
        QTest::addColumn<json::value>("attachments");
        QTest::addColumn<bool>("withDraft");
        QTest::addColumn<bool>("matches");
        // A well-formed attachment whose url fits its id; the rows change its name, type or size
        // against a draft of clip.webm with 5 bytes.
        const auto one = [](const char *name, const char *mime, qint64 bytes) {
            return json::object{{"id", "77"}, {"name", name}, {"mime", mime}, {"bytes", bytes}, {"url", "/internal/chat/attachments/77"}};
        };
        QTest::newRow("the file sent") << json::value(json::array{one("clip.webm", "video/webm", 5)}) << true << true;
        // The draft's extension allows both webm types, so the backend may answer with either one.
        QTest::newRow("the other type of its extension") << json::value(json::array{one("clip.webm", "audio/webm", 5)}) << true << true;
        // The name must match letter for letter, although the extension lookup ignores case.
        QTest::newRow("name in another case") << json::value(json::array{one("Clip.webm", "video/webm", 5)}) << true << false;
        QTest::newRow("another size") << json::value(json::array{one("clip.webm", "video/webm", 6)}) << true << false;
        QTest::newRow("two files") << json::value(json::array{one("clip.webm", "video/webm", 5), one("clip.webm", "video/webm", 5)})
                                   << true << false;
        // Written out in full because the helper fixes the url. Everything else matches the file,
        // so the address alone causes the refusal.
        QTest::newRow("an address elsewhere")
            << json::value(json::array{json::object{{"id", "77"}, {"name", "clip.webm"}, {"mime", "video/webm"}, {"bytes", 5}, {"url", "/x/77"}}})
            << true << false;
        QTest::newRow("nothing for a file") << json::value() << true << false;
        // Without a draft, a missing list and an empty one mean the same thing, while a file
        // nobody sent is a mismatch.
        QTest::newRow("text only, absent") << json::value() << false << true;
        QTest::newRow("text only, empty") << json::value(json::array{}) << false << true;
        QTest::newRow("text only with a file") << json::value(json::array{one("clip.webm", "video/webm", 5)}) << false << false;
    }

    void receipts()
    {
        QFETCH(json::value, attachments);
        QFETCH(bool, withDraft);
        QFETCH(bool, matches);
        QTemporaryDir dir;
        // Stays empty for a message with text only, which is how the check learns that no file was
        // sent.
        std::optional<BranchMediaDraft> draft;
        if (withDraft)
            draft = BranchMediaDraft::fromFile(makeFile(dir, QStringLiteral("clip.webm"), 5));
        // A JSON null becomes a null pointer, the function's form for an absent field.
        QCOMPARE(branchMediaMatchesReceipt(attachments.is_null() ? nullptr : &attachments, draft), matches);
    }

    // The file goes from disk as the part "file" with its type, beside the fields, and the same form
    // sends it again on a retry; a file that changed after the pick is refused before any upload.
    void streamedPart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bien-ban.pdf"));
        {
            // The inner block closes the file and so flushes it. The pick below must see all
            // 300,000 bytes, or the later comparison with the file on disk would start from a
            // wrong size.
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(300'000, 'p'));
        }
        const BranchMediaDraft draft = BranchMediaDraft::fromFile(path);
        QCOMPARE(draft.name, QStringLiteral("bien-ban.pdf"));
        SignedInClient env;
        const QString upload = SignedInClient::api(QStringLiteral("/internal/chat"));
        env.backend.on("POST", upload, Response::json(json::object{{"ok", true}}));
        // The empty text still becomes a part of its own, so the upload has three: text at index
        // 0, local_id at 1 and the file at 2.
        const MultipartForm form = draft.multipart({{QStringLiteral("text"), QString()}, {QStringLiteral("local_id"), QStringLiteral("L1")}});
        // The second pass reuses the same form. If the file were not read from its start again,
        // the body compared at the end would come up short.
        for (int attempt = 0; attempt < 2; ++attempt) {
            waitForTask(env.client->post(QStringLiteral("/internal/chat"), form));
            const auto parts = env.backend.requests().last().multipartParts();
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts.at(1).name, QStringLiteral("local_id"));
            QCOMPARE(parts.at(2).name, QStringLiteral("file"));
            QCOMPARE(parts.at(2).fileName, QStringLiteral("bien-ban.pdf"));
            QCOMPARE(parts.at(2).headers.value("Content-Type"), QByteArray("application/pdf"));
            QCOMPARE(parts.at(2).body, QByteArray(300'000, 'p'));
        }

        {
            // One added byte makes 300,001, which no longer fits what the draft recorded at the
            // pick.
            QFile f(path);
            f.open(QIODevice::Append);
            f.write("x");
        }
        const QString changed = QStringLiteral("Tệp đã thay đổi hoặc không còn đọc được.");
        // Building a new form checks the file again, so a stale draft fails here and not in the
        // middle of an upload.
        QCOMPARE(failureOf([&] { draft.multipart({}); }), changed);
        // A form made before the change does not send the grown file either.
        const int before = env.backend.requests().size();
        QCOMPARE(failureOf([&] { waitForTask(env.client->post(QStringLiteral("/internal/chat"), form)); }), changed);
        // The failure text could also come from an upload cut off halfway; the unchanged count
        // shows that no request was recorded.
        QCOMPARE(env.backend.requests().size(), before);
    }

    void downloads_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("result");
        // The same length as the attachment in downloads() promises, so the rows differ just in
        // type, length or framing.
        const QByteArray body(1000, 'j');
        QTest::newRow("the promised file") << Response::bytes(body, "image/jpeg") << "1000 bytes";
        // Type names are compared without regard to case, and a parameter after the semicolon is
        // ignored.
        QTest::newRow("type in upper case with a parameter") << Response::bytes(body, "IMAGE/JPEG; q=1") << "1000 bytes";
        QTest::newRow("another type") << Response::bytes(body, "text/html") << "ERP chưa xác minh được tệp này.";
        QTest::newRow("another announced length")
            << Response::faulty(testing::Fault::ContentLengthTooShort, Response::bytes(body, "image/jpeg"))
            << "ERP chưa xác minh được tệp này.";
        // 1005 bytes against a promised 1000. The message is that of an unverified file, unlike
        // the one overgrownStream gets for a body without a length.
        QTest::newRow("past its size") << Response::bytes(body + "extra", "image/jpeg") << "ERP chưa xác minh được tệp này.";
        QTest::newRow("cut short") << Response::faulty(testing::Fault::DropMidResponseBody, Response::bytes(body, "image/jpeg"))
                                   << "Tải tệp chưa hoàn tất.";
        // The chunked body ends properly after 10 bytes, so the transfer looks complete. Counting
        // against the promised 1000 is what exposes it.
        QTest::newRow("short without a length")
            << Response::streamedBytes(testing::StreamedBody::of(10, testing::BodyFraming::Chunked), "image/jpeg")
            << "Tải tệp chưa hoàn tất.";
        // A missing length is no reason to refuse; the count at the end decides.
        QTest::newRow("whole without a length")
            << Response::streamedBytes(testing::StreamedBody::of(1000, testing::BodyFraming::Chunked), "image/jpeg")
            << "1000 bytes";
    }

    void downloads()
    {
        QFETCH(Response, answer);
        QFETCH(QString, result);
        SignedInClient env;
        env.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/chat/attachments/77")), answer);
        QString got;
        try {
            const QByteArray bytes = waitForTask(readBranchAttachment(
                env.client, attachment(QStringLiteral("anh.jpg"), QStringLiteral("image/jpeg"), 1000), RequestOptions(), rt::CancelToken()));
            got = QStringLiteral("%1 bytes").arg(bytes.size());
        } catch (const ApiFailure &e) {
            got = e.message();
        }
        QCOMPARE(got, result);
    }

    // A streamed answer without a length that runs past the size stops there.
    void overgrownStream()
    {
        SignedInClient env;
        // Five million bytes against a promised 1000, with no announced length that could warn the
        // reader beforehand.
        const auto body = testing::StreamedBody::of(5'000'000, testing::BodyFraming::Chunked);
        env.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/chat/attachments/77")),
                       Response::streamedBytes(body, "image/jpeg"));
        QString got;
        try {
            waitForTask(readBranchAttachment(env.client, attachment(QStringLiteral("anh.jpg"), QStringLiteral("image/jpeg"), 1000),
                                             RequestOptions(), rt::CancelToken()));
        } catch (const ApiFailure &e) {
            got = e.message();
        }
        QCOMPARE(got, QStringLiteral("Dung lượng tệp tải về không khớp."));
        // Shows that the reader gave up while the backend was still sending, and did not take in
        // the whole body before comparing sizes.
        QVERIFY(!body->finished);
    }

    void invalidAttachmentIsNotFetched()
    {
        SignedInClient env;
        QString got;
        try {
            // text/html is not a type that a .jpg name allows. The refusal comes from the
            // attachment's own fields, so no handler is registered.
            waitForTask(readBranchAttachment(env.client, attachment(QStringLiteral("anh.jpg"), QStringLiteral("text/html"), 10),
                                             RequestOptions(), rt::CancelToken()));
        } catch (const ApiFailure &e) {
            got = e.message();
        }
        QCOMPARE(got, QStringLiteral("Tệp Nội bộ không hợp lệ."));
        QVERIFY(env.backend.requests().isEmpty());
    }
};

// Needs an event loop for the network but no GUI. The moc file follows because the test class
// lives in this source file.
QTEST_GUILESS_MAIN(BranchMediaTest)
#include "branch_media_test.moc"
