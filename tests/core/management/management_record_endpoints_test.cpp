// The record endpoints against the fake backend: each family with answers that break one rule,
// the unconfirmed writes, and ids past 32 bits.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Sixty-four lower-case hex characters, the shape of fingerprint the "updated" contract row counts
// as valid. The same length in capital C is refused further down, so letter case is part of the
// rule.
const std::string hex(64, 'c');

// Turns a row's JSON text into an object that f.envelope can wrap. Both parse and as_object throw
// on bad text or on a value that is not an object, so a typo in a row stops the test instead of
// reaching the API as a different answer.
json::object parsed(const QString &text)
{
    return json::parse(text.toStdString()).as_object();
}

} // namespace

// Most slots script answers on f.backend, call f.api, and compare outcomeOf, which gives "<ok>"
// for a success and the failure's text otherwise. A slot ending in _data is run by Qt Test before
// its namesake, which then runs once per row. staffConfirmation and historyCursors call static
// functions of ErpManagementApi and need no fixture. A fixture lives inside one slot run, so
// request counts and queued answers do not leak between rows.
class ManagementRecordEndpointsTest : public QObject {
    Q_OBJECT

private slots:
    // Two answers are queued for the same GET and used in order: first one whose shape is wrong,
    // then one with good and bad entries mixed. The first must fail as a whole; the second must be
    // read entry by entry.
    void catalogue()
    {
        ManagementFixture f(ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        // modules is a bare string here instead of an array, which spoils the whole catalogue
        // instead of being read as a list of one.
        f.backend.queue("GET", f.management(QString()), Response::json(f.envelope({{"modules", "officers"}})));
        QCOMPARE(outcomeOf(f.api->catalogAccess(f.session)), QStringLiteral("Dữ liệu phân quyền không hợp lệ."));

        // A well-formed list with three modules and three flags. Two of the flags are true, while
        // channel_connections is the number 1, to show that a flag must be a real JSON boolean.
        f.backend.queue("GET", f.management(QString()),
                        Response::json(f.envelope({{"modules", json::array{"officers", "documents", "support"}},
                                                   {"capabilities", json::object{{"document_library_manage", true},
                                                                                 {"audit_logs", true},
                                                                                 {"channel_connections", 1}}}})));
        const ManagementAccessCatalog catalog = waitForTask(f.api->catalogAccess(f.session));
        // "documents" was in the answer but is missing from the expected set: a module this
        // catalogue does not take is dropped without failing the other two.
        QCOMPARE(catalog.modules, (QSet<ManagementModule>{ManagementModule::officers, ManagementModule::support}));
        // The answer said true for document_library_manage, yet it must read as false. The flag
        // sent by the server is not enough by itself to grant this right.
        QVERIFY(!catalog.documentLibraryManage);
        QVERIFY(catalog.auditLogs);
        // The number 1 is not taken as true, and it does not make the answer invalid either; the
        // flag just stays off.
        QVERIFY(!catalog.channelConnections);
    }

    // The test asks for record 12 and is answered with record 13 in every row. The outcome column
    // therefore holds the mismatch text of that module, or "<ok>" where the id is not compared.
    void detailsEchoTheirId_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("officer") << int(ManagementModule::officers) << "/officers/12" << "ERP trả về hồ sơ nhân sự không khớp.";
        QTest::newRow("support") << int(ManagementModule::support) << "/support/12" << "ERP trả về yêu cầu hỗ trợ không khớp.";
        QTest::newRow("company") << int(ManagementModule::companies) << "/companies/12" << "ERP trả về khách hàng không khớp.";
        QTest::newRow("legal entity") << int(ManagementModule::legalEntities) << "/legal-entities/12" << "ERP trả về pháp nhân không khớp.";
        QTest::newRow("appendix") << int(ManagementModule::contractAppendices) << "/contract-appendices/12" << "ERP trả về hợp đồng không khớp.";
        // Worker details are accepted with a different id, so this row pins down the exception.
        // The WORKERS prefix is a marker for the test body, not part of a real path.
        QTest::newRow("worker, not compared") << int(ManagementModule::workers) << "WORKERS/12" << "<ok>";
    }

