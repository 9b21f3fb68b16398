// The record editor against the fake server's sample data: every rule a typed value can break
// is refused under its field with nothing sent, and every save outcome ends as it should (a
// conflict, a refusal, an unconfirmed customer save, a connection lost while sending, a failure
// that is no answer of the ERP, and resends after a lost answer that store nothing twice).

#include "core/network/api_failure.h"
#include "features/management/management_editor_state.h"
#include "management_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Drives one ManagementEditorState the way a user would: the constructor opens the form on the
// demo's navigator, set() types or chooses values, save() sends, and errorOf() and writes() tell
// whether a value was refused under its field or reached the server. It borrows the demo by
// reference, so the demo must be declared before the editor and outlive it. The helpers after it
// build the options the constructor takes, for a new record, a stored one or a named scenario.
struct Editor {
    ManagementDemo &d;
    std::unique_ptr<ManagementEditorState> e;
    bool closed = false;

    Editor(ManagementDemo &demo, ManagementEditorOptions options) : d(demo)
    {
        e = std::make_unique<ManagementEditorState>(d.handle.get(), d.session, std::move(options), &d.host);
        e->start(&d.navigator, std::nullopt);
    }
    ~Editor()
    {
        // The state goes first and the events are pumped after it, so work its destruction leaves
        // in the queue runs while the demo still exists.
        e.reset();
        pumpEvents();
    }
    // Looks the key up among the text fields, then the choices, then falls back to the username,
    // so a test need not know which kind of control a key has. A key that matches none of them
    // changes nothing and reports nothing.
    void set(const QString &key, const QString &value)
    {
        if (widgets::FormField *f = e->field(key))
            f->setText(value);
        else if (ManagementChoiceField *c = e->choice(key))
            c->choose(value);
        else if (key == u"username")
            e->username()->setText(value);
    }
    // Same lookup order as set(). An unknown key gives an empty string, so comparing it with an
    // expected message fails instead of passing unnoticed.
    QString errorOf(const QString &key) const
    {
        if (widgets::FormField *f = e->field(key))
            return f->error();
        if (ManagementChoiceField *c = e->choice(key))
            return c->error();
        return key == u"username" ? e->username()->error() : QString();
    }
    // Counts the requests under the management path that are not GET. Loading pages and details
    // therefore leaves the number alone, and an unchanged count means that no save was sent.
    int writes() const
    {
        int n = 0;
        for (const RecordedRequest &r : d.server->backend().requests())
            n += r.path.startsWith(u"/api/erp-mobile/v1/management") && r.method != "GET";
        return n;
    }
    // Saves and waits until the send is over.
    void save()
    {
        // A value refused before sending leaves nothing to wait for, so the same helper serves
        // refused and sent saves. The result of the wait is not checked here: a test that must
        // know that the send ended asks submitting() itself.
        e->submit();
        pumpUntil([this] { return !e->submitting(); });
        pumpEvents();
    }
};

ManagementEditorOptions createOptions(ManagementDemo &d, ManagementModule module)
{
    // The first page of the module is loaded even for a new record, because the create options are
    // built from it.
    const ManagementPage page = waitForTask(d.api()->page(d.session, module, 1, QString(), QString()));
    std::optional<ManagementContractFormOptions> contract;
    // Just these two modules have a contract form to fetch; for the others the optional stays
    // empty.
    if (module == ManagementModule::contracts || module == ManagementModule::contractAppendices)
        contract = waitForTask(d.api()->contractForm(d.session, module));
    return managementCreateOptions(module, page, contract);
}

// The detail is read from the server at the moment of the call, so a fault meant for the save must
// be armed after this returns.
ManagementEditorOptions editOptions(ManagementDemo &d, ManagementModule module, qint64 id)
{
    return managementEditOptions(module, waitForTask(d.api()->itemDetail(d.session, module, id)));
}

