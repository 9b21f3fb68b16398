// Management records as the ERP's answers make them: lenient records take defaults, optional
// blocks are all or nothing, strict pages throw.

#include "core/management/management_records.h"
#include "core/network/api_failure.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
namespace json = boost::json;

namespace {

// Returns by value, so the object outlives the temporary that parse() creates. Text that is not
// JSON, or whose top level is not an object, throws here, before the record under test is reached.
json::object object(const char *text)
{
    return json::parse(text).as_object();
}

// Turns the outcome of a parse into text, so that accepting and refusing are checked with the same
// QCOMPARE. Only ApiFailure is caught: a different exception, such as a JSON error from object(),
// leaves this helper and does not pass for a refusal.
QString failureOf(const std::function<void()> &parse)
{
    try {
        parse();
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<ok>");
}

// A revision or fingerprint of a length and alphabet that the records accept. The sites test uses
// the one-letter "f" as the counterpart that is dropped.
const std::string hex(64, 'a');

// Builds the officer record that the optional blocks are parsed from. Its id is fixed at 12, so a
// download path in a test has to name officer 12 to match. Rights go under "permissions" and the
// block itself goes beside them at the top level.
json::object officer(json::object extra, json::object permissions)
{
    json::object record{{"id", 12}, {"permissions", std::move(permissions)}};
    // Assigning through operator[] inserts or replaces, so an extra entry called "id" or
    // "permissions" would override the base value instead of being ignored.
    for (auto &entry : extra)
        record[entry.key()] = entry.value();
    return record;
}

} // namespace

// QTest runs each private slot as a test of its own. A slot with a "_data" partner runs once per
// row of that table, and QFETCH finds a column by name and type, so a renamed or retyped column
// has to change in both slots. Records that take defaults are checked field by field, blocks by
// whether the optional holds a value, and pages by the message failureOf() returns.
class ManagementRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Rights are granted only by a readable permissions map, and being the support requester
    // changes which of them count.
    void itemDefaultsAndRights()
    {
        // Here permissions is a list, not a map. The item is still made, with no rights, and the
        // missing expected_version reads as -1, which keeps it apart from a real version 0.
        const ManagementItem bare = ManagementItem::fromJson(object(R"({"id":4,"permissions":[true]})"));
        QVERIFY(!bare.canEdit && !bare.canDelete && !bare.canReply && !bare.canChangeStatus);
        QCOMPARE(bare.expectedVersion, -1);

        // The staff rights to reply and to add an internal note are both granted, yet neither
        // holds for the requester of the ticket. The status is stored trimmed, " new " becoming
        // "new", while the requester's own reply right stays off for this item.
        const ManagementItem requester = ManagementItem::fromJson(object(
            R"({"id":4,"status":" new ","support_requester":true,"permissions":{"can_reply":true,"can_requester_reply":true,"can_add_internal_note":true}})"));
        QVERIFY(!requester.canReply);
        QVERIFY(!requester.canAddInternalNote);
        QCOMPARE(requester.status, QStringLiteral("new"));
        QVERIFY(!requester.canRequesterReply);

        // Unlike the item above, this one has a status without blanks and no staff rights in its
        // map, and the requester's reply right stands.
        const ManagementItem open = ManagementItem::fromJson(
            object(R"({"id":4,"status":"new","support_requester":true,"permissions":{"can_requester_reply":true}})"));
        QVERIFY(open.canRequesterReply);
    }

    // A wrong type costs only the field that has it: the item still parses, and its other fields
    // keep their values.
    void itemCeilingsAndValues()
    {
        // Both upload rights are granted, so the ceilings can be seen at work. 20000000 is cut to
        // 8388608 (8 * 1024 * 1024), the quoted "100" is not taken as a number and gives 0, and
        // 3.0 is not taken as an integer version, so the -1 default remains.
        const ManagementItem item = ManagementItem::fromJson(object(
            R"({"id":4,"max_attachment_bytes":20000000,"max_logo_bytes":"100","expected_version":3.0,
                "edit_values":{"name":" A ","phone":123},"permissions":{"can_upload_attachment":true,"can_upload_logo":true}})"));
        QCOMPARE(item.maxAttachmentBytes, 8388608);
        QCOMPARE(item.maxLogoBytes, 0);
        QCOMPARE(item.expectedVersion, -1);
        QCOMPARE(item.editValue(QStringLiteral("name")), QStringLiteral("A"));
        // A value of the wrong type keeps its key but loses its content: "phone" is known to the
        // item and reads as empty. Callers therefore need hasEditValue() to tell an empty field
        // from one the ERP did not send.
        QVERIFY(item.hasEditValue(QStringLiteral("phone")));
        QCOMPARE(item.editValue(QStringLiteral("phone")), QString());
    }