    void detailsEchoTheirId()
    {
        QFETCH(int, module);
        QFETCH(QString, path);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // For "WORKERS/12", sliced(7) drops the seven letters and hands "/12" to f.workers. Other
        // paths go to f.management unchanged.
        const QString full = path.startsWith(u"WORKERS") ? f.workers(path.sliced(7)) : f.management(path);
        f.backend.on("GET", full, Response::json(f.envelope({{"id", 13}})));
        QCOMPARE(outcomeOf(f.api->itemDetail(f.session, ManagementModule(module), 12)), outcome);
    }

    // 9999999999 is above 4294967295, the largest unsigned 32-bit number. Cut to 32 bits it would
    // become 1410065407, so the path would miss the scripted answer and the id would not compare
    // equal.
    void idsBeyond32Bits()
    {
        ManagementFixture f;
        f.backend.on("GET", f.management(QStringLiteral("/contracts/9999999999")),
                     Response::json(f.envelope({{"id", 9999999999LL}})));
        QCOMPARE(waitForTask(f.api->itemDetail(f.session, ManagementModule::contracts, 9999999999LL)).id, 9999999999LL);
        // One more gives 10000000000, with eleven digits, and the path is refused. The request
        // count below stays at 1, which proves that the refusal comes before anything is sent.
        QCOMPARE(outcomeOf(f.api->itemDetail(f.session, ManagementModule::contracts, 10000000000LL)),
                 QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
        QCOMPARE(f.backend.requestCount(), 1);
    }

    // Rows pair an HTTP status with a body, because a save is confirmed by both together: 201 with
    // an id for a new customer, 200 with the same id for an existing one.
    void customerSaves_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        // Expected when the answer leaves open whether the customer was saved. It sends the user
        // to look at the list or detail, whereas a clear refusal shows the server's own message.
        const QString unverified = QStringLiteral("ERP chưa xác nhận đã lưu. Hãy quay lại danh sách hoặc chi tiết để kiểm tra khách hàng.");
        QTest::newRow("created") << false << 201 << R"({"ok":true,"data":{"id":5}})" << "<ok>";
        // The body is the same as in the row above; the status alone turns it into an unconfirmed
        // save.
        QTest::newRow("200 for a new one") << false << 200 << R"({"ok":true,"data":{"id":5}})" << unverified;
        QTest::newRow("no id") << false << 201 << R"({"ok":true,"data":{}})" << unverified;
        // The server's "Bận" must not be shown. After a 503 the write may or may not have
        // happened, so the unconfirmed text replaces it.
        QTest::newRow("server fault") << false << 503 << R"({"message":"Bận"})" << unverified;
        // A 422 is a definite no, so its message reaches the user as it is.
        QTest::newRow("refused, kept") << false << 422 << R"({"message":"Tên trùng."})" << "Tên trùng.";
        QTest::newRow("updated") << true << 200 << R"({"ok":true,"data":{"id":8}})" << "<ok>";
        // The test updates customer 8. An answer about customer 9 says nothing about that write,
        // even with status 200 and ok set.
        QTest::newRow("another customer updated") << true << 200 << R"({"ok":true,"data":{"id":9}})" << unverified;
    }

    void customerSaves()
    {
        QFETCH(bool, existing);
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // One rule serves creation and update: the method is a wildcard, and the open end of the
        // pattern takes the path with or without an id behind it.
        f.backend.on("*", QRegularExpression(QStringLiteral("/api/erp-mobile/v1/management/companies.*")),
                     Response::rawJson(answer.toUtf8(), status));
        // Whether a record is passed decides the kind of write. Left empty, saveRecord creates;
        // filled with id 8 and a fingerprint, it updates that customer.
        std::optional<ManagementItem> record;
        if (existing) {
            record = ManagementItem{};
            record->id = 8;
            record->expectedFingerprint = QStringLiteral("fp");
        }
        QCOMPARE(outcomeOf(f.api->saveRecord(f.session, ManagementModule::companies, {{QStringLiteral("name"), QStringLiteral("A")}},
                                             44, std::nullopt, record)),
                 outcome);
        // The body is checked in the failing rows too, since the request goes out before the
        // answer is judged.
        const std::optional<json::value> sent = f.backend.requests().constLast().json();
        // An update must carry the fingerprint of the state it was based on; a new customer has
        // none to send.
        QCOMPARE(sent->as_object().contains("expected_fingerprint"), existing);
        // The call passes 44 in both cases, but branch_id may appear only when creating. An update
        // that sent it would fail here.
        QCOMPARE(sent->as_object().contains("branch_id"), !existing);
    }

