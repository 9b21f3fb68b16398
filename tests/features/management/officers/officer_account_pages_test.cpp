// The account editor and the company scope in real QML, offscreen, over the fake server's
// accounts: a sign-out typed, confirmed and closing with true, the create form's checks shown
// under its fields, the lock panel of a page opened offline, and the chosen companies handed to
// the editor's page.

#include "../management_pages_fixture.h"
#include "features/management/officers/officer_account_editor_state.h"
#include "features/management/officers/officer_company_assignments_state.h"
#include "features/management/officers/officer_routes.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Adds typing to the shared page fixture. Tests find items by object name, so renaming one in QML
// breaks them here.
struct Pages : ManagementPages {
    // Types into a field as its user would: the text, then the edit signal.
    bool type(const QString &name, const QString &text)
    {
        // Setting the text property from code does not emit textEdited, which Qt Quick keeps for
        // user input, so the signal is invoked by hand. False means the item is not shown or lacks
        // the property or the signal.
        QQuickItem *input = shown(name);
        return input && input->setProperty("text", text) && QMetaObject::invokeMethod(input, "textEdited");
    }
};

} // namespace

// The tests push real routes and act on visible items, and turn to the state objects only for what
// is easier to read there. Each ends by checking that QML reported no errors.
class OfficerAccountPagesTest : public QObject {
    Q_OBJECT

private slots:
    void aSignOutTypedAndConfirmed()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        const ManagementItem officer = t.record(952);
        // The task is held until the page closes, because it yields the value the opener receives.
        // Awaiting it here would block before anything had been clicked.
        QCoro::Task<QVariant> closed = t.navigator()->push(
            officerAccountEditorRoute(t.d.handle.get(), t.d.session, *officer.officerAccountSessions, officer.title));
        QCOMPARE(t.shown(QStringLiteral("officerAccountSave"))->property("text").toString(), QStringLiteral("Xác thực và đăng xuất"));
        // One editor page serves several actions. Signing out needs only the user's own password,
        // so the fields for creating an account must stay hidden.
        QVERIFY(t.visibleItems(QStringLiteral("officerAccountUsername")).isEmpty());
        QVERIFY(t.visibleItems(QStringLiteral("officerAccountTemporaryPassword")).isEmpty());
        QVERIFY(t.type(QStringLiteral("officerAccountCurrentPasswordInput"), QStringLiteral("123456")));
        QVERIFY(t.click(QStringLiteral("officerAccountSave")));
        QVERIFY(t.shown(QStringLiteral("officerAccountConfirmDialog")));
        QCOMPARE(t.shown(QStringLiteral("appDialogTitle"))->property("text").toString(), QStringLiteral("Đăng xuất tất cả thiết bị?"));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        // Accepting the dialog lets the write run and the page close; the awaited true is what
        // tells the opener to refresh.
        QCOMPARE(waitForTask(std::move(closed)), QVariant(true));
        QCOMPARE(t.snackBars()->text(), QStringLiteral("Đã đăng xuất tất cả thiết bị."));
        const boost::json::object body =
            t.d.requests(QStringLiteral("/officers/952/account-sessions"), "POST").constLast().json()->as_object();
        QCOMPARE(body.at("current_password"), boost::json::value("123456"));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void theCreateFormShowsItsChecks()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        // Officer 951 carries the create block, which is dereferenced below without a check; 952
        // carries the sessions and role blocks used by the other tests.
        const ManagementItem officer = t.record(951);
        t.navigator()->push(officerAccountEditorRoute(t.d.handle.get(), t.d.session, *officer.officerAccountCreate, officer.title));
        QVERIFY(t.shown(QStringLiteral("officerAccountLockedNotice")));
        QVERIFY(t.shown(QStringLiteral("officerAccountTemporaryPassword")));
        QVERIFY(t.shown(QStringLiteral("officerAccountRepeatedPassword")));
        QQuickItem *role = t.shown(QStringLiteral("officerAccountRole"));
        QVERIFY(role);
        QCOMPARE(role->property("count").toInt(), 3);
        // Three roles are offered and none is chosen beforehand, so an untouched box must lead to
        // the role error below.
        QCOMPARE(role->property("currentIndex").toInt(), -1);
        QVERIFY(t.type(QStringLiteral("officerAccountUsernameInput"), QStringLiteral("1abc")));
        // The repeated password is left empty, so abc has nothing to match and the mismatch error
        // is expected.
        QVERIFY(t.type(QStringLiteral("officerAccountTemporaryPasswordInput"), QStringLiteral("abc")));
        QVERIFY(t.click(QStringLiteral("officerAccountSave")));
        QCOMPARE(t.shown(QStringLiteral("officerAccountRoleError"))->property("text").toString(), QStringLiteral("Hãy chọn vai trò mới."));
        // The remaining errors are read from the state; the role error above was read from the
        // page itself.
        auto *editor = t.h.root()->findChild<OfficerAccountEditorState *>();
        QVERIFY(editor);
        QCOMPARE(editor->currentPassword()->error(), QStringLiteral("Hãy nhập mật khẩu của bạn."));
        QCOMPARE(editor->repeatedPassword()->error(), QStringLiteral("Mật khẩu tạm thời không khớp."));
        QVERIFY(!editor->username()->error().isEmpty());
        // Depth 1 is the editor alone: with failed checks no confirmation may be pushed on top of
        // it.
        QCOMPARE(t.navigator()->depth(), 1);
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void openedOfflineShowsTheLockPanel()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        const ManagementItem officer = t.record(952);
        // Goes offline only after the record has loaded, which needs the server, and before the
        // route is pushed, so the page meets the lost connection as it opens.
        t.d.g.connectivity->set(false);
        t.navigator()->push(officerAccountEditorRoute(t.d.handle.get(), t.d.session, *officer.officerAccountRole, QString()));
        QQuickItem *notice = t.shown(QStringLiteral("officerAccountNotice"));
        QVERIFY(notice);
        QCOMPARE(notice->property("message").toString(),
                 QStringLiteral("Kết nối đã gián đoạn. Hãy mở lại hồ sơ để kiểm tra trạng thái tài khoản."));
        // The lock panel replaces the form, so there is no save button left to press.
        QVERIFY(t.visibleItems(QStringLiteral("officerAccountSave")).isEmpty());
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void theChosenCompaniesOpenTheEditor()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        const ManagementItem officer = t.record(952);
        QCoro::Task<QVariant> closed = t.navigator()->push(officerCompanyAssignmentsRoute(t.d.handle.get(), t.d.session, officer));
        QQuickItem *check = t.shown(QStringLiteral("officerCompanyCheck_1"));
        QVERIFY(check);
        // The choice still equals the stored scope of three companies, so there is nothing to save
        // yet.
        QVERIFY(!t.shown(QStringLiteral("officerCompanySave"))->isEnabled());
        QCOMPARE(t.shown(QStringLiteral("officerCompanyChosen"))->property("text").toString(), QStringLiteral("Đã chọn 3 công ty"));
        // toggle() flips the box, but toggled is emitted only for user input, so it is invoked
        // separately to let the page take up the change. Company 1 was not among the chosen, hence
        // 3 becomes 4.
        QMetaObject::invokeMethod(check, "toggle");
        QMetaObject::invokeMethod(check, "toggled");
        QVERIFY(pumpUntil([&] { return t.shown(QStringLiteral("officerCompanySave"))->isEnabled(); }));
        QVERIFY(t.click(QStringLiteral("officerCompanySave")));
        QCOMPARE(t.shown(QStringLiteral("officerAccountChosenLine"))->property("text").toString(), QStringLiteral("Đã chọn 4 công ty"));
        // The scope page stays open beneath the editor, which receives the new choice and asks for
        // the password.
        QCOMPARE(t.navigator()->depth(), 2);
        QVERIFY(t.type(QStringLiteral("officerAccountCurrentPasswordInput"), QStringLiteral("123456")));
        QVERIFY(t.click(QStringLiteral("officerAccountSave")));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        // Saved, the scope reloads as the new baseline, and leaving tells the opener.
        QVERIFY(pumpUntil([&] { return t.navigator()->depth() == 1; }));
        QVERIFY(pumpUntil([&] {
            // The line is looked up afresh on each pass, since it may be missing while pages
            // change or the scope reloads. Four chosen with saving disabled shows that four is now
            // the stored scope and not a pending edit.
            const QList<QQuickItem *> lines = t.visibleItems(QStringLiteral("officerCompanyChosen"));
            return !lines.isEmpty() && lines.constLast()->property("text").toString() == QStringLiteral("Đã chọn 4 công ty")
                && !t.shown(QStringLiteral("officerCompanySave"))->isEnabled();
        }));
        auto *scope = t.h.root()->findChild<OfficerCompanyAssignmentsState *>();
        QVERIFY(scope);
        QVERIFY(pumpUntil([&] { return scope->saved(); }));
        // Depth drops before the closing page has left the screen. Waiting until the editor is
        // gone makes sure the back button clicked next is the scope page's.
        QVERIFY(pumpUntil([&] { return t.visibleItems(QStringLiteral("managementOfficerAccountEditor")).isEmpty(); }));
        QVERIFY(t.click(QStringLiteral("appBarBack")));
        // Leaving with the back button still yields true, because a save took place earlier on
        // this page.
        QCOMPARE(waitForTask(std::move(closed)), QVariant(true));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }
};

// Supplies main(); the moc include that follows brings in the meta-object code for the test class
// defined above.
QTEST_MAIN(OfficerAccountPagesTest)
#include "officer_account_pages_test.moc"