    void supportParts()
    {
        // The classification is passed by pointer, and a null pointer stands for a block that is
        // not in the answer.
        QVERIFY(!ManagementSupportClassification::parse(nullptr));
        // Everything in this block is well formed except that two categories share the value "it".
        // With two labels for one key the choice would be ambiguous, so the whole block is refused
        // and not just the second row.
        const json::value duplicate = json::parse(
            R"({"category_key":"it","priority":"high","expected_version":0,
                "categories":[{"label":"A","value":"it"},{"label":"B","value":"it"}],"priorities":[{"label":"Cao","value":"high"}]})");
        QVERIFY(!ManagementSupportClassification::parse(&duplicate));
        // Branch ids are read from text: "3" becomes id 3, while the bare number 4 is dropped,
        // leaving one branch. A branch is required here, and the one that is left is enough for
        // isReady().
        const ManagementSupportCreateOptions options = ManagementSupportCreateOptions::fromJson(object(
            R"({"categories":[{"label":"A","value":"a"}],"priorities":[{"label":"B","value":"b"}],"branch_required":true,
                "branches":[{"label":"Q1","value":"3"},{"label":"Q2","value":4}]})"));
        QCOMPARE(options.branches.size(), 1);
        QCOMPARE(options.branches.front().id, 3);
        QVERIFY(options.isReady());
    }

    void page()
    {
        // Rows without a usable id are skipped, so of id 0, no id and id 5 only the last remains.
        // Numbers in text are read where they can be: "3" gives three pages, and the absent page
        // number falls back to 1.
        const ManagementPage page = ManagementPage::fromJson(object(
            R"({"items":[{"id":0},{"title":"x"},{"id":5,"title":"A"}],"total":"abc","total_pages":"3",
                "can_restore_customers":true,"customer_restore_branch_id":null})"));
        QCOMPARE(page.items.size(), 1);
        // A total that is present but unreadable gives 0, whereas an absent total gives no value,
        // as the last check shows. The two must stay distinct for a caller that treats "unknown"
        // differently from "none".
        QCOMPARE(page.total, std::optional<qint64>(0));
        QCOMPARE(page.totalPages, 3);
        QCOMPARE(page.page, 1);
        // A null restore branch together with the restore right yields a scope without a branch,
        // not a missing scope. The optional must therefore be tested before its content.
        QCOMPARE(page.customerArchiveScope, std::optional<CustomerArchiveScope>(CustomerArchiveScope{}));
        QCOMPARE(ManagementPage::fromJson(object(R"({"items":[]})")).total, std::nullopt);
    }

    // Each row gives the current role and the list of roles on offer. The edit right is granted in
    // every row, so only these two values decide whether the block exists.
    void officerRoleBlock_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("roles");
        QTest::addColumn<bool>("present");
        QTest::newRow("assignable") << "sales" << R"([{"label":"Bán hàng","value":"sales"},{"label":"Kế toán","value":"accountant"}])" << true;
        // An empty list of offered roles goes with a leading role here, and no block results.
        QTest::newRow("branch director") << "branch_director" << "[]" << false;
        QTest::newRow("role without label") << "sales" << R"([{"label":"","value":"accountant"}])" << false;
        // An "admin" entry among the offered roles makes the block disappear altogether. The entry
        // is not just filtered out of the list.
        QTest::newRow("offers a leading role") << "sales" << R"([{"label":"Quản trị","value":"admin"}])" << false;
    }

    void officerRoleBlock()
    {
        QFETCH(QString, role);
        QFETCH(QString, roles);
        QFETCH(bool, present);
        // account_id and expected_version are valid, and version 0 is accepted by this block, so a
        // refusal comes from the role or the list.
        const json::object record = officer(
            {{"officer_account_role", json::object{{"account_id", 3}, {"role", role.toStdString()}, {"expected_version", 0},
                                                   {"roles", json::parse(roles.toStdString())}}}},
            {{"can_edit_officer_account_role", true}});
        const auto block = ManagementOfficerAccountRole::parse(record);
        QCOMPARE(block.has_value(), present);
        // QCOMPARE leaves the function when it fails, so reaching this line with present true
        // means that block holds a value and may be dereferenced. The label shown for "sales"
        // comes from its entry in the list, and of the two roles listed one counts as assignable.
        if (present) {
            QCOMPARE(block->roleLabel, QStringLiteral("Bán hàng"));
            QCOMPARE(block->assignableRoles.size(), 1);
        }
    }

    void officerAccountBlocks()
    {
        // A created account removes the create block.
        const json::object create{{"expected_revision", hex}, {"roles", json::parse(R"([{"label":"A","value":"sales"}])")}};
        // This is the same create block as in the next check, which adds nothing but
        // officer_account_created. The pair shows that this one entry switches the result.
        QVERIFY(ManagementOfficerAccountCreate::parse(officer({{"officer_account_create", create}}, {{"can_create_officer_account", true}})));
        QVERIFY(!ManagementOfficerAccountCreate::parse(officer(
            {{"officer_account_create", create}, {"officer_account_created", json::object{{"id", 1}}}}, {{"can_create_officer_account", true}})));

        // An applied lock removes the status block; a scheduled one does not.
        const json::object status{{"account_id", 3}, {"active", true}, {"expected_version", 0}};
        // Both passes use the same effective date, so the lock's state alone decides, not a
        // comparison of that date with today.
        for (const auto &[state, present] : {std::pair{"locked", false}, std::pair{"scheduled", true}}) {
            const json::object record = officer({{"officer_account_status", status},
                                                 {"officer_offboard_account_lock", json::object{{"effective_date", "2025-01-31"}, {"state", state}}}},
                                                {{"can_change_officer_account_status", true}});
            QCOMPARE(ManagementOfficerAccountStatus::parse(record).has_value(), present);
        }
        // Identity needs a version of at least 1.
        const json::object identity{{"account_id", 3}, {"expected_version", 0}, {"username", "a.b"}, {"email", nullptr}, {"phone", nullptr}};
        // The role and status blocks accept expected_version 0, so the version rule differs from
        // block to block and cannot be shared blindly. Email and phone are null here because an
        // account may lack them.
        QVERIFY(!ManagementOfficerAccountIdentity::parse(officer({{"officer_account_identity", identity}}, {{"can_edit_officer_account_identity", true}})));
    }

    // Times have to be in UTC, written with Z or +00:00, and must name a real calendar moment.
    void activityTimes_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("valid");
        QTest::newRow("Z") << "2025-01-02T03:04:05Z" << true;
        // Nine fraction digits are finer than the milliseconds QDateTime keeps, yet the text is
        // accepted.
        QTest::newRow("+00:00 with nine fraction digits") << "2025-01-02T03:04:05.123456789+00:00" << true;
        // This is a valid instant, refused because its offset is not zero. It is not converted to
        // UTC.
        QTest::newRow("+07:00") << "2025-01-02T03:04:05+07:00" << false;
        QTest::newRow("31 April") << "2025-04-31T03:04:05Z" << false;
        // ISO 8601 readers may take 24:00:00 as midnight of the next day. Here it is refused, so
        // the date in the text is always the date meant.
        QTest::newRow("hour 24") << "2025-01-02T24:00:00Z" << false;
    }

    void activityTimes()
    {
        QFETCH(QString, time);
        QFETCH(bool, valid);
        // last_activity_at is null in every row, including the valid ones. A missing time is thus
        // allowed, while a malformed one removes the whole block.
        const json::object record = officer(
            {{"officer_account_activity", json::object{{"account_id", 3}, {"state", "recent"},
                                                       {"last_login_at", time.toStdString()}, {"last_activity_at", nullptr}}}},
            {{"can_view_officer_account_activity", true}});
        QCOMPARE(ManagementOfficerAccountActivity::parse(record).has_value(), valid);
    }

    void financialProfile()
    {
        // Supplies both rights and a valid revision, so each case below depends only on the fields
        // it passes. The revision sits beside the profile block in the officer record, not inside
        // it.
        const auto profile = [](json::object fields) {
            return ManagementOfficerFinancialProfile::parse(
                officer({{"officer_financial_profile", std::move(fields)}, {"financial_revision", hex}},
                        {{"can_view_officer_financial_profile", true}, {"can_edit_officer_financial_profile", true}}));
        };
        // A date that does not exist (April has 30 days) is read as empty and does not cost the
        // profile. The masked account number has its own map, under the key without the "_masked"
        // suffix.
        const auto accepted = profile({{"bank_name", " VCB "}, {"bank_account_number_masked", "********"},
                                       {"social_insurance_joined_at", "2024-04-31"}});
        QVERIFY(accepted);
        QCOMPARE(accepted->values.value(QStringLiteral("bank_name")), QStringLiteral("VCB"));
        QCOMPARE(accepted->masked.value(QStringLiteral("bank_account_number")), QStringLiteral("********"));
        QCOMPARE(accepted->values.value(QStringLiteral("social_insurance_joined_at")), QString());
        QCOMPARE(accepted->financialRevision, std::optional<QString>(QString::fromStdString(hex)));
        // The mask has to be exact: eight asterisks are accepted above, seven refuse the whole
        // profile. This keeps a partly masked or plain number from being taken for a mask.
        QVERIFY(!profile({{"bank_account_number_masked", "*******"}}));
        // A text field holding a number refuses the profile, unlike the impossible date above,
        // which is only emptied.
        QVERIFY(!profile({{"bank_name", 5}}));
        // The plain number is never read.
        QVERIFY(!profile({{"bank_account_number", "0123456789"}})->values.value(QStringLiteral("bank_account_number")).contains(u'0'));
    }

    void documentUploadCeiling()
    {
        const auto upload = ManagementOfficerDocumentUpload::parse(officer(
            {{"officer_document_upload_revision", hex}, {"officer_document_upload_max_bytes", 50000000}},
            {{"can_view_officer_documents", true}, {"can_upload_officer_document", true}}));
        QVERIFY(upload);
        // The ERP's 50000000 is cut to 10485760 (10 * 1024 * 1024), so an answer cannot raise the
        // ceiling beyond what the client allows.
        QCOMPARE(upload->maxUploadBytes, 10485760);
    }

    // A selection has to agree with itself and with the branch that was asked for; otherwise the
    // page is refused whole.
    void companyAssignments()
    {
        // "HEX" stands for a valid revision.
        const auto parse = [](QString text, std::optional<qint64> branch = std::nullopt) {
            // The text is taken by value, so replacing the placeholder changes only this call's
            // copy and the shared base can be used again.
            text.replace(QStringLiteral("HEX"), QString::fromStdString(hex));
            // The byte array from toUtf8() lives until the end of the full expression, so the
            // pointer stays valid while object() parses it. Storing the pointer first and parsing
            // in a later statement would leave it dangling.
            return failureOf([&] { ManagementOfficerCompanyAssignments::parse(object(text.toUtf8().constData()), branch, 1, 12); });
        };
        // Ends in a comma on purpose: each case adds its own selection fields and the closing
        // brace.
        const QString base = QStringLiteral(R"({"account_id":3,"expected_revision":"HEX","page":1,"has_more":false,"items":[{"id":5,"name":"A"}],)");
        QCOMPARE(parse(base + QStringLiteral(R"("selected_company_ids":[5],"primary_company_id":5,"minimum_selected":1})")),
                 QStringLiteral("<ok>"));
        const QString invalid = QStringLiteral("ERP trả về danh sách công ty chưa hợp lệ.");
        // One company is selected where the answer itself demands two.
        QCOMPARE(parse(base + QStringLiteral(R"("selected_company_ids":[5],"minimum_selected":2})")), invalid);
        // The primary company, 6, is not among the selected ones, which are just 5.
        QCOMPARE(parse(base + QStringLiteral(R"("selected_company_ids":[5],"primary_company_id":6,"minimum_selected":0})")), invalid);
        // The answer names branch 4 although no branch was asked for. The next check sends the
        // same body with branch 4 requested and it passes, so the branch has to match in both
        // directions. That case also shows that a selection with minimum 0 needs no primary
        // company.
        QCOMPARE(parse(base + QStringLiteral(R"("selected_company_ids":[5],"minimum_selected":0,"branch_id":4})")), invalid);
        QCOMPARE(parse(base + QStringLiteral(R"("selected_company_ids":[5],"minimum_selected":0,"branch_id":4})"), 4),
                 QStringLiteral("<ok>"));
    }

    void officerContracts()
    {
        // Two rows with id 3 refuse the page even though their types differ, because the id alone
        // identifies a contract.
        QCOMPARE(failureOf([] {
                     ManagementOfficerContracts::parse(
                         object(R"({"page":1,"has_more":false,"items":[{"id":3,"contract_type":"x"},{"id":3,"contract_type":"y"}]})"), 1);
                 }),
                 QStringLiteral("ERP trả về hợp đồng lao động chưa hợp lệ."));
        // A single contract is checked against the id it was requested by. The record itself is
        // readable, so a separate message tells "wrong contract" (3 for 4) from "broken contract".
        QCOMPARE(failureOf([] { ManagementOfficerContract::parse(object(R"({"id":3,"contract_type":"x"})"), 4); }),
                 QStringLiteral("ERP trả về hợp đồng lao động không khớp."));
    }

    void accountIdentifiers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("username lower-cased") << "username" << " Nguyen.An " << "nguyen.an";
        QTest::newRow("username too short") << "username" << "ab" << "<none>";
        QTest::newRow("username starting with a digit") << "username" << "1abc" << "<none>";
        QTest::newRow("email") << "email" << " An@Vxrp.VN " << "an@vxrp.vn";
        QTest::newRow("email without dot") << "email" << "an@vxrp" << "<none>";
        // A blank email is a valid empty value, not an error, so normalize() returns an empty
        // string and not nullopt.
        QTest::newRow("email empty") << "email" << " " << "";
        // Blanks and hyphens are dropped first, giving 0901234567. The leading 0 then gives way to
        // +84, for +84901234567. The next two rows reach the same result from the 00 and the bare
        // 84 prefix.
        QTest::newRow("national phone") << "phone" << "090 123-4567" << "+84901234567";
        QTest::newRow("00 prefix") << "phone" << "0084901234567" << "+84901234567";
        QTest::newRow("84 without plus") << "phone" << "84901234567" << "+84901234567";
        QTest::newRow("letters") << "phone" << "090abc" << "<none>";
        // Seven digits after the plus sign are too few, even though the number is already in
        // international form.
        QTest::newRow("too short") << "phone" << "+1234567" << "<none>";
    }

    void accountIdentifiers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QCOMPARE(ManagementOfficerAccountIdentity::normalize(kind, text).value_or(QStringLiteral("<none>")), normalised);
    }

    // The scope passed to parse() is the branch the page was requested for: {} means no branch and
    // {4} means branch 4. Page and items are both held against it.
    void archivePage()
    {
        // A valid item of branch 5. The cases below vary the page around it, so its own branch
        // decides whether it fits.
        const QString item = QStringLiteral(R"({"id":1,"title":"A","archived_at":"2025-01-01T00:00:00Z","expected_fingerprint":"HEX","branch_id":5})")
                                 .replace(QStringLiteral("HEX"), QString::fromStdString(hex));
        const auto parse = [](const QString &text, CustomerArchiveScope scope) {
            return failureOf([&] { ManagementCustomerArchivePage::parse(object(text.toUtf8().constData()), scope, 1); });
        };
        const QString foreign = QStringLiteral("Phạm vi khách hàng đã thay đổi.");
        QCOMPARE(parse(QStringLiteral(R"({"branch_id":4,"items":[],"page":1,"total_pages":1})"), {}), foreign);
        // Leaving branch_id out is not the same as sending null: only an explicit null confirms
        // the scope without a branch, as the accepted case below does.
        QCOMPARE(parse(QStringLiteral(R"({"items":[],"page":1,"total_pages":1})"), {}), foreign);
        // The page agrees with scope 4, but the item belongs to branch 5, so the page is still
        // refused.
        QCOMPARE(parse(QStringLiteral(R"({"branch_id":4,"items":[%1],"page":1,"total_pages":1})").arg(item), {4}), foreign);
        // Without a branch in the scope, an item of branch 5 is accepted.
        QCOMPARE(parse(QStringLiteral(R"({"branch_id":null,"items":[%1],"page":1,"total_pages":1})").arg(item), {}), QStringLiteral("<ok>"));
        // Even an empty list has at least one page, so a total of 0 is invalid. At the other end a
        // total is not refused but limited: 50000 becomes 10000.
        QCOMPARE(parse(QStringLiteral(R"({"branch_id":null,"items":[],"page":1,"total_pages":0})"), {}),
                 QStringLiteral("Danh sách khách hàng lưu trữ không hợp lệ."));
        QCOMPARE(ManagementCustomerArchivePage::parse(object(R"({"branch_id":null,"items":[],"page":1,"total_pages":50000})"), {}, 1).totalPages,
                 10000);
    }

    void sites()
    {
        // A read-only list tolerates poor values: the fingerprint "f" and the numeric province
        // both read as empty and the site stays.
        const ManagementCustomerSites readOnly = ManagementCustomerSites::parse(object(
            R"({"can_edit":false,"items":[{"id":1,"is_active":true,"is_default":false,"site_name":"Kho","province":7,"expected_fingerprint":"f"}]})"));
        QCOMPARE(readOnly.sites.front().expectedFingerprint, QString());
        QCOMPARE(readOnly.sites.front().fields.value(QStringLiteral("province")), QString());
        // In an editable list, a site with a name of blanks only and no fingerprint refuses the
        // whole list.
        QCOMPARE(failureOf([] {
                     ManagementCustomerSites::parse(object(R"({"can_edit":true,"items":[{"id":1,"is_active":true,"is_default":false,"site_name":"  "}]})"));
                 }),
                 QStringLiteral("ERP trả về danh sách địa điểm chưa hợp lệ."));
    }

    // A download path is accepted only if it is the one expected for the contract and document in
    // hand, so a row cannot lead to another record's file.
    void protectedDocuments()
    {
        const QString base = QStringLiteral("/api/erp-mobile/v1/management/contracts/7/documents/");
        const auto parse = [&](const QString &items) {
            return failureOf([&] {
                ManagementProtectedDocuments::parse(object(("{\"page\":1,\"has_more\":false,\"items\":" + items + "}").toUtf8().constData()),
                                                    1, 7, ManagementDocumentScope::contract);
            });
        };
        const QString invalid = QStringLiteral("ERP trả về danh sách tài liệu chưa hợp lệ.");
        // The request was for contract 7 while the path names contract 8.
        QCOMPARE(parse(QStringLiteral(R"([{"id":3,"download_path":"/api/erp-mobile/v1/management/contracts/8/documents/3/download"}])")), invalid);
        // Each row is valid by itself, since both paths fit id 3. The repeated id is what refuses
        // the page.
        QCOMPARE(parse(QStringLiteral(R"([{"id":3,"download_path":"%1"},{"id":3,"download_path":"%1"}])").arg(base + QStringLiteral("3/download"))), invalid);
        // A contract's documents have ids of at most 10 digits.
        QCOMPARE(parse(QStringLiteral(R"([{"id":12345678901,"download_path":"%1"}])").arg(base + QStringLiteral("12345678901/download"))), invalid);
        QCOMPARE(parse(QStringLiteral(R"([{"id":1234567890,"download_path":"%1"}])").arg(base + QStringLiteral("1234567890/download"))),
                 QStringLiteral("<ok>"));
        // The contract's original file is listed under the contract's own id, 7, with "original"
        // in the path where a document id would stand.
        const auto page = ManagementProtectedDocuments::parse(
            object(("{\"page\":1,\"has_more\":false,\"items\":[{\"id\":7,\"download_path\":\"" + base + "original/download\",\"remove_fingerprint\":\""
                    + QString::fromStdString(hex) + "\",\"file_name\":\"a/b.pdf\",\"mime_type\":\"application/pdf\"}]}")
                       .toUtf8()
                       .constData()),
            1, 7, ManagementDocumentScope::contract);
        // The original cannot be removed through this record: its fingerprint is dropped although
        // it is a valid one.
        QCOMPARE(page.documents.front().removeFingerprint, std::nullopt);
        // A file name containing a slash is dropped, so it cannot act as a path when the file is
        // saved. The row is kept without a name.
        QCOMPARE(page.documents.front().attachment.name, QString());
        QCOMPARE(page.documents.front().attachment.fileSize, std::nullopt);
        // An empty page is fine in form, but contract lists do not exist for the officer scope, so
        // the scope alone refuses it.
        QCOMPARE(failureOf([] { ManagementDocumentContracts::parse(object(R"({"page":1,"has_more":false,"items":[]})"), 1, 3, ManagementDocumentScope::officer); }),
                 QStringLiteral("ERP trả về danh sách hợp đồng chưa hợp lệ."));
        // The limit of 10 digits on contract ids holds in the legal scope too: this one has 11.
        QCOMPARE(failureOf([] {
                     ManagementDocumentContracts::parse(object(R"({"page":1,"has_more":false,"items":[{"id":12345678901,"contract_type":"contract"}]})"),
                                                        1, 3, ManagementDocumentScope::legal);
                 }),
                 QStringLiteral("ERP trả về danh sách hợp đồng chưa hợp lệ."));
        // A type is read whole: what follows an embedded NUL is part of it.
        QCOMPARE(failureOf([] {
                     ManagementDocumentContracts::parse(object(R"({"page":1,"has_more":false,"items":[{"id":4,"contract_type":"contract\u0000x"}]})"),
                                                        1, 3, ManagementDocumentScope::contract);
                 }),
                 QStringLiteral("ERP trả về danh sách hợp đồng chưa hợp lệ."));
        QCOMPARE(ManagementDocumentContracts::parse(object(R"({"page":1,"has_more":false,"items":[{"id":4,"contract_type":"appendix"}]})"),
                                                    1, 3, ManagementDocumentScope::contract)
                     .contracts.front()
                     .isAppendix,
                 true);
    }

    void officerIdentity()
    {
        // The mask is a std::string and not a C string, so that a text with an embedded NUL
        // reaches the parser in full length.
        const auto identity = [](json::array sides, std::string masked = "*****1234", json::value maxBytes = 50000000) {
            return ManagementOfficerIdentity::parse(officer(
                {{"officer_identity", json::object{{"masked_number", masked}, {"sides", std::move(sides)}, {"max_image_bytes", maxBytes}}}},
                {{"can_view_officer_identity", true}, {"can_replace_officer_identity", true}}));
        };
        const std::string front = "/api/erp-mobile/v1/management/officers/12/identity/front";
        const std::string back = "/api/erp-mobile/v1/management/officers/12/identity/back";
        // The sides arrive with the back first, and presentSides still lists the front first. Its
        // order is fixed and does not follow the answer.
        const auto block = identity(json::array{json::object{{"side", "back"}, {"download_path", back}},
                                                json::object{{"side", "front"}, {"download_path", front}}});
        QVERIFY(block);
        QCOMPARE(block->presentSides, (QList<ManagementIdentitySide>{ManagementIdentitySide::front, ManagementIdentitySide::back}));
        // Replacement allowed but no valid side revision: nothing may be replaced.
        QCOMPARE(block->maxImageBytes, 0);
        // The path is valid for this officer but belongs to the other side, so the block is
        // refused.
        QVERIFY(!identity(json::array{json::object{{"side", "front"}, {"download_path", back}}}));
        QVERIFY(!identity(json::array{json::object{}, json::object{}, json::object{}}));
        // Five asterisks and four digits are accepted above. Six asterisks make the mask one
        // character too long.
        QVERIFY(!identity(json::array{}, "******1234"));
        // Texts are read whole: what follows an embedded NUL is part of them.
        QVERIFY(!identity(json::array{}, std::string("*****1234\0zz", 12)));
        // The explicit length of 7 keeps the NUL and the "x" after "front". Without it the string
        // would end at the NUL and the case would equal the accepted one below.
        QVERIFY(!identity(json::array{json::object{{"side", std::string("front\0x", 7)}, {"download_path", front}}}));
        // One side is enough, and this case shows that the refusal above is due to the side's
        // name.
        QVERIFY(identity(json::array{json::object{{"side", "front"}, {"download_path", front}}}));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below has to stay
// because the Q_OBJECT class is defined in this source file; without it the meta-object would be
// undefined at link time.
QTEST_GUILESS_MAIN(ManagementRecordsTest)
#include "management_records_test.moc"
