// The bounded reader of private management files, through the attendance evidence and the
// frame's own reader: type, scope echo, announced length, size cap, truncation and the stall.

#include "core/management/management_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Downloads files through attendanceEvidence and readPrivateFile from a scripted backend and
// checks the outcome text, which is "<ok>" or the failure's message. Evidence calls must first
// meet conditions on role, request, path, type and size; both routes then judge the answer by its
// headers and by the bytes that arrive. Small bodies are built in memory, while StreamedBody
// serves the cases where framing, an early end or a pause matters. A branch chosen on the fixture
// before the call becomes part of the request, and the answer has to echo it.
const QString evidencePath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/branch-requests/5/evidence");
const QString auditExport = QStringLiteral("/api/erp-mobile/v1/management/audit-logs/export");

// The defaults meet the evidence conditions for request 5, whose number also appears in the path.
// With no size given, nothing is known about the length before the answer arrives.
ManagementAttachment evidence(QString mime = QStringLiteral("image/png"), std::optional<qint64> size = std::nullopt)
{
    ManagementAttachment a;
    a.id = 5;
    a.name = QStringLiteral("anh.png");
    a.mimeType = std::move(mime);
    a.fileSize = size;
    a.downloadPath = evidencePath;
    return a;
}

} // namespace

class ManagementPrivateFileTest : public QObject {
    Q_OBJECT

private slots:
    // The bytes column is only a length. The body is filled with "x" and still passes as a PNG, so
    // the type check rests on the header and not on the content.
    void evidenceAnswers_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("branchHeader");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("outcome");
        const QString wrongType = QStringLiteral("Định dạng tệp không khớp thông tin từ ERP.");
        QTest::newRow("image") << QByteArray("image/png") << QByteArray("44") << 10 << "<ok>";
        // Letter case and parameters after the semicolon do not count when types are compared.
        QTest::newRow("capitals and charset") << QByteArray("IMAGE/PNG; charset=binary") << QByteArray("44") << 10 << "<ok>";
        QTest::newRow("another type") << QByteArray("image/jpeg") << QByteArray("44") << 10 << wrongType;
        QTest::newRow("no type") << QByteArray() << QByteArray("44") << 10 << wrongType;
        QTest::newRow("no branch echo") << QByteArray("image/png") << QByteArray() << 10
                                        << "ERP chưa xác nhận phạm vi tệp.";
        QTest::newRow("another branch") << QByteArray("image/png") << QByteArray("45") << 10
                                        << "ERP chưa xác nhận phạm vi tệp.";
        // A body of zero bytes is reported as an incomplete download, not handed over as an empty
        // file.
        QTest::newRow("empty") << QByteArray("image/png") << QByteArray("44") << 0
                               << "Tệp không tải đầy đủ. Vui lòng thử lại.";
        // The cap is inclusive: 8,388,608 bytes pass and the next row, with 8,388,609, is refused.
        QTest::newRow("exactly the limit") << QByteArray("image/png") << QByteArray("44") << 8 * 1024 * 1024 << "<ok>";
        QTest::newRow("one byte more") << QByteArray("image/png") << QByteArray("44") << 8 * 1024 * 1024 + 1
                                       << "Tệp vượt quá dung lượng xem trước.";
    }

    void evidenceAnswers()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, branchHeader);
        QFETCH(int, bytes);
        QFETCH(QString, outcome);
        ManagementFixture f;
        f.chooseBranch(44);
        Response answer = Response::bytes(QByteArray(bytes, 'x'), contentType);
        // An empty value in the row means the header is absent, so it is removed here and not sent
        // empty.
        if (contentType.isEmpty())
            answer.headers.remove("Content-Type");
        if (!branchHeader.isEmpty())
            answer.headers.set("X-ZOZ-Management-Branch", branchHeader);
        f.backend.on("GET", evidencePath, answer);
        QCOMPARE(outcomeOf(f.api->attendanceEvidence(f.session, 5, evidence())), outcome);
        const RecordedRequest sent = f.backend.requests().constLast();
        // Checked for every row, since the request has to name the branch even when the answer is
        // later refused.
        QCOMPARE(sent.header("X-ZOZ-Management-Branch"), QByteArray("44"));
        QVERIFY(sent.header("X-VUR-ERP-Features").contains("attendance-smart-v1"));
    }

    // Chunked framing announces no length, so the cap can be noticed only by counting bytes as
    // they arrive. The body is twelve times the 8 MiB cap.
    void theCapStopsAtALaterChunk()
    {
        ManagementFixture f;
        // Far more than the sockets of both ends hold, so a reader that went on would show.
        auto body = StreamedBody::of(96 * 1024 * 1024, BodyFraming::Chunked);
        // No branch is chosen here and the answer echoes none, yet the read gets as far as the
        // cap: the echo is required only for a chosen branch.
        f.backend.on("GET", evidencePath, Response::streamedBytes(body, "image/png"));
        QCOMPARE(outcomeOf(f.api->attendanceEvidence(f.session, 5, evidence())),
                 QStringLiteral("Tệp vượt quá dung lượng xem trước."));
        // Cut off soon after the cap, not read to the end.
        QVERIFY(!body->finished);
    }

    // 4 MiB are announced and the body ends after 3 MiB. Both are below the cap, so the missing
    // part is the only reason to fail.
    void aBodyThatBreaksOffIsIncomplete()
    {
        ManagementFixture f;
        f.backend.on("GET", evidencePath,
                     Response::streamedBytes(StreamedBody::cutShort(4 * 1024 * 1024, BodyFraming::ContentLength, 3 * 1024 * 1024),
                                             "image/png"));
        QCOMPARE(outcomeOf(f.api->attendanceEvidence(f.session, 5, evidence())),
                 QStringLiteral("Tệp không tải đầy đủ. Vui lòng thử lại."));
    }

    void aStalledBodyTimesOut()
    {
        ManagementFixture f;
        // Must be set before the read starts. The short limit keeps the test quick.
        f.api->setFileStallLimit(std::chrono::milliseconds(300));
        auto body = StreamedBody::of(2 * 1024 * 1024, BodyFraming::ContentLength);
        // Half of the announced 2 MiB is sent and then the body pauses, so the read ends by the
        // stall limit and not by a broken connection.
        body->holdAfter = 1024 * 1024;
        f.backend.on("GET", evidencePath, Response::streamedBytes(body, "image/png"));
        QCOMPARE(outcomeOf(f.api->attendanceEvidence(f.session, 5, evidence())),
                 QStringLiteral("Tải tệp quá thời gian. Vui lòng thử lại."));
    }

    // Each row breaks one condition. A size of -1 stands for an unknown size, because 0 is a real
    // value with a row of its own.
    void evidencePreconditions_data()
    {
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<qint64>("requestId");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::newRow("not a branch director") << "admin" << qint64(5) << "image/png" << evidencePath << qint64(-1);
        QTest::newRow("another request") << "branch_director" << qint64(6) << "image/png" << evidencePath << qint64(-1);
        QTest::newRow("another path") << "branch_director" << qint64(5) << "image/png"
                                      << "/api/erp-mobile/v1/attendance/smart/branch-requests/6/evidence" << qint64(-1);
        // The size of 10 bytes rules out length as the reason: plain text is refused as evidence
        // by its type.
        QTest::newRow("text, even within its limit") << "branch_director" << qint64(5) << "text/plain" << evidencePath
                                                     << qint64(10);
        QTest::newRow("size zero") << "branch_director" << qint64(5) << "image/png" << evidencePath << qint64(0);
        // One byte above the cap. The size is already known from the attachment, so the file is
        // refused without starting a download.
        QTest::newRow("too large to preview") << "branch_director" << qint64(5) << "application/pdf" << evidencePath
                                              << qint64(8 * 1024 * 1024 + 1);
    }

    void evidencePreconditions()
    {
        QFETCH(QString, roleCode);
        QFETCH(qint64, requestId);
        QFETCH(QString, mime);
        QFETCH(QString, path);
        QFETCH(qint64, size);
        ManagementFixture f(ManagementUser{.role = roleCode == u"admin" ? QStringLiteral("admin") : QStringLiteral("director"),
                                           .roleCode = roleCode});
        // Turns -1 into no size at all, while 0 is passed on as a stated size and refused.
        ManagementAttachment a = evidence(mime, size < 0 ? std::nullopt : std::optional<qint64>(size));
        a.downloadPath = path;
        QCOMPARE(outcomeOf(f.api->attendanceEvidence(f.session, requestId, a)),
                 QStringLiteral("Minh chứng không khả dụng trong phiên này."));
        QCOMPARE(f.backend.requestCount(), 0);
    }

    // The rows set the size the caller expects against the announced length and the bytes
    // received, under the cap of 1000 used in the test below.
    void exportAnnouncedLength_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("announced and expected") << 100 << false << qint64(100) << "<ok>";
        // With an announced length, 100 against 99 is reported as a size mismatch. In the streamed
        // row that expects 101, the difference shows only at the end and counts as an incomplete
        // file.
        QTest::newRow("announced other than expected") << 100 << false << qint64(99)
                                                       << "Dung lượng tệp không khớp thông tin từ ERP.";
        QTest::newRow("no length, streamed size expected") << 100 << true << qint64(100) << "<ok>";
        QTest::newRow("no length, streamed size short") << 100 << true << qint64(101)
                                                        << "Tệp không tải đầy đủ. Vui lòng thử lại.";
        // No size is expected here; the announced 2000 is refused because it exceeds the cap of
        // 1000.
        QTest::newRow("announced over the cap") << 2000 << false << qint64(-1)
                                                << "Dung lượng tệp không khớp thông tin từ ERP.";
    }

    void exportAnnouncedLength()
    {
        QFETCH(int, bytes);
        QFETCH(bool, chunked);
        QFETCH(qint64, expected);
        QFETCH(QString, outcome);
        ManagementFixture f;
        if (chunked)
            f.backend.on("GET", auditExport,
                         Response::streamedBytes(StreamedBody::of(bytes, BodyFraming::Chunked), "text/csv"));
        else
            f.backend.on("GET", auditExport, Response::bytes(QByteArray(bytes, 'a'), "Text/CSV; charset=utf-8"));
        ManagementFileRead read;
        read.forExport = true;
        // A negative value leaves the expected size unset, so only the cap and the announced
        // length apply.
        if (expected >= 0)
            read.expectedSize = expected;
        QCOMPARE(outcomeOf(f.api->readPrivateFile(f.session, auditExport, std::nullopt, {QStringLiteral("text/csv")}, 1000, read)),
                 outcome);
        // Asking for an uncompressed body keeps Content-Length equal to the file size. With
        // compression it would count the compressed bytes and could not be compared with the
        // expected size.
        QCOMPARE(f.backend.requests().constLast().header("Accept-Encoding"), QByteArray("identity"));
    }

    // An officer's identity image cannot be read while a branch is chosen. The 403 is set on the
    // client, since no request goes out.
    void branchFilesOnly()
    {
        ManagementFixture f;
        f.chooseBranch(44);
        const QString identity = QStringLiteral("/api/erp-mobile/v1/management/officers/3/identity/front");
        try {
            waitForTask(f.api->readPrivateFile(f.session, identity, std::nullopt, {QStringLiteral("image/png")}, 100));
            QFAIL("read");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Tệp này chưa khả dụng tại chi nhánh được chọn."));
            QCOMPARE(failure.statusCode(), std::optional<int>(403));
        }
        QCOMPARE(f.backend.requestCount(), 0);
    }

    void branchChangedWhileReading()
    {
        ManagementFixture f;
        f.chooseBranch(44);
        auto held = f.backend.hold("GET", auditExport);
        auto task = f.api->readPrivateFile(f.session, auditExport, std::nullopt, {QStringLiteral("text/csv")}, 1000);
        // The request must have left with branch 44 before the branch changes; otherwise the test
        // would not cover a switch during the read.
        QVERIFY(held->waitForRequest());
        f.chooseBranch(45);
        // The echo is correct for the request that was sent, so the read fails only because the
        // current branch is now 45.
        held->respond(Response::bytes("a,b", "text/csv").withHeader("X-ZOZ-Management-Branch", "44"));
        QCOMPARE(outcomeOf(std::move(task)), QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại tài liệu."));
    }
};

QTEST_GUILESS_MAIN(ManagementPrivateFileTest)
#include "management_private_file_test.moc"
