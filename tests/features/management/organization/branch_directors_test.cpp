// A branch's director accounts over the fake server: the page, its actions by permission and
// state, the last-page fallback, answers breaking one rule each refused whole; every write by its
// status (blocked or not, the text of a wrong password, both passwords emptied as the request
// starts, no session refresh, a reload after any attempt); the checks made before sending; a move
// with its target chooser; and the list and its dialog losing their rights to another sign-in.

#include "features/management/organization/branch_directors_state.h"
#include "../management_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Body = BranchDirectorsState::Body;
using Action = BranchDirectorAction;
// Shown for the dialog as a whole when a password is refused before sending without an error under
// its own field.
const QString kRefused = QStringLiteral("Kiểm tra lại dữ liệu Giám đốc và mật khẩu.");

// act() takes an action's position in all(), not its enum value, so the position is looked up
// here.
int actionIndex(Action action)
{
    return int(branchDirectorAction::all().indexOf(action));
}

// One branch's director list, driven without QML over the fake server. d is declared first, so the
// server and the session outlive the state that uses them.
struct Directors {
    ManagementDemo d;
    std::unique_ptr<BranchDirectorsState> state;
    std::optional<DirectoryBranch> target;
    int chooserCalls = 0;

    // Leaves state null when the sign-in fails, which is why the tests check t.state before
    // anything else. Otherwise it returns once the first load has ended, well or badly.
    explicit Directors(qint64 branchId = 3, const QString &name = QStringLiteral("Chi nhánh Bình Dương"))
    {
        if (!d.signIn(QStringLiteral("quantri")))
            return;
        state = std::make_unique<BranchDirectorsState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setBranch(DirectoryBranch{branchId, name, true, QString(64, u'a')});
        // Stands in for the branch chooser and reads target at the moment of the call, so a test
        // sets target before it starts a move. An empty target is a chooser left without a choice.
        // The lambda holds this, so the object must stay where it was built.
        state->setTargetChooser([this]() -> QCoro::Task<std::optional<DirectoryBranch>> {
            ++chooserCalls;
            co_return target;
        });
        // No QML engine creates this object, so the call it would make after setting the
        // properties is made by hand, and after all the setters.
        state->componentComplete();
        settle();
    }
    ~Directors()
    {
        // The state goes first, then the events it left behind run while the server and the
        // container in d are still alive.
        state.reset();
        pumpEvents();
    }
    // Waits for the load to end, not for it to succeed: Failed, Closed and Offline pass as well,
    // so tests check body() afterwards.
    bool settle() { return pumpUntil([this] { return state->body() != Body::Loading; }); }
    QString path(const QString &rest = {}) const
    {
        return QStringLiteral("/organization/branches/%1/directors").arg(state->page() ? state->page()->branchId : 3) + rest;
    }
    // The row of an account on the page now loaded, or -1 if it is not there. The same index
    // serves page()->items, rows() and act(). A page must be loaded, as page() is dereferenced
    // unchecked.
    int indexOf(const QString &username) const
    {
        for (qsizetype i = 0; i < state->page()->items.size(); ++i) {
            if (state->page()->items.at(i).username == username)
                return int(i);
        }
        return -1;
    }
    // Starts an action and waits up to five seconds for its dialog; null means none came. The
    // serial is read at the call, so the action always belongs to the page now shown. A move needs
    // target set first, or the chooser returns nothing and the full wait is spent.
    DirectorEditorState *open(Action action, const QString &username = {})
    {
        if (action == Action::provision)
            state->provision(state->pageSerial());
        else
            state->act(indexOf(username), actionIndex(action), state->pageSerial());
        pumpUntil([this] { return state->editor() != nullptr; }, std::chrono::seconds(5));
        return state->editor();
    }
    // Counts sign-ins too, so it is only useful as a difference: take it before the step and
    // compare after.
    int tokenRequests() const { return int(d.server->backend().requestsTo(QStringLiteral("/api/v1/auth/token")).size()); }
    // Fixed to branch 3, the default of the constructor; a test on another branch must count its
    // own requests.
    qsizetype reads() const { return d.requests(QStringLiteral("/organization/branches/3/directors"), "GET").size(); }
};

// For submits that leave the dialog open. A successful write takes the dialog away, so those tests
// wait for editor() to become null instead of holding on to this pointer.
bool settled(BranchWriteDialogState *dialog)
{
    return pumpUntil([dialog] { return !dialog->busy(); });
}

