// The document library's records, downloads and form, the template archives, and the record files
// with their preconditions.

#include "core/management/management_fixture.h"

#include <QCryptographicHash>
#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// The text holds Vietnamese letters stored as UTF-8, so size() counts bytes and comes out higher
// than the number of letters. The announced sizes, the hashes and the served bodies in these tests
// come from this one array, so they agree unless a row changes one of them.
const QByteArray fileBytes("nội dung tài liệu");

// toHex() yields 64 lower-case digits. That is the form a parsed grant must hold, whatever case
// the answer used.
QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Builds an answer that is valid but untidy: the MIME type has capitals and spaces around it, and
// the hash is in upper case, so a reader that copies fields verbatim fails recordGrant. The
// download path is made from the same id as the record, because a path that points to another
// document costs the record its grant.
json::object libraryDetail(qint64 id, qint64 versionId, const QByteArray &bytes)
{
    return json::object{{"id", id},
                        {"title", "Quy chế"},
                        {"file_size", bytes.size()},
                        {"original_name", "quy-che.docx"},
                        {"mime_type", " Application/PDF "},
                        {"can_download", true},
                        {"version_id", versionId},
                        {"sha256", sha(bytes).toUpper().toStdString()},
                        {"download_path", ("/api/erp-mobile/v1/documents/" + QString::number(id) + "/download").toStdString()}};
}

// Takes the grant the way the app gets it, by parsing a detail for the id that was asked for. The
// version is fixed at 3, which the rows of libraryDownload rely on. If the parser gives no grant,
// value() throws std::bad_optional_access, so a regression shows up here and not as an empty grant
// passed on.
ManagementDownloadGrant grantFor(qint64 id, const QByteArray &bytes)
{
    return DocumentLibraryRecord::parse(json::value(libraryDetail(id, 3, bytes)), id).downloadGrant.value();
}

// Sets both role fields to the same value. Tests that need to get past the role check hand this
// user to the fixture; libraryNeedsTheKpiRole shows what an employee gets instead.
ManagementUser admin()
{
    return ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};
}

} // namespace

// Qt Test finds the private slots through the meta-object and feeds a slot from the one with the
// same name plus _data. Tests that talk to the backend build their own ManagementFixture, so
// routes, queued answers and request counts don't carry over from one test or row to the next.
class ManagementLibraryTest : public QObject {
    Q_OBJECT

private slots:
    // The second argument of parse is the id that was asked for. With it the record is read as a
    // detail and can carry a grant; without it the same JSON is read as a list item.
    void recordGrant()
    {
        // Ten digits, far above the 32-bit maximum of 2147483647, so an id squeezed through an int
        // would be caught. It is also the largest id that passes here: 10000000000, one more, is
        // refused below.
        const qint64 id = 9999999999LL;
        const DocumentLibraryRecord record = DocumentLibraryRecord::parse(json::value(libraryDetail(id, 3, fileBytes)), id);
        QVERIFY(record.downloadGrant);
        // The answer carried this hash in upper case, so equality with the lower-case digest
        // proves that parsing normalises it. Download checks can then compare plain strings.
        QCOMPARE(record.downloadGrant->sha256, sha(fileBytes));
        QCOMPARE(record.downloadGrant->mimeType, QStringLiteral("application/pdf"));
        // A list item carries no grant.
        QVERIFY(!DocumentLibraryRecord::parse(json::value(libraryDetail(id, 3, fileBytes))).downloadGrant);
        // A path for document 1 inside record 9999999999 doesn't make the record unreadable.
        // Parsing succeeds and merely withholds the grant, so the document can be shown but not
        // downloaded.
        json::object elsewhere = libraryDetail(id, 3, fileBytes);
        elsewhere["download_path"] = "/api/erp-mobile/v1/documents/1/download";
        QVERIFY(!DocumentLibraryRecord::parse(json::value(elsewhere), id).downloadGrant);
        // No expected id is passed, so the exception must come from the size of the id and not
        // from a mismatch.
        json::object tooLong = libraryDetail(10000000000LL, 3, fileBytes);
        QVERIFY_THROWS_EXCEPTION(ApiFailure, DocumentLibraryRecord::parse(json::value(tooLong)));
        // Record 5 in reply to a request for 6 is a hard failure, unlike the foreign download path
        // above, which just drops the grant.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, DocumentLibraryRecord::parse(json::value(libraryDetail(5, 3, fileBytes)), 6));
    }

