// Files sent to the ERP: the image sniffing, the ceilings and names checked before sending, the
// answers that must show the stored file, progress, cancellation and the worker card's second read.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Each of these three values is 64 times one letter, a different one for each, so a mix-up shows
// in a comparison. This one is the revision the client already holds; freshTag is what the backend
// reports after a change.
const QString tag(64, u'a');
const std::string freshTag(64, 'b');
const QString nonce(64, u'c');

// Builds bytes that pass for a PNG by their signature alone; the rest is zero padding. A size
// below 8 still gives the full 8-byte signature, because the padding is never negative.
QByteArray png(qsizetype size = 64)
{
    QByteArray bytes("\x89PNG\r\n\x1A\n", 8);
    bytes.append(QByteArray(std::max<qsizetype>(0, size - 8), '\0'));
    return bytes;
}

// The logo test keeps its file at 64 bytes and moves this limit around it, so the ceiling is
// tested from both sides with the same image.
ManagementItem company(qint64 maxLogo = 1000)
{
    ManagementItem item;
    item.id = 5;
    item.expectedFingerprint = tag;
    item.maxLogoBytes = maxLogo;
    return item;
}

// Register of customer 5, tied to no branch. Its uploads go to /companies/5/documents.
ManagementDocumentContract customerDocument()
{
    return ManagementDocumentContract::forRegister(ManagementDocumentScope::customer, 5, QStringLiteral("Hợp đồng khung"), std::nullopt);
}

} // namespace

// Most slots check both the outcome text and the number of requests. Together they tell a refusal
// before sending from an answer that was received but did not prove the file was stored.
class ManagementUploadsTest : public QObject {
    Q_OBJECT

private slots:
    void sniffing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        // The lengths are given explicitly because the RIFF rows contain zero bytes, where a plain
        // C string would end. For webp that is 4 bytes of mark, 4 of size and 8 of "WEBPVP8 ", 16
        // in all.
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0 rest", 9) << "jpg";
        QTest::newRow("png") << png() << "png";
        QTest::newRow("webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << "webp";
        // The same container start as webp, but with WAVE at byte 8, so looking at RIFF alone
        // would accept a sound file.
        QTest::newRow("riff without webp") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << "";
        QTest::newRow("gif") << QByteArray("GIF89a......") << "";
        // These two bytes do begin a JPEG, but the input ends before the mark is complete. It must
        // count as unknown, without a read past the end.
        QTest::newRow("shorter than the jpeg mark") << QByteArray("\xFF\xD8", 2) << "";
    }