// A form that would pass, for each scenario of the table.
std::unique_ptr<Editor> scenario(ManagementDemo &d, const QString &name)
{
    // Stays null for a name that no branch knows; the table test checks for that before it uses
    // the editor.
    std::unique_ptr<Editor> ed;
    if (name == u"officerEdit") {
        // Nothing is typed here: the stored values of officer 101 are the passing form, and the
        // table overwrites one of them.
        ed = std::make_unique<Editor>(d, editOptions(d, ManagementModule::officers, 101));
    } else if (name == u"officerCreate") {
        ed = std::make_unique<Editor>(d, createOptions(d, ManagementModule::officers));
        ed->set(QStringLiteral("branch"), QStringLiteral("3"));
        ed->set(QStringLiteral("display_name"), QStringLiteral("Đinh Thị Thu"));
        ed->set(QStringLiteral("personal_phone"), QStringLiteral("0912000111"));
        // The account part is switched on and filled in because the table's "username" row breaks
        // a value inside it.
        ed->e->setCreateAccount(true);
        ed->set(QStringLiteral("username"), QStringLiteral("thu.dinh"));
        ed->e->temporaryPassword()->setText(QStringLiteral("Tam-2027"));
        ed->e->currentPassword()->setText(QStringLiteral("123456"));
    } else if (name == u"companyCreate") {
        ed = std::make_unique<Editor>(d, createOptions(d, ManagementModule::companies));
        ed->set(QStringLiteral("branch"), QStringLiteral("3"));
        ed->set(QStringLiteral("name"), QStringLiteral("Công ty TNHH Gỗ Tân Phát"));
    } else if (name == u"supportCreate") {
        ed = std::make_unique<Editor>(d, createOptions(d, ManagementModule::support));
        ed->set(QStringLiteral("branch"), QStringLiteral("3"));
        ed->set(QStringLiteral("category_key"), QStringLiteral("payroll"));
        ed->set(QStringLiteral("subject"), QStringLiteral("Sai ngày công tháng 12"));
        ed->set(QStringLiteral("description"), QStringLiteral("Thiếu hai ngày công."));
    } else if (name == u"appendixCreate") {
        ed = std::make_unique<Editor>(d, createOptions(d, ManagementModule::contractAppendices));
        ed->set(QStringLiteral("parent_contract_id"), QStringLiteral("261"));
        ed->set(QStringLiteral("title"), QStringLiteral("Phụ lục tăng ca"));
    } else if (name == u"contractCreate") {
        ed = std::make_unique<Editor>(d, createOptions(d, ManagementModule::contracts));
        ed->set(QStringLiteral("contract_no"), QStringLiteral("HĐ-2027/001"));
        ed->set(QStringLiteral("title"), QStringLiteral("Cung ứng lao động 2027"));
    } else if (name == u"reply") {
        // A reply is written on the opened support request, so this scenario takes the edit
        // options of request 281 and fills "body" rather than creating a record.
        ed = std::make_unique<Editor>(d, editOptions(d, ManagementModule::support, 281));
        ed->set(QStringLiteral("body"), QStringLiteral("Đã kiểm tra."));
    }
    return ed;
}

} // namespace