// The labels in menu order, so comparing the list checks which actions are offered and also their
// order.
QStringList labels(const QVariantMap &row)
{
    QStringList out;
    for (const QVariant &entry : row.value(QStringLiteral("actions")).toList())
        out << entry.toMap().value(QStringLiteral("label")).toString();
    return out;
}

} // namespace

class BranchDirectorsTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheAccountsWithTheActionsTheirStateAllows()
    {
        Directors t;
        QVERIFY(t.state);
        QCOMPARE(t.state->body(), Body::List);
        QCOMPARE(t.state->searchLabel(), QStringLiteral("Tìm Giám đốc · Chi nhánh Bình Dương"));
        QVERIFY(t.state->provisionShown());
        // The accounts fit on one page, so no pager is offered; branch 5 below has two pages.
        QVERIFY(!t.state->pagerShown());
        const QVariantMap active = t.state->rows().at(t.indexOf(QStringLiteral("giamdoc"))).toMap();
        QCOMPARE(active.value(QStringLiteral("subtitle")).toString(), QStringLiteral("giamdoc · Đang hoạt động"));
        QCOMPARE(active.value(QStringLiteral("menuTip")).toString(), QStringLiteral("Thao tác Lê Quốc Hùng"));
        // An active account is offered the lock and a locked one the unlock, never both; renaming
        // and moving are open to either.
        QCOMPARE(labels(active), (QStringList{QStringLiteral("Đổi tên hiển thị"), QStringLiteral("Chuyển chi nhánh"),
                                              QStringLiteral("Khóa tài khoản")}));
        const QVariantMap locked = t.state->rows().at(t.indexOf(QStringLiteral("gd.binhduong2"))).toMap();
        // The second line appears only for an account that still has to change its first password.
        QCOMPARE(locked.value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("gd.binhduong2 · Đang khóa\nCần đổi mật khẩu lần đầu"));
        QCOMPARE(labels(locked), (QStringList{QStringLiteral("Đổi tên hiển thị"), QStringLiteral("Chuyển chi nhánh"),
                                              QStringLiteral("Mở khóa tài khoản")}));
        // An action the account's state does not allow opens nothing.
        t.state->act(t.indexOf(QStringLiteral("giamdoc")), actionIndex(Action::unlock), t.state->pageSerial());
        // Gives a dialog opened by mistake the time to appear; checked at once, its absence would
        // prove nothing.
        pumpEvents();
        QVERIFY(!t.state->editor());
    }

    // Branch 5 has two pages. Asking for page 4 sends that request as it is, and the answer leads
    // to a second request for page 2.
    void aPagePastTheLastFallsBackToTheLast()
    {
        Directors t(5, QStringLiteral("Chi nhánh Đồng Nai"));
        QVERIFY(t.state);
        QCOMPARE(t.state->pageText(), QStringLiteral("Trang 1/2"));
        t.state->load(4);
        QVERIFY(pumpUntil([&] { return t.state->page() && t.state->page()->page == 2; }));
        QCOMPARE(t.state->page()->items.size(), 2);
        const QList<RecordedRequest> reads = t.d.requests(QStringLiteral("/organization/branches/5/directors"), "GET");
        // The last read is the fallback, so the one before it must be the request for page 4.
        QCOMPARE(reads.at(reads.size() - 2).queryValue(QStringLiteral("page")), QStringLiteral("4"));
        // The spaces around the term are cut before it is sent: "  gd.dongnai2  " goes out as
        // "gd.dongnai2".
        t.state->setSearch(QStringLiteral("  gd.dongnai2  "));
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::List; }));
        QCOMPARE(t.d.requests(QStringLiteral("/organization/branches/5/directors"), "GET").last().queryValue(QStringLiteral("q")),
                 QStringLiteral("gd.dongnai2"));
    }

    // Each row breaks one rule of an otherwise good answer, so a failure names the single check
    // that no longer holds.
    void anAnswerBreakingOneRuleIsRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("rule");
        for (const char *rule : {"per_page", "page", "permissions", "duplicate", "status", "revision", "scope"})
            QTest::newRow(rule) << QByteArray(rule);
    }

    void anAnswerBreakingOneRuleIsRefusedWhole()
    {
        QFETCH(QByteArray, rule);
        Directors t;
        QVERIFY(t.state);
        // Set after the constructor's own load, so the broken answer meets the refresh and not the
        // first list.
        t.d.breakNext(rule.constData());
        t.state->refresh();
        // The body was List until now, so refresh() has to enter Loading at once; otherwise
        // settle() would accept the old list.
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), Body::Failed);
        QCOMPARE(t.state->message(), QStringLiteral("ERP trả về dữ liệu Giám đốc không hợp lệ."));
        // Bad data fails this load but does not withdraw the rights to the list, unlike a 403.
        QVERIFY(!t.state->closed());
    }

    // blocked is what the dialog should report after the answer; denied marks the one answer that
    // also closes the list. Refusals by 401, 422 and 429 leave the dialog unblocked. A conflict, a
    // server error, an unconfirmed change and a 403 block it.
    void aLockEndsByItsStatus_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("error");
        const QString unconfirmed = QStringLiteral("ERP chưa xác nhận đúng thay đổi tài khoản.");
        // The wrong password itself brings the 401, so this row needs no rule; the other rows send
        // one the fake server accepts and force the outcome.
        QTest::newRow("401") << QStringLiteral("sai") << QByteArray() << false << false
                             << QStringLiteral("Mật khẩu xác thực không đúng hoặc phiên đã thay đổi.");
        QTest::newRow("422") << QStringLiteral("123456") << QByteArray("invalid") << false << false << QStringLiteral("Tên đã được dùng.");
        QTest::newRow("429") << QStringLiteral("123456") << QByteArray("throttled") << false << false
                             << QStringLiteral("Thử lại sau ít phút.");
        QTest::newRow("409") << QStringLiteral("123456") << QByteArray("conflict") << true << false
                             << QStringLiteral("Dữ liệu đã thay đổi. Hãy tải lại.");
        QTest::newRow("500") << QStringLiteral("123456") << QByteArray("unavailable") << true << false << QStringLiteral("Máy chủ đang bận.");
        // In these three rows the write is answered, but the answer does not prove the change: the
        // stamp is the old one, the account is another, or it is still active. All end with the
        // same message.
        QTest::newRow("stamp kept") << QStringLiteral("123456") << QByteArray("version") << true << false << unconfirmed;
        QTest::newRow("another account") << QStringLiteral("123456") << QByteArray("id") << true << false << unconfirmed;
        QTest::newRow("still active") << QStringLiteral("123456") << QByteArray("state") << true << false << unconfirmed;
        QTest::newRow("403") << QStringLiteral("123456") << QByteArray("forbidden") << true << true
                             << QStringLiteral("Chỉ Admin tổng được quản lý chi nhánh.");
    }

    void aLockEndsByItsStatus()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, rule);
        QFETCH(bool, blocked);
        QFETCH(bool, denied);
        QFETCH(QString, error);
        Directors t;
        QVERIFY(t.state);
        const qint64 revision = t.d.revision();
        const int tokens = t.tokenRequests();
        // The state owns the dialog and may delete it, so it is held through a QPointer, which
        // then turns null.
        QPointer<DirectorEditorState> dialog = t.open(Action::lock, QStringLiteral("giamdoc"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Khóa tài khoản"));
        QCOMPARE(dialog->subject(), QStringLiteral("Lê Quốc Hùng · giamdoc"));
        QCOMPARE(dialog->note(), QStringLiteral("Khóa tài khoản sẽ đăng xuất Giám đốc khỏi các phiên hiện có."));
        dialog->adminPassword()->setText(password);
        // Set after the dialog has opened, so the next answer, the one to be broken, is that of
        // the write.
        if (!rule.isEmpty())
            t.d.breakNext(rule.constData());
        // Counted after the first load, so that the difference later is the reload alone.
        const qsizetype reads = t.reads();
        dialog->submit();
        // No events run between submit() and this check, so the field is emptied within the call
        // itself, not when the answer arrives.
        QVERIFY(dialog->adminPassword()->isEmpty());
        QVERIFY(settled(dialog));
        QCOMPARE(dialog->error(), error);
        QCOMPARE(dialog->blocked(), blocked);
        const QList<RecordedRequest> writes = t.d.requests(QStringLiteral("/organization/branches/3/directors/21"), "PATCH");
        // One write whatever the status: a failed change is not sent again on its own.
        QCOMPARE(writes.size(), 1);
        const boost::json::object body = writes.first().json()->as_object();
        // The field is already empty, yet the request carries the password, so submit() takes its
        // copy before clearing.
        QCOMPARE(QString::fromStdString(std::string(body.at("current_password").as_string())), password);
        QCOMPARE(std::string(body.at("status").as_string()), std::string("locked"));
        QCOMPARE(body.at("expected_revision").as_string().size(), size_t(64));
        // Passive: a wrong password neither refreshes nor ends the session.
        QCOMPARE(t.tokenRequests(), tokens);
        QCOMPARE(sessionOf(t.d.g.container->read(authControllerProvider)), t.d.session);
        QCOMPARE(t.state->closed(), denied);
        // The access revision moves only for the 403; every other outcome must leave the rights as
        // they were.
        QCOMPARE(t.d.revision() > revision, denied);
        if (denied) {
            // Losing the rights reaches the dialog through the state, so it is waited for and not
            // expected at once.
            QVERIFY(pumpUntil([&] { return !dialog->allowed(); }));
            QCOMPARE(t.state->body(), Body::Closed);
            QCOMPARE(t.state->message(), QStringLiteral("Quyền quản trị đã thay đổi. Hãy mở lại từ Quản lý chi nhánh."));
            dialog->dismiss();
            QVERIFY(pumpUntil([&] { return !t.state->editor(); }));
            // A closed list is not read again, so the count stays where it was before the submit.
            QCOMPARE(t.reads(), reads);
            return;
        }
        dialog->cancel();
        // Reloaded after the attempt, whatever it came to.
        QVERIFY(pumpUntil([&] { return !t.state->editor() && t.state->body() == Body::List && t.reads() == reads + 1; }));
    }

    void aProvisionIsCheckedSentAndShown()
    {
        Directors t;
        QVERIFY(t.state);
        QPointer<DirectorEditorState> dialog = t.open(Action::provision);
        QVERIFY(dialog);
        QCOMPARE(dialog->subject(), QStringLiteral("Chi nhánh Bình Dương"));
        QCOMPARE(dialog->note(),
                 QStringLiteral("Tài khoản mới ở trạng thái khóa. Sau khi được mở khóa, Giám đốc cần đổi mật khẩu lần đầu trên ERP."));
        // Field checks first: nothing is sent.
        dialog->name()->setText(QStringLiteral("   "));
        dialog->username()->setText(QStringLiteral("ab"));
        dialog->temporaryPassword()->setText(QString(11, u'x'));
        dialog->submit();
        pumpEvents();
        QCOMPARE(dialog->name()->error(), QStringLiteral("Nhập tên hiển thị hợp lệ."));
        QCOMPARE(dialog->username()->error(), QStringLiteral("Nhập tên đăng nhập hợp lệ (3–50 ký tự)."));
        QCOMPARE(dialog->temporaryPassword()->error(), QStringLiteral("Mật khẩu tạm cần ít nhất 12 ký tự."));
        QCOMPARE(dialog->adminPassword()->error(), QStringLiteral("Nhập mật khẩu để xác nhận."));
        // Not busy right after the submit, so no write was started.
        QVERIFY(!dialog->busy());
        QVERIFY(t.d.requests(QStringLiteral("/organization/branches/3/directors"), "POST").isEmpty());

        dialog->name()->setText(QStringLiteral("  Đỗ Văn Minh "));
        // Only the spaces around the login are cut; its capitals reach the server as typed,
        // GD.Moi.
        dialog->username()->setText(QStringLiteral(" GD.Moi "));
        dialog->temporaryPassword()->setText(QStringLiteral("Tam-thoi-2027"));
        dialog->adminPassword()->setText(QStringLiteral("123456"));
        dialog->submit();
        QVERIFY(dialog->temporaryPassword()->isEmpty());
        QVERIFY(dialog->adminPassword()->isEmpty());
        // The dialog goes and the list is read again; both are awaited, because the checks below
        // look for the new account on the reloaded page.
        QVERIFY(pumpUntil([&] { return !t.state->editor() && t.state->body() == Body::List; }));
        const QList<RecordedRequest> posts = t.d.requests(QStringLiteral("/organization/branches/3/directors"), "POST");
        QCOMPARE(posts.size(), 1);
        const boost::json::object body = posts.first().json()->as_object();
        QCOMPARE(std::string(body.at("username").as_string()), std::string("GD.Moi"));
        QCOMPARE(std::string(body.at("temporary_password").as_string()), std::string("Tam-thoi-2027"));
        QCOMPARE(QString::fromStdString(std::string(body.at("name").as_string())), QStringLiteral("Đỗ Văn Minh"));
        QCOMPARE(t.d.snackBars.text(), QStringLiteral("Đã cập nhật tài khoản Giám đốc."));
        const BranchDirectorAccount made = t.state->page()->items.at(t.indexOf(QStringLiteral("GD.Moi")));
        // The account comes from the reloaded list, so this checks what the server stored: locked,
        // with a password change still due.
        QVERIFY(!made.active);
        QVERIFY(made.forcePasswordChange);
    }

    // Values that pass the field checks but must not leave the application. Both temporary
    // passwords refused here are longer than 12 characters, 25 and 13, so the minimum length
    // cannot be what stops them.
    void passwordsTheServerMustNotSeeAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<QString>("admin");
        // 25 code points, 75 bytes in UTF-8.
        QTest::newRow("temporary over 72 bytes") << QString(25, QChar(0x1EA0)) << QStringLiteral("123456");
        QTest::newRow("temporary with NUL") << QStringLiteral("abcdef") + QChar(u'\0') + QStringLiteral("ghijkl") << QStringLiteral("123456");
        QTest::newRow("admin with NUL") << QStringLiteral("Tam-thoi-2027") << QStringLiteral("123") + QChar(u'\0') + QStringLiteral("456");
    }

    void passwordsTheServerMustNotSeeAreRefusedBeforeSending()
    {
        QFETCH(QString, temporary);
        QFETCH(QString, admin);
        Directors t;
        QVERIFY(t.state);
        QPointer<DirectorEditorState> dialog = t.open(Action::provision);
        QVERIFY(dialog);
        dialog->name()->setText(QStringLiteral("Đỗ Văn Minh"));
        dialog->username()->setText(QStringLiteral("gd.moi"));
        dialog->temporaryPassword()->setText(temporary);
        dialog->adminPassword()->setText(admin);
        dialog->submit();
        QVERIFY(settled(dialog));
        // The length check has nothing to say about these values, so its field stays without an
        // error and the refusal shows on the dialog.
        QCOMPARE(dialog->temporaryPassword()->error(), QString());
        QCOMPARE(dialog->error(), kRefused);
        // Unlike a failed field check, this refusal blocks the dialog.
        QVERIFY(dialog->blocked());
        QVERIFY(t.d.requests(QStringLiteral("/organization/branches/3/directors"), "POST").isEmpty());
    }

    // The target decides the kind of move. Branch 4 is one the account already holds, so it
    // becomes the main branch under promote_branch_id; branch 5 is new to it and goes under
    // target_branch_id. The note has to announce the matching effect before the submit.
    void aMoveAsksForItsTargetAndSaysWhatItWillDo_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("key");
        QTest::newRow("a branch it holds") << qint64(4)
                                           << QStringLiteral("Đặt Chi nhánh Thủ Đức làm chi nhánh chính, giữ quyền hiện có. Giám đốc sẽ "
                                                             "đăng nhập lại để nhận phạm vi mới.")
                                           << QStringLiteral("promote_branch_id");
        QTest::newRow("another branch") << qint64(5)
                                        << QStringLiteral("Chuyển sang Chi nhánh Đồng Nai sẽ khóa tài khoản và đăng xuất các phiên hiện có. "
                                                          "Mở khóa là thao tác riêng.")
                                        << QStringLiteral("target_branch_id");
    }

    void aMoveAsksForItsTargetAndSaysWhatItWillDo()
    {
        QFETCH(qint64, target);
        QFETCH(QString, note);
        QFETCH(QString, key);
        Directors t;
        QVERIFY(t.state);
        // Leaving the chooser without a choice opens no dialog.
        t.state->act(t.indexOf(QStringLiteral("giamdoc")), actionIndex(Action::transfer), t.state->pageSerial());
        // act() is called directly because open() would spend its whole five seconds waiting for a
        // dialog that must not come. The call count proves the chooser was really asked.
        QVERIFY(pumpUntil([&] { return t.chooserCalls == 1; }));
        pumpEvents();
        QVERIFY(!t.state->editor());

        // From here on the chooser returns this branch. Its name has to be the real one, since the
        // note quotes it.
        t.target = DirectoryBranch{target, target == 4 ? QStringLiteral("Chi nhánh Thủ Đức") : QStringLiteral("Chi nhánh Đồng Nai"), true,
                                   QString(64, u'b')};
        QPointer<DirectorEditorState> dialog = t.open(Action::transfer, QStringLiteral("giamdoc"));
        QVERIFY(dialog);
        QCOMPARE(dialog->note(), note);
        dialog->adminPassword()->setText(QStringLiteral("123456"));
        dialog->submit();
        QVERIFY(pumpUntil([&] { return !t.state->editor() && t.state->body() == Body::List; }));
        const QList<RecordedRequest> writes = t.d.requests(QStringLiteral("/organization/branches/3/directors/21"), "PATCH");
        QCOMPARE(writes.size(), 1);
        // as_int64() throws unless the value is a JSON integer, so an id sent as text fails here
        // as well.
        QCOMPARE(writes.first().json()->as_object().at(key.toStdString()).as_int64(), target);
        // Either kind of move takes the account off this branch's reloaded list.
        QCOMPARE(t.indexOf(QStringLiteral("giamdoc")), -1);
    }

    // A dialog belongs to the page it was opened from. Once that page has been read again, even
    // with the same accounts, the dialog may no longer write.
    void aReplacedPageRefusesTheSubmit()
    {
        Directors t;
        QVERIFY(t.state);
        QPointer<DirectorEditorState> dialog = t.open(Action::rename, QStringLiteral("giamdoc"));
        QVERIFY(dialog);
        QCOMPARE(dialog->name()->text(), QStringLiteral("Lê Quốc Hùng"));
        // Cut of its spaces this is the name the account already has, and an unchanged name is
        // refused like an invalid one. The admin password is filled in, so the name is the only
        // thing at fault.
        dialog->name()->setText(QStringLiteral(" Lê Quốc Hùng "));
        dialog->adminPassword()->setText(QStringLiteral("123456"));
        dialog->submit();
        pumpEvents();
        QCOMPARE(dialog->name()->error(), QStringLiteral("Nhập tên hiển thị hợp lệ."));
        t.state->refresh();
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::List; }));
        // Now the name is new and valid, which leaves the replaced page as the only reason to
        // refuse.
        dialog->name()->setText(QStringLiteral("Lê Quốc Hùng Anh"));
        dialog->adminPassword()->setText(QStringLiteral("123456"));
        dialog->submit();
        QVERIFY(settled(dialog));
        QCOMPARE(dialog->error(), QStringLiteral("Quyền hoặc dữ liệu đã thay đổi."));
        QVERIFY(dialog->blocked());
        QVERIFY(t.d.requests(QStringLiteral("/organization/branches/3/directors/21"), "PATCH").isEmpty());
    }

    void anotherSignInLocksTheListAndItsDialog()
    {
        Directors t;
        QVERIFY(t.state);
        QPointer<DirectorEditorState> dialog = t.open(Action::provision);
        QVERIFY(dialog);
        // Both passwords are filled in so that finding them empty later proves the loss of rights
        // cleared them; nothing is submitted here.
        dialog->temporaryPassword()->setText(QStringLiteral("Tam-thoi-2027"));
        dialog->adminPassword()->setText(QStringLiteral("123456"));
        // A second sign-in in the same container replaces the session the list was opened with.
        QVERIFY(t.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return !dialog->allowed(); }));
        QVERIFY(dialog->temporaryPassword()->isEmpty());
        QVERIFY(dialog->adminPassword()->isEmpty());
        QCOMPARE(t.state->body(), Body::Closed);
        dialog->dismiss();
        QVERIFY(pumpUntil([&] { return !t.state->editor(); }));
        QVERIFY(t.d.requests(QStringLiteral("/organization/branches/3/directors"), "POST").isEmpty());
    }

    // Being offline is a passing state: the list comes back by itself when the connection does,
    // whereas a list that lost its rights stays Closed.
    void offlineShowsItsNoticeAndTheDialogItsAlert()
    {
        Directors t;
        QVERIFY(t.state);
        QPointer<DirectorEditorState> dialog = t.open(Action::lock, QStringLiteral("giamdoc"));
        QVERIFY(dialog);
        t.d.g.connectivity->set(false);
        // Both are awaited together, as the list and the dialog each have to react to the lost
        // connection.
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::Offline && !dialog->allowed(); }));
        QCOMPARE(t.state->message(), QStringLiteral("Cần kết nối mạng để xem tài khoản Giám đốc."));
        dialog->dismiss();
        t.d.g.connectivity->set(true);
        // No refresh() is called, so the reload must be started by the connection's return.
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::List; }));
    }
};

QTEST_MAIN(BranchDirectorsTest)
#include "branch_directors_test.moc"