    // The grant under test holds version 3 and the hash of fileBytes, and each row after the first
    // spoils one thing around it. The fileRead column tells whether the refusal must come before
    // or after the file is requested.
    void libraryDownload_data()
    {
        QTest::addColumn<QString>("capability");
        QTest::addColumn<qint64>("answeredVersion");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("fileRead");
        QTest::newRow("matching") << "document_version_history" << qint64(3) << fileBytes << "<ok>" << true;
        QTest::newRow("no capability") << "other" << qint64(3) << fileBytes << "Kho tài liệu chưa được cấp quyền." << false;
        // The detail answered at download time says version 4 while the grant says 3, so the
        // download stops before any bytes are fetched.
        QTest::newRow("another version") << "document_version_history" << qint64(4) << fileBytes
                                         << "Phiên bản hoặc quyền tải đã thay đổi. Hãy mở lại tài liệu." << false;
        // Swapping the first letter for its capital keeps the length the same. A size comparison
        // can't notice the change, so the row passes only if the content itself is hashed.
        QByteArray other = fileBytes;
        other[0] = 'N';
        QTest::newRow("other bytes") << "document_version_history" << qint64(3) << other
                                     << "Tệp tải về không khớp phiên bản ERP." << true;
    }

    void libraryDownload()
    {
        QFETCH(QString, capability);
        QFETCH(qint64, answeredVersion);
        QFETCH(QByteArray, served);
        QFETCH(QString, outcome);
        QFETCH(bool, fileRead);
        ManagementFixture f(admin());
        // The capability map is the part of this answer that varies. In the "no capability" row it
        // holds a true entry under a different key, so it is the missing key that causes the
        // refusal, not an empty map.
        f.backend.on("GET", f.management(QString()),
                     Response::json(f.envelope({{"modules", json::array()},
                                                {"capabilities", json::object{{capability.toStdString(), true}}}})));
        // This detail describes fileBytes in all rows, even where other bytes are served, so the
        // "other bytes" row can fail at nothing but the final comparison with the hash.
        f.backend.on("GET", f.documents(QStringLiteral("/77")), Response::json(f.envelope(libraryDetail(77, answeredVersion, fileBytes))));
        f.backend.on("GET", f.documents(QStringLiteral("/77/download")), Response::bytes(served, "application/octet-stream"));
        QCOMPARE(outcomeOf(f.api->documentLibraryDownload(f.session, grantFor(77, fileBytes))), outcome);
        // The message alone doesn't show when the download was refused. The count does: a missing
        // capability or a changed version must leave the file endpoint untouched, while wrong
        // bytes can be found only after one read.
        QCOMPARE(f.backend.requestsTo(f.documents(QStringLiteral("/77/download"))).size(), fileRead ? 1 : 0);
    }

    // The role and the id are checked before anything is sent. That is why no routes are set up
    // and the request counts of both fixtures must add up to 0.
    void libraryNeedsTheKpiRole()
    {
        ManagementFixture f(ManagementUser{.role = QStringLiteral("employee"), .roleCode = QStringLiteral("employee")});
        QCOMPARE(outcomeOf(f.api->documentLibraryDownload(f.session, grantFor(77, fileBytes))),
                 QStringLiteral("Bạn không có quyền tải tài liệu."));
        QCOMPARE(outcomeOf(f.api->documentLibraryDetail(f.session, 77)), QStringLiteral("Bạn không có quyền xem kho tài liệu."));
        // An admin is used here so that the role check passes and the eleven-digit id is what gets
        // refused.
        ManagementFixture a(admin());
        QCOMPARE(outcomeOf(a.api->documentLibraryDetail(a.session, 10000000000LL)),
                 QStringLiteral("Mã tài liệu hoặc phiên bản không hợp lệ."));
        QCOMPARE(f.backend.requestCount() + a.backend.requestCount(), 0);
    }

