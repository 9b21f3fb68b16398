// A branch attachment streamed through the branch CRM client: the answer's head is judged before
// its body, and every chunk against the scope and the announced length.

#include "branch_crm_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Expected word for word by the head, lost-scope and pre-request tests, so a rewording in the
// client must be repeated here.
const QString scopeMessage = QStringLiteral("ERP chưa xác nhận phạm vi chi nhánh.");
const QString photoPath = QStringLiteral("/attachments/61");

// Passing std::nullopt as the type gives an attachment that declares none, which is different from
// leaving the argument out: that yields image/jpeg.
ChatAttachment photo(const QString &path = photoPath, std::optional<QString> mimeType = QStringLiteral("image/jpeg"))
{
    ChatAttachment attachment;
    attachment.mediaUrl = path;
    attachment.mimeType = std::move(mimeType);
    return attachment;
}

// Runs the read to its end and turns a thrown ApiFailure into a value the tests can inspect.
// std::nullopt means the read succeeded, and its bytes are dropped. Any other exception type
// passes through.
std::optional<ApiFailure> failureOf(QCoro::Task<QByteArray> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

// Each test builds its own BranchDirectorGraph, so backend routes and recorded requests don't
// carry over. Qt Test pairs a slot with its _data twin by name and runs it once per row.
class BranchCrmAttachmentTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test and every data row. The lifecycle object is
    // process-wide, so a state left behind by one run would reach the next.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void readsTheBytes()
    {
        BranchDirectorGraph g;
        const QByteArray bytes(70'000, 'p');
        g.backend.on("GET", api(photoPath), Response::bytes(bytes, "image/jpeg").withHeader("X-VUR-Branch-Crm-Scope", "12"));
        QCOMPARE(waitForTask(g.crm()->readAttachment(g.scope(), photo(), rt::CancelToken())), bytes);
        const RecordedRequest sent = g.backend.requestsTo(api(photoPath)).last();
        // The branch number travels both ways: the request names it, and the answer must carry the
        // same value in the same header.
        QCOMPARE(sent.header("X-VUR-Branch-Crm-Scope"), QByteArray("12"));
    }

    // An answer whose head disagrees is refused before its body.
    void refusedHeads_data()
    {
        // Each row departs in one respect from an acceptable answer (image/jpeg, scope 12, status
        // 200, 10 bytes), so a refusal can be traced to that one difference.
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("scopeHeader");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("size");
        QTest::newRow("type with a charset") << QByteArray("image/jpeg; charset=binary") << QByteArray("12") << 200 << 10;
        QTest::newRow("another type") << QByteArray("image/png") << QByteArray("12") << 200 << 10;
        QTest::newRow("no scope header") << QByteArray("image/jpeg") << QByteArray() << 200 << 10;
        QTest::newRow("another branch") << QByteArray("image/jpeg") << QByteArray("13") << 200 << 10;
        QTest::newRow("empty") << QByteArray("image/jpeg") << QByteArray("12") << 200 << 0;
        // 203 is also a 2xx status, so a check for the success range alone would let it through.
        QTest::newRow("not exactly 200") << QByteArray("image/jpeg") << QByteArray("12") << 203 << 10;
        // 25 * 1024 * 1024 is 26,214,400; this is one byte more, the smallest size over the limit.
        QTest::newRow("over 25 MiB announced") << QByteArray("image/jpeg") << QByteArray("12") << 200 << 26'214'401;
    }

    void refusedHeads()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, scopeHeader);
        QFETCH(int, status);
        QFETCH(int, size);
        BranchDirectorGraph g;
        const auto body = StreamedBody::of(size, BodyFraming::ContentLength);
        Response answer = Response::streamedBytes(body, contentType);
        answer.status = status;
        // An empty value in the row means the header is left out altogether, not sent empty.
        if (!scopeHeader.isEmpty())
            answer = std::move(answer).withHeader("X-VUR-Branch-Crm-Scope", scopeHeader);
        g.backend.on("GET", api(photoPath), answer);
        rt::CancelToken cancel;
        const std::optional<ApiFailure> failure = failureOf(g.crm()->readAttachment(g.scope(), photo(), cancel));
        QVERIFY(failure);
        QCOMPARE(failure->message(), scopeMessage);
        // A refusal also cancels the token the caller passed in, which is why it is kept in a
        // named variable here.
        QVERIFY(cancel.isCancelled());
        // Only the oversized row has to stop before the end of its body. Bodies of 0 or 10 bytes
        // may already be fully sent when the head is judged.
        QVERIFY(!body->finished || size < 1000);
    }

    // The scope changes while the body streams in: the next chunk stops it.
    void scopeLostAtALaterChunk()
    {
        BranchDirectorGraph g;
        const qint64 size = 20'000'000;
        auto body = StreamedBody::of(size, BodyFraming::ContentLength);
        // The server pauses after 100,000 of 20,000,000 bytes, which places the scope change in
        // the middle of the body.
        body->holdAfter = 100'000;
        g.backend.on("GET", api(photoPath),
                     Response::streamedBytes(body, "video/mp4").withHeader("X-VUR-Branch-Crm-Scope", "12"));
        auto task = g.crm()->readAttachment(g.scope(), photo(photoPath, QStringLiteral("video/mp4")), rt::CancelToken());
        QVERIFY(body->waitUntilHeld());
        // Losing the connection is what takes the scope away. Events are pumped before the body
        // resumes, so the change is known when the next chunk arrives.
        g.connectivity->set(false);
        pumpEvents();
        body->resume();
        const std::optional<ApiFailure> failure = failureOf(std::move(task));
        QVERIFY(failure);
        QCOMPARE(failure->message(), scopeMessage);
        // The server may notice the cut only after the task has failed, so wait for either outcome
        // and let the next check tell them apart.
        QVERIFY(pumpUntil([&] { return body->cutByClient || body->finished; }));
        QVERIFY(!body->finished);
    }

    // An answer cut short is the HTTP client's failure, never half a file.
    void bodyCutShort()
    {
        BranchDirectorGraph g;
        g.backend.on("GET", api(photoPath),
                     Response::streamedBytes(StreamedBody::cutShort(2'000'000, BodyFraming::ContentLength, 500'000), "image/jpeg")
                         .withHeader("X-VUR-Branch-Crm-Scope", "12"));
        const std::optional<ApiFailure> failure = failureOf(g.crm()->readAttachment(g.scope(), photo(), rt::CancelToken()));
        // Only the presence of a failure is checked, since its text is not the scope message.
        QVERIFY(failure);
    }

    void refusedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("full address") << "https://example.com/attachments/61" << "image/jpeg" << false;
        QTest::newRow("other path") << "/media/61" << "image/jpeg" << false;
        // The same number as 61 in another spelling: the path has to match in form, not just in
        // value.
        QTest::newRow("leading zero") << "/attachments/061" << "image/jpeg" << false;
        // The empty string becomes std::nullopt in the test body, so this attachment has no type
        // at all.
        QTest::newRow("no type") << "/attachments/61" << "" << false;
        QTest::newRow("cancelled") << "/attachments/61" << "image/jpeg" << true;
    }

    void refusedBeforeAnyRequest()
    {
        QFETCH(QString, path);
        QFETCH(QString, mimeType);
        QFETCH(bool, cancelled);
        BranchDirectorGraph g;
        // Drops anything recorded while the graph was built, so the count of zero below speaks for
        // the read alone.
        g.backend.clearRequests();
        rt::CancelToken cancel;
        if (cancelled)
            cancel.cancel();
        const std::optional<ApiFailure> failure = failureOf(g.crm()->readAttachment(
            g.scope(), photo(path, mimeType.isEmpty() ? std::nullopt : std::optional<QString>(mimeType)), cancel));
        QCOMPARE(failure->message(), scopeMessage);
        QCOMPARE(g.backend.requestCount(), 0);
    }

    void redirectNotFollowed()
    {
        BranchDirectorGraph g;
        g.backend.on("GET", api(photoPath), Response::redirect("/attachments/62"));
        const std::optional<ApiFailure> failure = failureOf(g.crm()->readAttachment(g.scope(), photo(), rt::CancelToken()));
        QVERIFY(failure);
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/attachments/62"))).size(), 0);
    }

    // The photo entry of a view cancels its stream when nothing shows it any more.
    void photoEntryCancelsOnDispose()
    {
        BranchDirectorGraph g;
        auto body = StreamedBody::of(20'000'000, BodyFraming::ContentLength);
        body->holdAfter = 100'000;
        g.backend.on("GET", api(photoPath),
                     Response::streamedBytes(body, "image/jpeg").withHeader("X-VUR-Branch-Crm-Scope", "12"));
        // The address of this local stands for the view in the key. It is declared outside the
        // inner block, so it outlives the subscription.
        int view = 0;
        const BranchPhotoKey key{photoPath, QStringLiteral("image/jpeg"), g.scope(), &view};
        {
            // This subscription is the entry's only listener here, and leaving the block ends it
            // while the body is still held.
            auto watching = g.container->listen(branchPhotoBytesProvider(key), [](const auto &) {});
            QVERIFY(body->waitUntilHeld());
        }
        // Lets the disposal take effect before the server sends more; resuming first could let the
        // body run on.
        pumpEvents();
        body->resume();
        QVERIFY(pumpUntil([&] { return body->cutByClient || body->finished; }));
        QVERIFY(!body->finished);
    }
};

// The tests need an event loop but no GUI, so a QCoreApplication is enough. The .moc include is
// required because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(BranchCrmAttachmentTest)
#include "branch_crm_attachment_test.moc"