    // The proof asked of an answer differs by module: support needs a numeric id and created set
    // to true, an officer needs an id, and a legal entity needs neither.
    void createdRecords_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("support") << int(ManagementModule::support) << R"({"id":7,"created":true})" << "<ok>";
        QTest::newRow("support without created") << int(ManagementModule::support) << R"({"id":7})"
                                                 << "ERP chưa xác nhận yêu cầu hỗ trợ. Hãy thử lại.";
        // The id "7" is text. It must not be converted to a number, so the request counts as
        // unconfirmed although created is true.
        QTest::newRow("support id as text") << int(ManagementModule::support) << R"({"id":"7","created":true})"
                                            << "ERP chưa xác nhận yêu cầu hỗ trợ. Hãy thử lại.";
        QTest::newRow("officer") << int(ManagementModule::officers) << R"({"id":7})" << "<ok>";
        QTest::newRow("officer without id") << int(ManagementModule::officers) << R"({})"
                                            << "ERP chưa xác nhận hồ sơ nhân sự. Hãy thử lại.";
        // An empty object passes here while the same answer fails for an officer. Adding a check
        // for legal entities would change this row.
        QTest::newRow("legal entity, not inspected") << int(ManagementModule::legalEntities) << R"({})" << "<ok>";
    }

    void createdRecords()
    {
        QFETCH(int, module);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // The pattern takes any path but the method is fixed, so a creation sent with something
        // other than POST would find no answer.
        f.backend.on("POST", QRegularExpression(QStringLiteral(".*")), Response::json(f.envelope(parsed(answer))));
        QCOMPARE(outcomeOf(f.api->saveRecord(f.session, ManagementModule(module), {}, std::nullopt, QStringLiteral("req-1"),
                                             std::nullopt)),
                 outcome);
        // The caller's request id must travel in the body unchanged, also in rows where the answer
        // is then rejected.
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("client_request_id"), json::value("req-1"));
    }

    // Creating and updating have separate proofs and separate failure texts. A creation needs
    // created with an id, or replayed; an update needs the same id, updated, and a lower-case
    // fingerprint.
    void contracts_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        const QString unsaved = QStringLiteral("ERP chưa xác nhận đã lưu hợp đồng. Hãy thử lại.");
        const QString unchanged = QStringLiteral("ERP chưa xác nhận thay đổi. Hãy kiểm tra lại hồ sơ.");
        QTest::newRow("created") << false << R"({"created":true,"id":3})" << "<ok>";
        // A repeated submission is answered with created false and replayed true. That counts as
        // success, even without an id; the row "not created" shows that created false alone does
        // not.
        QTest::newRow("replayed") << false << R"({"created":false,"replayed":true})" << "<ok>";
        QTest::newRow("created without id") << false << R"({"created":true})" << unsaved;
        QTest::newRow("not created") << false << R"({"created":false})" << unsaved;
        QTest::newRow("updated") << true << QString(R"({"id":7,"updated":true,"expected_fingerprint":"%1"})").arg(QString::fromStdString(hex)) << "<ok>";
        // Right id, right length and updated set, so the capital letters are the one thing wrong
        // with this answer.
        QTest::newRow("upper-case fingerprint") << true
                                                << QString(R"({"id":7,"updated":true,"expected_fingerprint":"%1"})").arg(QString(64, u'C'))
                                                << unchanged;
        // The test updates contract 7, so a complete and valid answer for 8 still confirms
        // nothing.
        QTest::newRow("other record") << true << QString(R"({"id":8,"updated":true,"expected_fingerprint":"%1"})").arg(QString::fromStdString(hex))
                                      << unchanged;
    }

    void contracts()
    {
        QFETCH(bool, update);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // Both branches below use this one rule, so it leaves the method open and takes anything
        // from /contracts onward.
        f.backend.on("*", QRegularExpression(QStringLiteral(".*/contracts.*")), Response::json(f.envelope(parsed(answer))));
        if (update) {
            ManagementItem existing;
            existing.id = 7;
            QCOMPARE(outcomeOf(f.api->updateContract(f.session, ManagementModule::contracts, existing, {}, std::nullopt)), outcome);
        } else {
            QCOMPARE(outcomeOf(f.api->createContract(f.session, ManagementModule::contracts, {}, {}, QStringLiteral("nonce-1"))),
                     outcome);
            // The nonce given by the caller must reach the server as it was given, also when the
            // answer does not confirm the contract.
            QCOMPARE(f.backend.requests().constLast().json()->as_object().at("submission_nonce"), json::value("nonce-1"));
        }
    }

    // The form options were loaded for branch 45 while 44 is the chosen one. The contract must be
    // stopped before sending, as the zero request count proves, or it would mix one branch's
    // options with another branch.
    void contractFormOfAnotherBranch()
    {
        ManagementFixture f;
        f.chooseBranch(44);
        ManagementContractFormOptions options;
        options.branchId = 45;
        QCOMPARE(outcomeOf(f.api->createContract(f.session, ManagementModule::contracts, {}, options, QStringLiteral("n"))),
                 QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại biểu mẫu hợp đồng."));
        QCOMPARE(f.backend.requestCount(), 0);
    }

    // The check looks for request 3 and client message c1. A matching receipt confirms the
    // message; without a receipt, the messages or internal notes are searched for the text that
    // was sent.
    void staffConfirmation_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("receipt") << R"({"id":3,"support_message_receipt":{"message_id":9,"client_message_id":"c1","kind":"reply"}})"
                                 << "Xin chào" << false << true;
        // The receipt matches in all but kind: it reports a reply while the caller sent a note.
        QTest::newRow("receipt of another kind") << R"({"id":3,"support_message_receipt":{"message_id":9,"client_message_id":"c1","kind":"reply"}})"
                                                 << "Xin chào" << true << false;
        // Here the receipt belongs to c2, so it speaks for some other message and must not confirm
        // c1.
        QTest::newRow("receipt of another message") << R"({"id":3,"support_message_receipt":{"message_id":9,"client_message_id":"c2","kind":"reply"}})"
                                                    << "Xin chào" << false << false;
        // The same message confirms in the next row. The support_requester flag is what makes this
        // answer unfit to confirm a staff reply.
        QTest::newRow("requester answer") << R"({"id":3,"support_requester":true,"messages":[{"id":1,"is_from_customer":false,"body":"Xin chào"}]})"
                                          << "Xin chào" << false << false;
        QTest::newRow("message with the text") << R"({"id":3,"messages":[{"id":1,"is_from_customer":false,"body":"Xin chào"}]})"
                                               << "Xin chào" << false << true;
        // The text is right, but it was written by the customer. A staff reply with equal wording
        // must not be confirmed by it.
        QTest::newRow("customer's message") << R"({"id":3,"messages":[{"id":1,"is_from_customer":true,"body":"Xin chào"}]})"
                                            << "Xin chào" << false << false;
        QTest::newRow("other text") << R"({"id":3,"messages":[{"id":1,"is_from_customer":false,"body":"Khác"}]})"
                                    << "Xin chào" << false << false;
        // The sent text holds a "<", and then the body is not compared: "Khác" confirms it here,
        // while the row above refuses the same answer for plain text. The request id and the staff
        // side of the message are still as they should be.
        QTest::newRow("markup: any body") << R"({"id":3,"messages":[{"id":1,"is_from_customer":false,"body":"Khác"}]})"
                                          << "a < b" << false << true;
        // Notes are looked up in internal_notes, not in messages.
        QTest::newRow("note") << R"({"id":3,"internal_notes":[{"id":1,"body":"Ghi chú"}]})" << "Ghi chú" << true << true;
        // The note itself matches, but the answer is about request 4 instead of 3.
        QTest::newRow("another request") << R"({"id":4,"internal_notes":[{"id":1,"body":"Ghi chú"}]})" << "Ghi chú" << true << false;
    }

    void staffConfirmation()
    {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(bool, note);
        QFETCH(bool, confirmed);
        QCOMPARE(ErpManagementApi::confirmedSupportMessage(parsed(answer), 3, text, QStringLiteral("c1"), note), confirmed);
    }

    // The answers name the right request but contain no trace of the new message, so all three
    // writes must end as unconfirmed.
    void replies()
    {
        ManagementFixture f;
        // This rule stays in place and answers both replies below, unlike a queued answer, which
        // is used up.
        f.backend.on("POST", f.management(QStringLiteral("/support/3/messages")),
                     Response::json(f.envelope(parsed(R"({"id":3,"messages":[]})"))));
        QCOMPARE(outcomeOf(f.api->reply(f.session, 3, QStringLiteral("A"), QStringLiteral("c1"), false)),
                 QStringLiteral("ERP chưa xác nhận phản hồi. Hãy thử lại."));
        // Same request and same answer; changing the last argument to true changes the failure
        // text the user gets.
        QCOMPARE(outcomeOf(f.api->reply(f.session, 3, QStringLiteral("A"), QStringLiteral("c1"), true)),
                 QStringLiteral("ERP chưa xác nhận phản hồi của bạn. Hãy thử lại."));
        f.backend.on("POST", f.management(QStringLiteral("/support/3/notes")), Response::json(f.envelope(parsed(R"({"id":3})"))));
        QCOMPARE(outcomeOf(f.api->addSupportNote(f.session, 3, QStringLiteral("A"), QStringLiteral("c1"))),
                 QStringLiteral("ERP chưa xác nhận ghi chú nội bộ. Hãy thử lại."));
        // The last request is the note, so this shows that notes carry the client message id in
        // their body too.
        const json::object sent = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(sent.at("client_message_id"), json::value("c1"));
    }

    // A cursor is a date, for some sections with a time, then "~" and a number. The section
    // decides which form is allowed.
    void historyCursors_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("outcome");
        const QString invalid = QStringLiteral("ERP trả về con trỏ lịch sử không hợp lệ.");
        // 2024 is a leap year, so 29 February exists; the next row moves to the 30th to show that
        // the calendar is checked and not just the digits.
        QTest::newRow("employment") << "employment" << "2024-02-29~15" << "<ok>";
        QTest::newRow("employment 30 February") << "employment" << "2024-02-30~15" << invalid;
        // Contracts accept a time of day after the date. The same cursor under employment is
        // refused in the next row.
        QTest::newRow("contracts with time") << "contracts" << "2024-02-29 10:11:12~15" << "<ok>";
        QTest::newRow("employment with time") << "employment" << "2024-02-29 10:11:12~15" << invalid;
        QTest::newRow("39 characters") << "contracts" << "2024-02-29 10:11:12~" + QString(20, u'1') << invalid;
        // The cursor has a valid shape, but this section cannot load more, so the text names the
        // section instead of the cursor.
        QTest::newRow("timeline") << "timeline" << "2024-02-29~15" << "Mục hồ sơ này không hỗ trợ tải thêm.";
    }

    void historyCursors()
    {
        QFETCH(QString, section);
        QFETCH(QString, cursor);
        QFETCH(QString, outcome);
        const json::value value(cursor.toStdString());
        QString result = QStringLiteral("<ok>");
        // An accepted cursor must come back unchanged, and result then keeps its "<ok>". A refusal
        // arrives as ApiFailure, whose message replaces it, so one comparison covers both
        // outcomes.
        try {
            QCOMPARE(ErpManagementApi::workerHistoryCursor(section, &value), std::optional<QString>(cursor));
        } catch (const ApiFailure &failure) {
            result = failure.message();
        }
        QCOMPARE(result, outcome);
    }

    // Five calls with one bad argument or missing right apiece. No answer is scripted, and the
    // count at the end must be 0, so each refusal has to come from the client itself.
    void argumentsCheckedBeforeSending()
    {
        ManagementFixture f(ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        ManagementItem officer;
        officer.id = 12;
        officer.canManageOfficerCompanyAssignments = true;
        // The officer has the right at this point, so the filter is what fails: it is 101
        // characters long, counted as QString characters (its UTF-8 form would be 303 bytes).
        QCOMPARE(outcomeOf(f.api->officerCompanyAssignments(f.session, officer, std::nullopt, 1, QString(101, u'ả'))),
                 QStringLiteral("Bộ lọc công ty chưa hợp lệ."));
        officer.canManageOfficerCompanyAssignments = false;
        // The filter is now acceptable and the right is gone, which isolates the permission check.
        QCOMPARE(outcomeOf(f.api->officerCompanyAssignments(f.session, officer, std::nullopt, 1, QString())),
                 QStringLiteral("Bạn không có quyền quản lý phạm vi công ty."));
        QCOMPARE(outcomeOf(f.api->archivedCustomers(f.session, std::nullopt, 1, CustomerArchiveScope{44}, QString())),
                 QStringLiteral("Bạn không có quyền khôi phục khách hàng."));
        QCOMPARE(outcomeOf(f.api->workerSection(f.session, 5, QStringLiteral("salary"))),
                 QStringLiteral("Mục hồ sơ lao động không hợp lệ."));
        // Officer id 0 does not name a record and is refused with the text of the list.
        QCOMPARE(outcomeOf(f.api->officerContracts(f.session, 0, std::nullopt, 1)),
                 QStringLiteral("Danh sách hợp đồng lao động chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), 0);
    }

    // Deleting answers with the remaining sites. The deletion counts as confirmed when that list
    // is complete in form and site 5 is no longer in it.
    void siteDeletion()
    {
        ManagementFixture f;
        ManagementCustomerSite site;
        site.id = 5;
        site.expectedFingerprint = QStringLiteral("fp");
        const QString path = f.management(QStringLiteral("/companies/3/sites/5"));
        // Site 5 is still listed and active, so the answer contradicts the deletion despite its
        // success status.
        f.backend.queue("DELETE", path,
                        Response::json(f.envelope(parsed(
                            R"({"can_edit":true,"items":[{"id":5,"is_active":true,"is_default":false,"site_name":"Kho"}]})"))));
        // The site is gone, but can_edit is missing. An incomplete answer must not pass as proof;
        // the third answer differs only by that field.
        f.backend.queue("DELETE", path, Response::json(f.envelope(parsed(R"({"items":[]})"))));
        f.backend.queue("DELETE", path, Response::json(f.envelope(parsed(R"({"can_edit":true,"items":[]})"))));
        const QString unverified = QStringLiteral("ERP chưa xác nhận kết quả. Đang tải lại hồ sơ.");
        QCOMPARE(outcomeOf(f.api->deleteCustomerSite(f.session, 3, site)), unverified);
        QCOMPARE(outcomeOf(f.api->deleteCustomerSite(f.session, 3, site)), unverified);
        QCOMPARE(outcomeOf(f.api->deleteCustomerSite(f.session, 3, site)), QStringLiteral("<ok>"));
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("expected_fingerprint"), json::value("fp"));
    }

    // A server could ignore the archive filter and return ordinary officers. The client therefore
    // checks the rows themselves before showing the list as archived.
    void archivedOfficersAreConfirmed()
    {
        ManagementFixture f;
        f.backend.queue("GET", f.management(QStringLiteral("/officers")),
                        Response::json(f.envelope(parsed(
                            R"({"officer_archive_available":true,"page":1,"items":[{"id":3,"status":"archived","expected_version":2}]})"))));
        // Identical to the first answer except for the status "active". That one row makes the
        // whole list fail; it is not just filtered out.
        f.backend.queue("GET", f.management(QStringLiteral("/officers")),
                        Response::json(f.envelope(parsed(
                            R"({"officer_archive_available":true,"page":1,"items":[{"id":3,"status":"active","expected_version":2}]})"))));
        QCOMPARE(waitForTask(f.api->archivedOfficers(f.session, std::nullopt, 1)).items.size(), 1);
        QCOMPARE(outcomeOf(f.api->archivedOfficers(f.session, std::nullopt, 1)), QStringLiteral("ERP chưa xác nhận danh sách hồ sơ lưu trữ."));
        QCOMPARE(f.backend.requests().constLast().queryValue(QStringLiteral("officer_archived")), QStringLiteral("1"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ManagementRecordEndpointsTest)
#include "management_record_endpoints_test.moc"