// Each test builds its own ManagementDemo, so an armed fault, a held answer or a moved revision
// cannot leak into the next one. A slot whose name ends in _data supplies the rows for the slot of
// the same name without that ending.
class ManagementEditorDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // Each row takes a passing scenario and replaces one value, so the expected message can come
    // from that value alone.
    void aBrokenRuleIsRefusedUnderItsField_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString codeRule = QStringLiteral("Mã nhân sự phải có từ 1 đến 50 ký tự hợp lệ.");
        // One past the limit of 50. Each Đ is one QChar but two bytes in UTF-8, so the text is 51
        // characters and 102 bytes long.
        QTest::newRow("code of 51 code points") << "officerEdit" << "officer_code" << QString(51, u'Đ') << codeRule;
        // Seven characters, well within 1 to 50, so it is the tab that gets refused and not the
        // length.
        QTest::newRow("code with a tab") << "officerEdit" << "officer_code" << "NV\t0101" << codeRule;
        // 4 + 32 = 36 characters, so the length rule would let it through; the different message
        // shows that a separate rule catches this shape.
        QTest::newRow("system code") << "officerEdit" << "officer_code" << "OFF-0123456789abcdef0123456789abcdef"
                                     << "Mã nhân sự do hệ thống cấp không thể gán thủ công.";
        // Two spaces instead of an empty text: a blank name has to count as missing. The reply row
        // does the same with one space.
        QTest::newRow("name") << "officerEdit" << "display_name" << "  " << "Hãy nhập họ và tên.";
        QTest::newRow("new officer's phone") << "officerCreate" << "personal_phone" << "" << "Hãy nhập số điện thoại.";
        QTest::newRow("username") << "officerCreate" << "username" << "9thu" << "Kiểm tra tên đăng nhập.";
        QTest::newRow("branch") << "officerCreate" << "branch" << "" << "Hãy chọn chi nhánh.";
        QTest::newRow("customer name") << "companyCreate" << "name" << "" << "Hãy nhập tên khách hàng.";
        QTest::newRow("subject") << "supportCreate" << "subject" << "" << "Hãy nhập tiêu đề.";
        QTest::newRow("description") << "supportCreate" << "description" << "" << "Hãy nhập nội dung yêu cầu.";
        QTest::newRow("category") << "supportCreate" << "category_key" << "" << "Hãy chọn danh mục.";
        QTest::newRow("parent on Chưa chọn") << "appendixCreate" << "parent_contract_id" << "" << "Hãy chọn hợp đồng gốc.";
        QTest::newRow("contract title") << "appendixCreate" << "title" << "" << "Hãy nhập tên hợp đồng.";
        QTest::newRow("contract number") << "contractCreate" << "contract_no" << "" << "Hãy nhập số hợp đồng.";
        QTest::newRow("reply") << "reply" << "body" << " " << "Hãy nhập nội dung phản hồi.";
    }
    void aBrokenRuleIsRefusedUnderItsField()
    {
        QFETCH(QString, form);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        std::unique_ptr<Editor> ed = scenario(d, form);
        QVERIFY(ed);
        ed->set(key, value);
        // Created after the value is set, so the single scrollTo counted below comes from the
        // save.
        QSignalSpy scrolled(ed->e.get(), &ManagementEditorState::scrollTo);
        const int before = ed->writes();
        ed->save();
        QCOMPARE(ed->errorOf(key), message);
        QCOMPARE(scrolled.size(), 1);
        QCOMPARE(ed->writes(), before);
        QCOMPARE(ed->e->body(), ManagementEditorState::Body::Form);
    }

    void aConflictBlocksAnOfficerButNotACustomer_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("blocked");
        // The id is written as qint64(...) because Qt Test checks each value against the type of
        // its column, and a plain literal would be an int. The module travels as an int and is
        // cast back in the test.
        QTest::newRow("officer") << int(ManagementModule::officers) << qint64(104) << "display_name" << true;
        QTest::newRow("customer") << int(ManagementModule::companies) << qint64(201) << "short_name" << false;
    }
    void aConflictBlocksAnOfficerButNotACustomer()
    {
        QFETCH(int, module);
        QFETCH(qint64, id);
        QFETCH(QString, key);
        QFETCH(bool, blocked);
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        Editor ed(d, editOptions(d, ManagementModule(module), id));
        ed.set(key, QStringLiteral("Giá trị mới"));
        // Armed once the form is loaded and filled, so the save is what meets the conflict.
        d.breakNext("conflict");
        ed.save();
        QCOMPARE(ed.e->error(), QStringLiteral("Dữ liệu đã thay đổi. Hãy quay lại chi tiết và mở lại biểu mẫu."));
        // Both modules show the same message and keep the typed text. What differs is whether
        // saving stays possible: the officer form is conflicted with saving off, the customer form
        // is not and may save again.
        QCOMPARE(ed.e->conflicted(), blocked);
        QCOMPARE(ed.e->saveEnabled(), !blocked);
        QCOMPARE(ed.e->body(), ManagementEditorState::Body::Form);
        QCOMPARE(ed.e->field(key)->text(), QStringLiteral("Giá trị mới"));
    }

    void aRefusalLocksTheFormAndMovesTheRevision()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        Editor ed(d, editOptions(d, ManagementModule::legalEntities, 251));
        // Read after the form has opened, so the difference of exactly one below is due to the
        // refused save.
        const qint64 revision = d.revision();
        d.breakNext("forbidden");
        ed.save();
        QCOMPARE(ed.e->body(), ManagementEditorState::Body::Denied);
        QCOMPARE(ed.e->panelText(), QStringLiteral("Quyền hoặc dữ liệu đã thay đổi. Hãy mở lại biểu mẫu."));
        QCOMPARE(d.revision(), revision + 1);
        // Final: a later move of the revision brings nothing back.
        d.invalidateAccess();
        pumpEvents();
        QCOMPARE(ed.e->body(), ManagementEditorState::Body::Denied);
    }

    void anUnconfirmedCustomerSaveAsksToReopen()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        Editor ed(d, editOptions(d, ManagementModule::companies, 202));
        const qint64 revision = d.revision();
        d.breakNext("id");
        ed.save();
        QCOMPARE(ed.e->body(), ManagementEditorState::Body::Unconfirmed);
        // Compared with the exception's own message, so the panel and the exception cannot drift
        // apart in wording.
        QCOMPARE(ed.e->panelText(), ManagementCustomerSaveUnverified().message());
        QCOMPARE(d.revision(), revision + 1);
        QVERIFY(!ed.e->submitting());
    }

    void aSendThatOutlivesTheConnectionIsNeverASuccess()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        Editor ed(d, editOptions(d, ManagementModule::companies, 201));
        ed.set(QStringLiteral("region"), QStringLiteral("Đồng Nai"));
        // The hold must be in place before submit(), or the answer could arrive before the
        // connection is cut. save() is no use here, since it waits for a send that cannot end
        // until the answer is released.
        const auto held = d.server->backend().hold("PATCH", ManagementDemo::erp(QStringLiteral("/companies/201")));
        ed.e->submit();
        // Waits until the server has the PATCH. Cutting the connection earlier would test a
        // request that was never received, which is a different case from one whose outcome is
        // unknown.
        QVERIFY(pumpUntil([&] { return d.requests(QStringLiteral("/companies/201"), "PATCH").size() == 1; }));
        QVERIFY(ed.e->submitting());
        d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return ed.e->body() == ManagementEditorState::Body::Offline; }));
        QCOMPARE(ed.e->panelText(), QStringLiteral("Kết nối Internet để tiếp tục chỉnh sửa trên ERP."));
        QCOMPARE(ed.e->field(QStringLiteral("region"))->text(), QStringLiteral("Đồng Nai"));
        // The connection returns before the answer is released. Even an ok answer naming customer
        // 201 must then end in Unconfirmed, not in a plain success.
        d.g.connectivity->set(true);
        held->respond(Response::json(json::object{{"ok", true}, {"data", json::object{{"id", 201}}}}));
        QVERIFY(pumpUntil([&] { return !ed.e->submitting(); }));
        QVERIFY(pumpUntil([&] { return ed.e->body() == ManagementEditorState::Body::Unconfirmed; }));
        QCOMPARE(ed.e->panelText(), QStringLiteral("ERP đã nhận thao tác. Hãy mở lại hồ sơ để kiểm tra dữ liệu."));
    }

    void aReplyAndALegalEntityResentAfterALostAnswerAreStoredOnce_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("reply") << "reply";
        QTest::newRow("legal entity") << "legalCreate";
    }
    void aReplyAndALegalEntityResentAfterALostAnswerAreStoredOnce()
    {
        QFETCH(QString, form);
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        std::unique_ptr<Editor> ed;
        if (form == u"reply") {
            ed = scenario(d, form);
        } else {
            // "legalCreate" is not a name that scenario() knows, so this form is built here.
            ed = std::make_unique<Editor>(d, createOptions(d, ManagementModule::legalEntities));
            ed->set(QStringLiteral("branch"), QStringLiteral("3"));
            ed->set(QStringLiteral("name"), QStringLiteral("Công ty TNHH Nhân lực Bình Minh"));
        }
        d.breakNext("lose");
        ed->save();
        // The lost answer reads as a failure that may be sent again (unless the network layer sent it again itself).
        if (!ed->e->error().isEmpty()) {
            QCOMPARE(ed->e->body(), ManagementEditorState::Body::Form);
            ed->save();
        }
        QVERIFY2(ed->e->error().isEmpty(), qPrintable(ed->e->error()));
        if (form == u"reply") {
            const ManagementItem item = waitForTask(d.api()->itemDetail(d.session, ManagementModule::support, 281));
            // One message after two or more posts: the resend was recognised and not stored as a
            // second reply.
            QCOMPARE(item.messages.size(), 1);
            const QList<RecordedRequest> posts = d.requests(QStringLiteral("/support/281/messages"), "POST");
            // At least two posts must be on record whichever layer did the resending. QVERIFY
            // leaves the test on failure, so posts[1] below is not read when it does not exist.
            QVERIFY(posts.size() >= 2);
            // The resend has to carry the id of the first attempt; a fresh id would make it look
            // like a new reply.
            QCOMPARE(posts[0].json()->at("client_message_id"), posts[1].json()->at("client_message_id"));
        } else {
            const ManagementPage page = waitForTask(d.api()->page(d.session, ManagementModule::legalEntities, 1, QString(), QString()));
            // The two sample entities plus the new one; a resend stored twice would make it 4. The
            // expected value is wrapped because QCOMPARE wants the same type on both sides.
            QCOMPARE(page.total, std::optional<qint64>(3));
            const QList<RecordedRequest> posts = d.requests(QStringLiteral("/legal-entities"), "POST");
            QVERIFY(posts.size() >= 2);
            QVERIFY(posts[0].json()->as_object().contains("client_request_id"));
            QCOMPARE(posts[0].json()->at("client_request_id"), posts[1].json()->at("client_request_id"));
        }
    }

    // A failure that is no answer of the ERP still ends the send: back to editing, values kept.
    void aFailureOfAnotherKindEndsTheSend()
    {
        ManagementDemo d(true);
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        Editor ed(d, editOptions(d, ManagementModule::companies, 201));
        ed.set(QStringLiteral("region"), QStringLiteral("Long An"));
        *d.readerBroken = true;
        ed.save();
        QVERIFY(!ed.e->submitting());
        QCOMPARE(ed.e->error(), QStringLiteral("Bộ đọc chi nhánh hỏng."));
        QCOMPARE(ed.e->body(), ManagementEditorState::Body::Form);
        QCOMPARE(ed.e->field(QStringLiteral("region"))->text(), QStringLiteral("Long An"));
        *d.readerBroken = false;
        // Saved again from the same editor without retyping, which shows that the failure left the
        // form usable and not merely visible.
        ed.save();
        QVERIFY2(ed.e->error().isEmpty(), qPrintable(ed.e->error()));
    }

    void anUnreadableStoredDateIsNotSent()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        Editor ed(d, editOptions(d, ManagementModule::officers, 102));
        // A stored date that cannot be read is shown as an empty field.
        QCOMPARE(ed.e->field(QStringLiteral("date_of_birth"))->text(), QString());
        ed.set(QStringLiteral("hometown"), QStringLiteral("Tây Ninh"));
        ed.save();
        QVERIFY2(ed.e->error().isEmpty(), qPrintable(ed.e->error()));
        const QList<RecordedRequest> patches = d.requests(QStringLiteral("/officers/102"), "PATCH");
        QCOMPARE(patches.size(), 1);
        const json::object body = patches[0].json()->as_object();
        // The key must be absent altogether. Sending the empty field, even as null, could
        // overwrite the stored date when the user changed only the hometown.
        QVERIFY(!body.contains("date_of_birth"));
        QCOMPARE(body.at("hometown"), json::value("Tây Ninh"));
        // Not edited in this test, yet part of the PATCH and written year first. So untouched
        // readable values are sent, and the missing birth date is an exception.
        QCOMPARE(body.at("employment_start_date"), json::value("2024-02-01"));
        // The system's code is neither shown nor sent.
        Editor other(d, editOptions(d, ManagementModule::officers, 103));
        QVERIFY(!other.e->field(QStringLiteral("officer_code")));
        // The counterpart of officer 102: a readable date appears in the form day first.
        QCOMPARE(other.e->field(QStringLiteral("date_of_birth"))->text(), QStringLiteral("15/07/1991"));
    }
};

// The .moc include has to follow the class: Q_OBJECT is used in a source file, so its generated
// code must be compiled in here or linking fails.
QTEST_MAIN(ManagementEditorDemoServerTest)
#include "management_editor_demo_server_test.moc"