    // One fixed answer, naming document 5 and branch_id 0, is held against three different
    // requests. It is refused when no document was asked for, accepted when 5 was, and refused
    // again once the call also passes 4 as its first optional argument. The form must fit the
    // request, not merely be well formed.
    void manageForm()
    {
        ManagementFixture f(admin());
        json::object form{{"branch_id", 0},           {"document", json::object{{"id", 5}}}, {"folders", json::array()},
                          {"categories", json::object()}, {"branches", json::array()},         {"audiences", json::object()},
                          {"requires_step_up", false}};
        f.backend.on("GET", f.documents(QStringLiteral("/manage")), Response::json(f.envelope(form)));
        QCOMPARE(outcomeOf(f.api->documentLibraryManageForm(f.session, std::nullopt, std::nullopt, std::nullopt)),
                 QStringLiteral("ERP trả về biểu mẫu Kho tài liệu không hợp lệ."));
        QCOMPARE(outcomeOf(f.api->documentLibraryManageForm(f.session, std::nullopt, std::nullopt, 5)), QStringLiteral("<ok>"));
        QCOMPARE(outcomeOf(f.api->documentLibraryManageForm(f.session, 4, std::nullopt, 5)),
                 QStringLiteral("ERP trả về biểu mẫu Kho tài liệu không hợp lệ."));
    }

    void libraryWritesEchoTheBranch()
    {
        ManagementFixture f(admin());
        // The two answers are queued, so their order matters: the first write gets branch 4, the
        // second gets branch 5.
        f.backend.queue("POST", f.documents(QStringLiteral("/manage")),
                        Response::json(f.envelope({{"branch_id", 4}, {"message", "Đã lưu."}})));
        f.backend.queue("POST", f.documents(QStringLiteral("/manage")),
                        Response::json(f.envelope({{"branch_id", 5}, {"message", "Đã lưu."}})));
        // The form field holds the branch as the text "4" while the answer holds the number 4, so
        // the check has to compare across the two types. The second, identical write is answered
        // with 5 and must count as unconfirmed even though its message says it was saved.
        const json::object fields{{"branch_id", "4"}, {"title", "Quy chế"}};
        QCOMPARE(waitForTask(f.api->documentLibraryWrite(f.session, fields, std::nullopt, std::nullopt)), QStringLiteral("Đã lưu."));
        QCOMPARE(outcomeOf(f.api->documentLibraryWrite(f.session, fields, std::nullopt, std::nullopt)),
                 QStringLiteral("ERP chưa xác nhận thao tác trong chi nhánh hiện tại."));
    }