    void sniffing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        // An unrecognised image yields no value, which the rows write as an empty extension.
        QCOMPARE(ErpManagementApi::identityImageExtension(bytes).value_or(QString()), extension);
    }

    // The file has 64 bytes in every row. A limit of 64 lets it through, 63 refuses it by one
    // byte, and 0 means the user may not set a logo; the last two share one message.
    void logo_data()
    {
        QTest::addColumn<qint64>("maxLogo");
        QTest::addColumn<QString>("echoPath");
        QTest::addColumn<QString>("echoFingerprint");
        QTest::addColumn<QString>("outcome");
        const QString own = QStringLiteral("/api/erp-mobile/v1/management/companies/5/logo");
        const QString fresh = QString::fromStdString(freshTag);
        QTest::newRow("exactly the ceiling") << qint64(64) << own << fresh << "<ok>";
        QTest::newRow("no logo right") << qint64(0) << own << fresh << "Tệp logo hoặc quyền cập nhật chưa hợp lệ.";
        QTest::newRow("one byte over") << qint64(63) << own << fresh << "Tệp logo hoặc quyền cập nhật chưa hợp lệ.";
        // Id and fingerprint are right here, but the path belongs to another module's record with
        // the same number, so the answer does not prove that this company's logo was stored.
        QTest::newRow("the other module's path") << qint64(64) << "/api/erp-mobile/v1/management/legal-entities/5/logo" << fresh
                                                 << "ERP chưa xác nhận được logo đã lưu.";
        // An answer that repeats the fingerprint just sent shows no change to the record, so the
        // logo counts as not stored.
        QTest::newRow("fingerprint unchanged") << qint64(64) << own << tag << "ERP chưa xác nhận được logo đã lưu.";
    }

    void logo()
    {
        QFETCH(qint64, maxLogo);
        QFETCH(QString, echoPath);
        QFETCH(QString, echoFingerprint);
        QFETCH(QString, outcome);
        ManagementFixture f;
        f.backend.on("POST", f.management(QStringLiteral("/companies/5/logo")),
                     Response::json(f.envelope({{"id", 5},
                                                {"expected_fingerprint", echoFingerprint.toStdString()},
                                                {"logo_download_path", echoPath.toStdString()}})));
        qint64 reported = 0, total = 0;
        QCOMPARE(outcomeOf(f.api->uploadRecordLogo(f.session, ManagementModule::companies, company(maxLogo), png(64), std::nullopt,
                                                   QStringLiteral("logo.png"),
                                                   [&](qint64 sent, qint64 all) {
                                                       reported = sent;
                                                       total = all;
                                                   })),
                 outcome);
        // The message tells when the failure came: "Tệp logo" is the refusal before sending, with
        // no request, while the unconfirmed outcome comes after exactly one.
        const bool refused = outcome.startsWith(u"Tệp logo");
        QCOMPARE(f.backend.requestCount(), refused ? 0 : 1);
        if (refused)
            return;
        // Progress has to reach the end even where the answer is then rejected, since the bytes
        // were sent in both cases.
        QVERIFY(reported > 0 && reported == total);
        const auto parts = f.backend.requests().constLast().multipartParts();
        // The fingerprint goes before the file, and it is the one the client held, not the one
        // from the answer.
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).name, QStringLiteral("expected_fingerprint"));
        QCOMPARE(parts.at(0).body, tag.toLatin1());
        QCOMPARE(parts.at(1).name, QStringLiteral("company_logo"));
        QCOMPARE(parts.at(1).fileName, QStringLiteral("logo.png"));
    }

    void officerIdentity()
    {
        ManagementFixture f;
        ManagementOfficerIdentity identity;
        identity.id = 12;
        identity.maxImageBytes = 100;
        // Only the back has a revision, so the front cannot be replaced: the first call below is
        // refused although its image is good.
        identity.sideRevisions.insert(ManagementIdentitySide::back, tag);
        const QString refused = QStringLiteral("Ảnh CCCD hoặc quyền thay ảnh chưa hợp lệ.");
        QCOMPARE(outcomeOf(f.api->replaceOfficerIdentity(f.session, identity, ManagementIdentitySide::front, png(), std::nullopt)), refused);
        // Two more refusals, each with a single cause: bytes that are no known image, then a PNG
        // of 101 bytes against the limit of 100.
        QCOMPARE(outcomeOf(f.api->replaceOfficerIdentity(f.session, identity, ManagementIdentitySide::back, QByteArray("GIF89a.."), std::nullopt)),
                 refused);
        QCOMPARE(outcomeOf(f.api->replaceOfficerIdentity(f.session, identity, ManagementIdentitySide::back, png(101), std::nullopt)), refused);
        QCOMPARE(f.backend.requestCount(), 0);

        const QString path = f.management(QStringLiteral("/officers/12/identity/back"));
        // Builds the officer record as the answer to an upload, listing one stored side whose name
        // and download path agree with each other.
        const auto record = [](const std::string &side) {
            const json::object stored{{"side", side},
                                      {"download_path", "/api/erp-mobile/v1/management/officers/12/identity/" + side}};
            return json::object{{"id", 12},
                                {"permissions", json::object{{"can_view_officer_identity", true}}},
                                {"officer_identity", json::object{{"sides", json::array{stored}}}}};
        };
        // The first answer lists the front although the back was sent, so that upload stays
        // unconfirmed. The second lists the back and confirms the same call.
        f.backend.queue("POST", path, Response::json(f.envelope(record("front"))));
        f.backend.queue("POST", path, Response::json(f.envelope(record("back"))));
        QCOMPARE(outcomeOf(f.api->replaceOfficerIdentity(f.session, identity, ManagementIdentitySide::back, png(), std::nullopt)),
                 QStringLiteral("ERP chưa xác nhận được ảnh CCCD đã lưu."));
        QCOMPARE(outcomeOf(f.api->replaceOfficerIdentity(f.session, identity, ManagementIdentitySide::back, png(), std::nullopt)),
                 QStringLiteral("<ok>"));
        const auto parts = f.backend.requests().constLast().multipartParts();
        QCOMPARE(parts.at(0).body, tag.toLatin1());
        // No file name was passed in; this one is made from the side and the extension found in
        // the bytes.
        QCOMPARE(parts.at(1).fileName, QStringLiteral("cccd-back.png"));

        // Never at an additional branch.
        f.chooseBranch(44);
        QCOMPARE(outcomeOf(f.api->replaceOfficerIdentity(f.session, identity, ManagementIdentitySide::back, png(), std::nullopt)),
                 QStringLiteral("Thao tác này chưa khả dụng tại chi nhánh được chọn."));
        // Still the two uploads from before: the branch refusal came before any request.
        QCOMPARE(f.backend.requestCount(), 2);
    }

    // The first pair of columns answers the upload, the second the read of the worker record that
    // may follow; a readStatus of 0 means no read is expected. The last column counts both kinds
    // of request.
    void workerIdentity_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("readStatus");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests");
        const QString fresh = QString::fromStdString(freshTag);
        const QString unverified = QStringLiteral("ERP chưa xác nhận được ảnh CCCD đã lưu. Hãy mở lại hồ sơ để kiểm tra trước khi gửi lại.");
        // The first arg fills %1 and leaves %2 for the rows. With ,"worker_id":9 the answer names
        // its worker; with an empty text it does not, and the worker record has to be read to
        // settle the matter.
        const QString stored = QString(R"({"can_view":true,"front":{"present":true,"etag":"%1"}%2})").arg(fresh);
        const QString shown = QString(R"({"id":9,"identity_documents":{"can_view":true,"front":{"present":true,"etag":"%1"}}})");
        QTest::newRow("worker named") << 200 << stored.arg(R"(,"worker_id":9)") << 0 << QString() << false << "<ok>" << 1;
        // A wrong worker is already a clear contradiction, so no second read is made.
        QTest::newRow("another worker named") << 200 << stored.arg(R"(,"worker_id":10)") << 0 << QString() << false << unverified << 1;
        QTest::newRow("confirmed by the record") << 200 << stored.arg("") << 200 << shown.arg(fresh) << false << "<ok>" << 2;
        // The upload answered with the fresh tag, but the record still shows the old one. The two
        // must agree before the image counts as stored.
        QTest::newRow("the record shows another tag") << 200 << stored.arg("") << 200 << shown.arg(tag) << false << unverified << 2;
        // A 404 on the read passes its own message on, whereas a 500 in the next row says nothing
        // about the image and ends as unconfirmed.
        QTest::newRow("the record read is refused") << 200 << stored.arg("") << 404 << QString() << false
                                                    << "Không tìm thấy" << 2;
        QTest::newRow("the record read fails") << 200 << stored.arg("") << 500 << QString() << false << unverified << 2;
        // The tag in the answer equals the one sent along, so nothing shows that the stored image
        // was replaced, even though the right worker is named.
        QTest::newRow("replacement with the same tag")
            << 200 << QString(R"({"can_view":true,"worker_id":9,"front":{"present":true,"etag":"%1"}})").arg(tag) << 0 << QString()
            << true << unverified << 1;
        // After a 502 the image may or may not have been stored, so the server's message gives way
        // to the advice to check first. A 409 is a definite refusal, and its message is kept.
        QTest::newRow("bad gateway") << 502 << R"({"message":"Lỗi"})" << 0 << QString() << false << unverified << 1;
        QTest::newRow("conflict passes") << 409 << R"({"message":"Ảnh đã đổi."})" << 0 << QString() << false << "Ảnh đã đổi." << 1;
    }

    void workerIdentity()
    {
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(int, readStatus);
        QFETCH(QString, read);
        QFETCH(bool, replace);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        ManagementFixture f;
        // Successful data is wrapped in the envelope and error bodies go out bare. An empty error
        // body becomes "Không tìm thấy", also for the 500 row, whose outcome must nevertheless be
        // the unconfirmed message.
        const auto wrap = [](const QString &data, int code) {
            return code >= 200 && code < 300 ? QString(R"({"ok":true,"data":%1})").arg(data).toUtf8()
                                             : (data.isEmpty() ? QByteArray(R"({"message":"Không tìm thấy"})") : data.toUtf8());
        };
        f.backend.on("POST", f.workers(QStringLiteral("/9/identity")), Response::rawJson(wrap(answer, status), status));
        // The read is answered only in rows that expect one; the request count below shows whether
        // it took place.
        if (readStatus)
            f.backend.on("GET", f.workers(QStringLiteral("/9")), Response::rawJson(wrap(read, readStatus), readStatus));
        QCOMPARE(outcomeOf(f.api->replaceWorkerIdentity(f.session, 9, ManagementIdentitySide::front, tag, png(), std::nullopt, {},
                                                        replace)),
                 outcome);
        QCOMPARE(f.backend.requestCount(), requests);
        // Looked up by path, because the last request may be the read of the worker record, which
        // has no parts.
        const auto parts = f.backend.requestsTo(f.workers(QStringLiteral("/9/identity"))).constFirst().multipartParts();
        QCOMPARE(parts.at(0).body, QByteArray("front"));
        QCOMPARE(parts.at(1).body, tag.toLatin1());
        // A replacement adds one part to the side, the revision and the file. The file stays last
        // in both cases, which the next check relies on.
        QCOMPARE(parts.size(), replace ? 4 : 3);
        QCOMPARE(parts.constLast().fileName, QStringLiteral("cccd-front.png"));
    }

    void workerIdentityRefusedBeforeSending()
    {
        // An admin is used here because the fixture's default user gets past this check: the
        // replacement row in workerIdentity is sent.
        ManagementFixture f(ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        const QString refused = QStringLiteral("Ảnh CCCD hoặc phiên bản ảnh chưa hợp lệ.");
        // Only a branch director replaces a card image that is already stored.
        QCOMPARE(outcomeOf(f.api->replaceWorkerIdentity(f.session, 9, ManagementIdentitySide::front, tag, png(), std::nullopt, {}, true)),
                 refused);
        // Same tag in capitals: a revision has to be in lower case, and it is refused instead of
        // being converted.
        QCOMPARE(outcomeOf(f.api->replaceWorkerIdentity(f.session, 9, ManagementIdentitySide::front, tag.toUpper(), png(), std::nullopt,
                                                        {}, false)),
                 refused);
        // One byte over 8 MiB, with a proper PNG signature and a good tag, so size is the only
        // reason left for the refusal.
        QCOMPARE(outcomeOf(f.api->replaceWorkerIdentity(f.session, 9, ManagementIdentitySide::front, tag, png(8 * 1024 * 1024 + 1),
                                                        std::nullopt, {}, false)),
                 refused);
        QCOMPARE(f.backend.requestCount(), 0);
    }

    // Two limits apply and the lower one decides: the fixed 20 * 1024 * 1024 = 20971520 bytes, and
    // whatever maximum the caller passes.
    void recordDocument_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sent");
        const qint64 ceiling = 20 * 1024 * 1024;
        // The extension is compared without regard to case, and only the last one counts: the next
        // row hides .exe behind .pdf and is refused.
        QTest::newRow("pdf in capitals") << qint64(10) << ceiling << "HOP-DONG.PDF" << true;
        QTest::newRow("exe after pdf") << qint64(10) << ceiling << "hop-dong.pdf.exe" << false;
        // The caller would allow 40 MiB, but that cannot raise the fixed ceiling, so a single byte
        // above 20 MiB is refused.
        QTest::newRow("over 20 MiB, caller allows more") << ceiling + 1 << 2 * ceiling << "a.docx" << false;
        QTest::newRow("over the caller's maximum") << qint64(11) << qint64(10) << "a.doc" << false;
        QTest::newRow("empty") << qint64(0) << ceiling << "a.pdf" << false;
        QTest::newRow("backslash") << qint64(10) << ceiling << "a\\b.pdf" << false;
    }

    void recordDocument()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, name);
        QFETCH(bool, sent);
        ManagementFixture f;
        f.backend.on("POST", f.management(QStringLiteral("/companies/5/documents")),
                     Response::json(f.envelope({{"uploaded", true}, {"replayed", false}})));
        QCOMPARE(outcomeOf(f.api->uploadRecordDocument(f.session, customerDocument(), QByteArray(size, 'x'), std::nullopt, maxBytes,
                                                       name, nonce, {}, QString())),
                 sent ? QStringLiteral("<ok>") : QStringLiteral("Tệp, tiêu đề hoặc mã đính kèm chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), sent ? 1 : 0);
        if (!sent)
            return;
        const auto parts = f.backend.requests().constLast().multipartParts();
        QCOMPARE(parts.size(), 3); // no title part for an empty title
        // The record's id comes first, here the 5 from customerDocument.
        QCOMPARE(parts.at(0).body, QByteArray("5"));
        QCOMPARE(parts.at(2).name, QStringLiteral("document_file"));
    }

    void contractDocumentBranchAndAnswer()
    {
        ManagementFixture f;
        f.chooseBranch(44);
        ManagementDocumentContract contract =
            ManagementDocumentContract::forRegister(ManagementDocumentScope::contract, 9'999'999'999, QString(), 44);
        const QString path = f.management(QStringLiteral("/contracts/9999999999/documents"));
        // Without "replayed" the answer does not confirm the upload. With it set to true the file
        // counts as stored, so repeating a send with the same nonce ends in success.
        f.backend.queue("POST", path, Response::json(f.envelope({{"uploaded", true}})));
        f.backend.queue("POST", path, Response::json(f.envelope({{"uploaded", true}, {"replayed", true}})));
        // Captures by reference, so the later changes to the branch and to the contract take
        // effect in the calls that follow.
        const auto send = [&] {
            return outcomeOf(f.api->uploadRecordDocument(f.session, contract, QByteArray(10, 'x'), std::nullopt, 100,
                                                         QStringLiteral("a.pdf"), nonce, {}, QStringLiteral("Bản ký")));
        };
        QCOMPARE(send(), QStringLiteral("ERP chưa xác nhận đã lưu tài liệu."));
        QCOMPARE(send(), QStringLiteral("<ok>"));
        QCOMPARE(f.backend.requests().constLast().header("X-ZOZ-Management-Branch"), QByteArray("44"));
        // The register was opened under another branch than the one now chosen.
        f.chooseBranch(45);
        // The contract still carries branch 44 while 45 is chosen. The upload stops before
        // sending, which keeps the file from being filed under the wrong branch.
        QCOMPARE(send(), QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại tài liệu hợp đồng."));
        QCOMPARE(f.backend.requestCount(), 2);
        // A contract's id has at most 10 digits; nothing is sent for a longer one.
        f.chooseBranch(44);
        // The chosen branch matches the contract's again, so the 11 digits of this id are the only
        // thing left to refuse.
        contract = ManagementDocumentContract::forRegister(ManagementDocumentScope::contract, 10'000'000'000, QString(), 44);
        QCOMPARE(send(), QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
        QCOMPARE(f.backend.requestCount(), 2);
    }

    void cancelledWhileSending()
    {
        ManagementFixture f;
        // The backend takes the request but holds its answer back, which keeps the upload open for
        // as long as the test needs.
        auto held = f.backend.hold("POST", f.management(QStringLiteral("/companies/5/documents")));
        rt::CancelToken cancel;
        auto task = f.api->uploadRecordDocument(f.session, customerDocument(), QByteArray(1000, 'x'), cancel, 1000,
                                                QStringLiteral("a.pdf"), nonce, {}, QString());
        // Waiting for the request makes sure the cancel lands in the middle of the exchange.
        // Without it the task might be cancelled before anything was sent.
        QVERIFY(held->waitForRequest());
        cancel.cancel();
        try {
            waitForTask(std::move(task));
            QFAIL("a cancelled upload succeeded");
        } catch (const ApiFailure &failure) {
            // A failure without a status code did not come from a server answer, which is how a
            // cancelled upload differs from a refused one.
            QCOMPARE(failure.statusCode(), std::nullopt);
        }
        // A late success must not revive the upload, and the single request shows that cancelling
        // did not lead to another attempt.
        held->respond(Response::json(f.envelope({{"uploaded", true}, {"replayed", false}})));
        QCOMPARE(f.backend.requestCount(), 1);
    }

    void officerDocument_data()
    {
        using Fields = QMap<QString, QString>;
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sent");
        // The letter takes two bytes in UTF-8, so this note has 2,000 characters but 4,000 bytes.
        // A limit of 2,000 counted in bytes would break the row.
        QTest::newRow("note of 2,000 characters") << Fields{{"document_type", "CCCD"}, {"document_note", QString(2000, u'ư')}} << "a.webp" << true;
        // An unknown field stops the whole upload instead of being dropped silently. A document
        // type made of blanks, in the next row, counts as missing.
        QTest::newRow("unknown key") << Fields{{"document_type", "CCCD"}, {"salary", "1"}} << "a.pdf" << false;
        QTest::newRow("blank type") << Fields{{"document_type", " "}} << "a.pdf" << false;
        QTest::newRow("spreadsheet") << Fields{{"document_type", "CCCD"}} << "a.xlsx" << false;
    }

    void officerDocument()
    {
        using Fields = QMap<QString, QString>;
        // The alias is needed because the comma in QMap<QString, QString> would split the macro's
        // arguments. It must name the same type as the column in officerDocument_data.
        QFETCH(Fields, fields);
        QFETCH(QString, name);
        QFETCH(bool, sent);
        ManagementFixture f;
        f.backend.on("POST", f.management(QStringLiteral("/officers/12/documents")),
                     Response::json(f.envelope({{"uploaded", true}, {"replayed", false}})));
        // Officer 12 gives the path registered above. The file sent below has exactly 100 bytes,
        // the same number as here.
        const ManagementOfficerDocumentUpload upload{12, tag, 100};
        QCOMPARE(outcomeOf(f.api->uploadOfficerDocument(f.session, upload, std::nullopt, QByteArray(100, 'x'), std::nullopt, fields,
                                                        name, nonce)),
                 sent ? QStringLiteral("<ok>") : QStringLiteral("Tệp, loại tài liệu hoặc mã đính kèm chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), sent ? 1 : 0);
    }

    void removeContractDocument()
    {
        ManagementFixture f;
        ManagementProtectedDocument document;
        document.removeFingerprint = tag;
        document.attachment.id = 31;
        // The path ties the document to contract 8. Asking to remove it from contract 7 is
        // therefore refused before sending, although the fingerprint and the attachment id are
        // present.
        document.attachment.downloadPath = QStringLiteral("/api/erp-mobile/v1/management/contracts/8/documents/31/download");
        QCOMPARE(outcomeOf(f.api->removeContractDocument(f.session, ManagementDocumentScope::contract, 7, document, std::nullopt)),
                 QStringLiteral("Tệp này chưa được cấp quyền gỡ."));
        QCOMPARE(f.backend.requestCount(), 0);

        const QString path = f.management(QStringLiteral("/contracts/8/documents/31"));
        // The first answer says the file was removed, but from contract 7, so it does not confirm
        // the removal from contract 8. The second names the right contract.
        f.backend.queue("DELETE", path, Response::json(f.envelope({{"removed", true}, {"id", 31}, {"contract_id", 7}})));
        f.backend.queue("DELETE", path, Response::json(f.envelope({{"removed", true}, {"id", 31}, {"contract_id", 8}})));
        QCOMPARE(outcomeOf(f.api->removeContractDocument(f.session, ManagementDocumentScope::contract, 8, document, std::nullopt)),
                 QStringLiteral("ERP chưa xác nhận đã gỡ tài liệu."));
        QCOMPARE(outcomeOf(f.api->removeContractDocument(f.session, ManagementDocumentScope::contract, 8, document, std::nullopt)),
                 QStringLiteral("<ok>"));
        // The DELETE carries a JSON body with the fingerprint, so the server can tell which state
        // of the document the user saw.
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("expected_fingerprint"), json::value(tag.toStdString()));
    }

    void workerCardRecord()
    {
        const auto parse = [](const char *text) {
            return ManagementOfficerIdentity::parseWorker(json::parse(text).as_object());
        };
        const std::string etag(64, 'd');
        // Without the right to view the card there is no result at all, rather than an empty one.
        QVERIFY(!parse(R"({"id":9,"identity_documents":{"can_view":false}})"));
        // A side whose presence is not a boolean is ignored.
        const auto read = ManagementOfficerIdentity::parseWorker(json::object{
            {"id", "9"},
            {"identity_documents", json::object{{"can_view", true}, {"can_upload", true},
                                                {"front", json::object{{"present", "yes"}, {"etag", etag}}},
                                                {"back", json::object{{"present", false}, {"etag", etag}}}}}});
        QVERIFY(read);
        // The id was given as the text "9" and is read as a number.
        QCOMPARE(read->id, 9);
        QVERIFY(read->presentSides.isEmpty());
        // The back is not stored yet and the card allows uploads, so its tag is kept for a first
        // upload. The front is left out because of its unusable presence value, even though its
        // tag is well formed.
        QCOMPARE(read->sideRevisions.keys(), QList<ManagementIdentitySide>{ManagementIdentitySide::back});
        // The card states no maximum, so the default of 8 * 1024 * 1024 = 8388608 bytes applies.
        QCOMPARE(read->maxImageBytes, 8 * 1024 * 1024);
        // A stored side is replaced only where the card and the side both allow it.
        const auto stored = ManagementOfficerIdentity::parseWorker(json::object{
            {"id", 9},
            {"identity_documents", json::object{{"can_view", true}, {"can_replace", true}, {"can_upload", true},
                                                {"front", json::object{{"present", true}, {"etag", etag}, {"can_replace", true}}},
                                                {"back", json::object{{"present", true}, {"etag", etag}}}}}});
        QCOMPARE(stored->presentSides, (QList<ManagementIdentitySide>{ManagementIdentitySide::front, ManagementIdentitySide::back}));
        // The card's can_replace covers both sides, but only the front repeats it. The back is
        // present and has a tag, yet it cannot be replaced.
        QCOMPARE(stored->replaceableSides, QSet<ManagementIdentitySide>{ManagementIdentitySide::front});
        // A revision is kept just for the side that may be written, so the back's tag is dropped
        // although the record contains it.
        QCOMPARE(stored->sideRevisions.size(), 1);
    }
};

// Runs on a core application without a GUI; the moc output has to follow the class because that is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(ManagementUploadsTest)
#include "management_uploads_test.moc"
