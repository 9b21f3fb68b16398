// The contracts and financial-profile pages in real QML, offscreen, over the fake server: a card
// opens its contract, the add entry opens the form whose confirmed save closes it with true and
// brings the list back to page 1, and the financial form saves a new number and closes with true.

#include "../management_pages_fixture.h"
#include "features/management/officers/officer_contracts_state.h"
#include "features/management/officers/officer_financial_profile_state.h"
#include "features/management/officers/officer_routes.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Adds typing to the shared page fixture. Clicks and text lookups come from the base and go by
// object name, so renaming an item in the QML breaks these tests.
struct Pages : ManagementPages {
    // Types into the text field of a FormTextField by that name, as the user does.
    bool type(const QString &name, const QString &text)
    {
        QQuickItem *input = shown(name + QStringLiteral("Input"));
        if (!input)
            return false;
        input->setProperty("text", text);
        // Qt Quick emits textEdited for the user's edits but not when the text property is set
        // from code. Without this call a handler on that signal would not learn of the new text.
        return QMetaObject::invokeMethod(input, "textEdited");
    }
};

} // namespace

// The tests push a route on the real navigator, work the page through its named items and end by
// checking that errors() is still empty, so a QML warning gathered on the way can fail a test
// whose values were right.
class OfficerContractPagesTest : public QObject {
    Q_OBJECT

private slots:
    void aCardOpensItsContract()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        // The value the page closes with is not needed here, so the returned task is let go;
        // theFinancialFormSavesANewNumber keeps it.
        t.navigator()->push(officerContractsRoute(t.d.handle.get(), t.d.session, t.record(101)));
        QCOMPARE(t.textOf(QStringLiteral("officerContractsPage")), QStringLiteral("Trang 1"));
        QCOMPARE(t.textOf(QStringLiteral("officerContractsTitle")), QStringLiteral("Trần Thị Mai"));
        QVERIFY(!t.shown(QStringLiteral("officerContractsPrevious"))->isEnabled());
        QVERIFY(t.click(QStringLiteral("officerContract_0")));
        QVERIFY(t.shown(QStringLiteral("officerContractDetailPage")));
        QCOMPARE(t.textOf(QStringLiteral("officerContractTitle")), QStringLiteral("Hợp đồng lao động không xác định thời hạn"));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    // Moves to page 2 first, because a return to page 1 could not be seen from page 1.
    void aContractAddedFromItsFormBringsTheListBackToPageOne()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        t.navigator()->push(officerContractsRoute(t.d.handle.get(), t.d.session, t.record(101)));
        QVERIFY(t.click(QStringLiteral("officerContractsNext")));
        QVERIFY(pumpUntil([&] { return t.textOf(QStringLiteral("officerContractsPage")) == QStringLiteral("Trang 2"); }));
        QVERIFY(t.click(QStringLiteral("officerContractsAdd")));
        QVERIFY(t.shown(QStringLiteral("officerContractEditorPage")));
        QVERIFY(t.type(QStringLiteral("officerContractField_contract_type"), QStringLiteral("Hợp đồng mùa vụ")));
        // Refused because day and month need two digits: 1/2/2027 gives the message, 01/02/2027
        // goes through to the confirmation.
        QVERIFY(t.type(QStringLiteral("officerContractField_effective_date"), QStringLiteral("1/2/2027")));
        QVERIFY(t.click(QStringLiteral("officerContractSave")));
        QCOMPARE(t.textOf(QStringLiteral("officerContractMessage")), QStringLiteral("Ngày hiệu lực phải theo DD/MM/YYYY."));
        QVERIFY(t.type(QStringLiteral("officerContractField_effective_date"), QStringLiteral("01/02/2027")));
        QVERIFY(t.click(QStringLiteral("officerContractSave")));
        QVERIFY(t.shown(QStringLiteral("officerWriteConfirmDialog")));
        QCOMPARE(t.textOf(QStringLiteral("appDialogText")), QStringLiteral("ERP sẽ lưu hợp đồng vào hồ sơ nhân sự đang mở."));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        // The list itself is one entry, so a depth of 1 means that the form has closed and the
        // list is on top again.
        QVERIFY(pumpUntil([&] { return t.navigator()->depth() == 1; }));
        QVERIFY(pumpUntil([&] { return t.textOf(QStringLiteral("officerContractsPage")) == QStringLiteral("Trang 1"); }));
        // The new contract is the first card. Its number and expiry were left empty, so the
        // effective date is its only line.
        QVERIFY(pumpUntil([&] { return t.textOf(QStringLiteral("officerContractLines_0")) == QStringLiteral("Hiệu lực từ 01/02/2027"); }));
        const boost::json::object body = t.d.requests(QStringLiteral("/officers/101/contracts"), "POST").constLast().json()->as_object();
        // The form takes the day first and the request carries the year first: 01/02/2027 is sent
        // as 2027-02-01, the first of February.
        QCOMPARE(demo::DemoServer::text(body, "effective_date"), QStringLiteral("2027-02-01"));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    // A refused save also has to refresh the list, but unlike a successful one it leaves the list
    // on the page it was on.
    void aConflictLocksTheFormAndTheListReloadsWhenItCloses()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        t.navigator()->push(officerContractsRoute(t.d.handle.get(), t.d.session, t.record(101)));
        QVERIFY(t.click(QStringLiteral("officerContractsNext")));
        QVERIFY(pumpUntil([&] { return t.textOf(QStringLiteral("officerContractsPage")) == QStringLiteral("Trang 2"); }));
        QVERIFY(t.click(QStringLiteral("officerContractsAdd")));
        QVERIFY(t.type(QStringLiteral("officerContractField_contract_type"), QStringLiteral("Hợp đồng mùa vụ")));
        QVERIFY(t.click(QStringLiteral("officerContractSave")));
        QVERIFY(t.shown(QStringLiteral("officerWriteConfirmDialog")));
        // The record changes between the check and the send.
        const std::shared_ptr<DeferredResponse> held =
            t.d.server->backend().hold("POST", ManagementDemo::erp(QStringLiteral("/officers/101/contracts")));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        QVERIFY(held->waitForRequest());
        held->respond(demo::DemoServer::failure(409, "stale", QStringLiteral("Hồ sơ nhân sự đã thay đổi.")));
        QVERIFY(t.shown(QStringLiteral("officerContractEditorLocked")));
        QCOMPARE(t.shown(QStringLiteral("officerContractEditorLocked"))->property("message").toString(),
                 QStringLiteral("Hồ sơ nhân sự đã thay đổi."));
        // Forgets the reads made so far, so the count of one below covers just what closing the
        // form sets off.
        t.d.server->backend().clearRequests();
        QVERIFY(t.navigator()->maybePop());
        // The record read again once, the list back on its page (the old rows stay shown meanwhile).
        QVERIFY(pumpUntil([&] { return !t.d.requests(QStringLiteral("/officers/101"), "GET").isEmpty(); }));
        // The page text alone could be met before the rows are back, so a card has to be there
        // too.
        QVERIFY(pumpUntil([&] { return t.textOf(QStringLiteral("officerContractsPage")) == QStringLiteral("Trang 2")
                                       && t.shown(QStringLiteral("officerContract_0")); }));
        // Gives a second, unwanted read of the record the chance to arrive before the reads are
        // counted.
        pumpEvents();
        QCOMPARE(t.d.requests(QStringLiteral("/officers/101"), "GET").size(), 1);
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    // Covers the form in two states that both lock its fields: while the POST is unanswered it
    // also refuses to close, and after a 503 it may be left.
    void theFormStaysWhileItSaves()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        const ManagementItem record = t.record(101);
        // The form is pushed without the list below it, so depth 1 is the form and depth 0 means
        // that it has closed.
        t.navigator()->push(officerContractEditorRoute(t.d.handle.get(), t.d.session, *record.officerContractAccess, std::nullopt));
        QVERIFY(t.type(QStringLiteral("officerContractField_contract_type"), QStringLiteral("Hợp đồng mùa vụ")));
        const std::shared_ptr<DeferredResponse> held =
            t.d.server->backend().hold("POST", ManagementDemo::erp(QStringLiteral("/officers/101/contracts")));
        QVERIFY(t.click(QStringLiteral("officerContractSave")));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        QVERIFY(held->waitForRequest());
        // maybePop() lets the page object, and here it does: the answer is still out. The same
        // call is accepted after the 503.
        QVERIFY(!t.navigator()->maybePop());
        QCOMPARE(t.navigator()->depth(), 1);
        QVERIFY(!t.shown(QStringLiteral("officerContractField_contract_typeInput"))->isEnabled());
        held->respond(demo::DemoServer::failure(503, "busy", QStringLiteral("ERP đang bảo trì.")));
        QVERIFY(pumpUntil([&] { return t.textOf(QStringLiteral("officerContractMessage")) == QStringLiteral("ERP đang bảo trì."); }));
        // The submission waits, locked, for its repeat; leaving is allowed again.
        QVERIFY(!t.shown(QStringLiteral("officerContractField_contract_typeInput"))->isEnabled());
        QVERIFY(t.navigator()->maybePop());
        QVERIFY(pumpUntil([&] { return t.navigator()->depth() == 0; }));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void theFinancialFormSavesANewNumber()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        // The task is kept because it delivers the value the page closes with, checked at the end.
        QCoro::Task<QVariant> closed =
            t.navigator()->push(officerFinancialProfileRoute(t.d.handle.get(), t.d.session, *t.record(101).officerFinancialProfile));
        QQuickItem *number = t.shown(QStringLiteral("officerFinanceField_bank_account_numberInput"));
        QVERIFY(number);
        // 2 is TextInput.Password in Qt Quick: the number is masked while it is typed.
        QCOMPARE(number->property("echoMode").toInt(), 2);
        QCOMPARE(number->property("placeholderText").toString(), QStringLiteral("Số tài khoản mới"));
        // Saving an untouched form gives the message and no confirmation; there would be nothing
        // to put in the PATCH.
        QVERIFY(t.click(QStringLiteral("officerFinanceSave")));
        QCOMPARE(t.textOf(QStringLiteral("officerFinanceMessage")), QStringLiteral("Chưa có thay đổi để lưu."));
        QVERIFY(t.type(QStringLiteral("officerFinanceField_bank_account_number"), QStringLiteral("0071001234567")));
        QVERIFY(t.click(QStringLiteral("officerFinanceSave")));
        QVERIFY(t.shown(QStringLiteral("officerWriteConfirmDialog")));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        // QCoro tasks can be moved but not copied, hence std::move.
        QCOMPARE(waitForTask(std::move(closed)), QVariant(true));
        // The number travels as text, so its leading zeros are kept.
        QCOMPARE(demo::DemoServer::text(t.d.requests(QStringLiteral("/officers/101/financial-profile"), "PATCH").constLast().json()->as_object(),
                                        "bank_account_number"),
                 QStringLiteral("0071001234567"));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    // Officer 104's profile comes without the right to change it: the same route shows value rows,
    // the account number masked to its last four digits, and no save button.
    void aReadOnlyProfileShowsRows()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        t.navigator()->push(officerFinancialProfileRoute(t.d.handle.get(), t.d.session, *t.record(104).officerFinancialProfile));
        QCOMPARE(t.textOf(QStringLiteral("officerFinanceValue_bank_account_number")), QStringLiteral("••••••••6789"));
        QVERIFY(t.visibleItems(QStringLiteral("officerFinanceSave")).isEmpty());
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }
};

// Supplies main() and runs the slots above in the order of their declaration.
QTEST_MAIN(OfficerContractPagesTest)
#include "officer_contract_pages_test.moc"