    void templateArchives_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("outcome");
        // The extension is compared without regard to case, so "Mau.DOCX" passes where "Mau.pdf"
        // doesn't.
        QTest::newRow("capital extension") << "Mau.DOCX" << qint64(10) << "<ok>";
        QTest::newRow("not a docx") << "Mau.pdf" << qint64(10) << "ERP trả về bản lưu phát hành không hợp lệ.";
        QTest::newRow("empty") << "Mau.docx" << qint64(0) << "ERP trả về bản lưu phát hành không hợp lệ.";
        // 20971521 is 20 × 1024 × 1024 + 1. An archive that is too large gets a message of its
        // own, whereas an empty one is reported as an invalid answer.
        QTest::newRow("over the limit") << "Mau.docx" << qint64(20971521) << "Bản lưu vượt quá giới hạn tải xuống của app.";
    }

    void templateArchives()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, outcome);
        ManagementFixture f(admin());
        // The hash needs only the right shape here, 64 hex digits, because this test reads the
        // archive's description and doesn't download the file.
        f.backend.on("GET", f.documents(QStringLiteral("/manage")),
                     Response::json(f.envelope({{"id", 9}, {"name", name.toStdString()}, {"size", size}, {"sha256", std::string(64, 'b')}})));
        QCOMPARE(outcomeOf(f.api->documentTemplateArchive(f.session, 9)), outcome);
    }

    void templateArchiveDownload()
    {
        ManagementFixture f(admin());
        f.backend.on("GET", f.management(QString()),
                     Response::json(f.envelope({{"modules", json::array()}, {"capabilities", json::object{{"document_template_archive", true}}}})));
        const json::object archive{{"id", 9}, {"name", "Mau.docx"}, {"size", fileBytes.size()}, {"sha256", sha(fileBytes).toStdString()}};
        // One path serves both the description and the bytes, told apart by download=1 in the
        // query. The handler captures f and archive by reference, so both must outlive the
        // requests; they do, because the calls are waited for inside this function.
        f.backend.on("GET", f.documents(QStringLiteral("/manage")), [&](const RecordedRequest &request) {
            if (request.queryValue(QStringLiteral("download")) == u"1")
                return Response::bytes(fileBytes, "application/octet-stream");
            return Response::json(f.envelope(archive));
        });
        const ManagementDownloadGrant grant = waitForTask(f.api->documentTemplateArchive(f.session, 9));
        QCOMPARE(waitForTask(f.api->documentTemplateArchiveDownload(f.session, grant)), fileBytes);
        // Everything but the hash is kept, and the replacement is still 64 hex digits. The refusal
        // therefore comes from comparing the grant with the archive's current description, not
        // from a malformed grant.
        ManagementDownloadGrant stale = grant;
        stale.sha256 = QString(64, u'0');
        QCOMPARE(outcomeOf(f.api->documentTemplateArchiveDownload(f.session, stale)), QStringLiteral("Bản lưu đã thay đổi. Hãy mở lại lịch sử."));
    }

    // The scope travels as an int and is cast back in the test, which keeps the enum out of the
    // table's column types. The same body is too large for an officer's document and acceptable
    // for a customer's, so the ceiling depends on the scope.
    void recordDocumentExportCeilings_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("officer") << int(ManagementDocumentScope::officer) << "Tệp vượt quá dung lượng tải xuống.";
        QTest::newRow("customer") << int(ManagementDocumentScope::customer) << "<ok>";
    }

    // The body is 10485761 bytes, that is 10 × 1024 × 1024 + 1. Chunked framing sends no
    // Content-Length, and the attachment has no fileSize set either, so the excess shows only
    // while the body is being read.
    void recordDocumentExportCeilings()
    {
        QFETCH(int, scope);
        QFETCH(QString, outcome);
        ManagementFixture f;
        const auto documentScope = ManagementDocumentScope(scope);
        ManagementAttachment file;
        file.id = 4;
        file.mimeType = QStringLiteral("application/pdf");
        // The name before :: is looked up among namespaces and types only, so the local variable
        // documentScope doesn't hide the documentScope that owns downloadPathFor. Record 3 and
        // file 4 must match the call below.
        file.downloadPath = documentScope::downloadPathFor(documentScope, 3, 4);
        // No announced size, so the reader itself must stop at the scope's ceiling.
        f.backend.on("GET", file.downloadPath,
                     Response::streamedBytes(StreamedBody::of(10485761, BodyFraming::Chunked), "application/pdf"));
        QCOMPARE(outcomeOf(f.api->recordDocument(f.session, documentScope, 3, file, std::nullopt, true)), outcome);
    }

    void libraryPagesAndVersions()
    {
        ManagementFixture f(admin());
        f.backend.on("GET", f.documents(QString()),
                     Response::json(f.envelope({{"items", json::array{libraryDetail(5, 3, fileBytes)}}, {"page", 2}, {"total_pages", 2}})));
        // Page 3 is asked for, but the answer says page 2 of 2. The result takes the server's
        // number, so a request past the last page isn't treated as an error.
        QCOMPARE(waitForTask(f.api->documentLibraryPage(f.session, std::nullopt, 3, QString())).page, 2);
        const RecordedRequest sent = f.backend.requests().constLast();
        // This checks that the key is present, not what it holds: q is sent although the call
        // passed a default QString as the search text.
        QVERIFY(sent.query.hasQueryItem(QStringLiteral("q")));
        QCOMPARE(sent.queryValue(QStringLiteral("per_page")), QStringLiteral("12"));
        QCOMPARE(outcomeOf(f.api->documentLibraryVersions(f.session, 10000000000LL, std::nullopt)),
                 QStringLiteral("Mã tài liệu hoặc phiên bản không hợp lệ."));
        // The one request is the page read above. The versions call with the eleven-digit id was
        // refused before sending.
        QCOMPARE(f.backend.requestCount(), 1);
    }

    // checked_at is required, while oa and personal may be absent. If present they must have the
    // right types: text in place of the oa object, or 1 in place of a boolean, spoils the whole
    // answer. An unreadable verified_at is tolerated.
    void channelConnections_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        const QString invalid = QStringLiteral("ERP trả về trạng thái kết nối không hợp lệ.");
        QTest::newRow("nothing connected") << R"({"checked_at":"2025-01-02T03:04:05Z"})" << "<ok>";
        QTest::newRow("oa as text") << R"({"checked_at":"2025-01-02T03:04:05Z","oa":"x"})" << invalid;
        QTest::newRow("unreadable verified_at") << R"({"checked_at":"2025-01-02T03:04:05Z","oa":{"display_name":" OA ","status":"ok","verified_at":"x"}})" << "<ok>";
        QTest::newRow("connected as number") << R"({"checked_at":"2025-01-02T03:04:05Z","personal":{"connected":1,"status":"ok"}})" << invalid;
        QTest::newRow("no check time") << R"({})" << invalid;
    }

    void channelConnections()
    {
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f(admin());
        // The envelope is put together as text so that the row's JSON reaches the reader exactly
        // as written.
        f.backend.on("GET", f.management(QStringLiteral("/channel-connections")),
                     Response::rawJson((QStringLiteral(R"({"ok":true,"data":)") + answer + u'}').toUtf8()));
        QCOMPARE(outcomeOf(f.api->channelConnections(f.session)), outcome);
    }

    void templateData()
    {
        ManagementFixture f(admin());
        // The answer names template 8 and branch_id 0. It is accepted for a request for template
        // 8, and refused for template 9 or when 4 is passed as the first optional argument.
        f.backend.on("GET", f.documents(QStringLiteral("/manage")),
                     Response::json(f.envelope({{"categories", json::object()}, {"template", json::object{{"id", 8}}},
                                                {"versions", json::array()}, {"branch_id", 0}, {"requires_step_up", false},
                                                {"can_issue", true}})));
        QCOMPARE(outcomeOf(f.api->documentTemplateData(f.session, std::nullopt, std::nullopt, 8)), QStringLiteral("<ok>"));
        QCOMPARE(outcomeOf(f.api->documentTemplateData(f.session, std::nullopt, std::nullopt, 9)),
                 QStringLiteral("ERP trả về dữ liệu mẫu biểu không hợp lệ."));
        QCOMPARE(outcomeOf(f.api->documentTemplateData(f.session, 4, std::nullopt, 8)),
                 QStringLiteral("ERP trả về dữ liệu mẫu biểu không hợp lệ."));
        // Both writes get this same answer, including document_id 5. Only generate_document
        // returns the id; for archive the result is empty although the answer contains one. A null
        // branch_id doesn't stop either write.
        f.backend.on("POST", f.documents(QStringLiteral("/manage")),
                     Response::json(f.envelope({{"branch_id", nullptr}, {"message", "OK"}, {"document_id", 5}})));
        QCOMPARE(waitForTask(f.api->documentTemplateWrite(f.session, json::object{{"action", "archive"}})), std::nullopt);
        QCOMPARE(waitForTask(f.api->documentTemplateWrite(f.session, json::object{{"action", "generate_document"}})),
                 std::optional<qint64>(5));
    }

    // No route is set up, because each of these calls must be refused from its arguments alone.
    // The final count of 0 proves that nothing was sent.
    void filePreconditions()
    {
        ManagementFixture f;
        // The path fits record 3 and file 4, so the missing fileSize is what is left to refuse.
        ManagementAttachment unsized;
        unsized.id = 4;
        unsized.mimeType = QStringLiteral("image/png");
        unsized.downloadPath = QStringLiteral("/api/erp-mobile/v1/management/support/3/attachments/4");
        QCOMPARE(outcomeOf(f.api->attachment(f.session, 3, unsized, std::nullopt, false)),
                 QStringLiteral("Không thể xem trước tệp này trong ứng dụng."));
        // The size is now known and the id is still 4, but the path ends in 5. The path must
        // belong to the very file being opened.
        ManagementAttachment sized = unsized;
        sized.fileSize = 10;
        sized.downloadPath = QStringLiteral("/api/erp-mobile/v1/management/support/3/attachments/5");
        QCOMPARE(outcomeOf(f.api->attachment(f.session, 3, sized, std::nullopt, false)), QStringLiteral("Đường dẫn tệp không hợp lệ."));
        // The logo path points to company 4 while the item is company 3, the same kind of mismatch
        // as for the attachment above.
        ManagementItem company;
        company.id = 3;
        company.logoDownloadPath = QStringLiteral("/api/erp-mobile/v1/management/companies/4/logo");
        QCOMPARE(outcomeOf(f.api->recordLogo(f.session, ManagementModule::companies, company)), QStringLiteral("Đường dẫn logo không hợp lệ."));
        QCOMPARE(outcomeOf(f.api->officerIdentityImage(f.session, ManagementOfficerIdentity{}, ManagementIdentitySide::front)),
                 QStringLiteral("Ảnh giấy tờ không khả dụng."));
        QCOMPARE(f.backend.requestCount(), 0);
    }
};

// Runs the tests on a QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(ManagementLibraryTest)
#include "management_library_test.moc"
