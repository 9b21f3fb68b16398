// The officer login account editor over the fake server's accounts (951 without one, 952 active,
// 953 locked): each operation confirmed, each refusal kept, discarded or invalidating, the
// passwords gone before the request leaves and after a dismissed confirmation, and the form
// discarded for good once the session, the access revision or connectivity moved.

#include "../management_demo.h"
#include "features/management/officers/officer_account_editor_state.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The operations the data rows run through. Lock and unlock share one kind of operation, the
// account status, and differ only in the account it is read from: 952 is active and 953 locked.
enum class Op { create, role, lock, unlock, password, sessions };

// Runs the editor's state object without any QML. The usual path is open(), fill(), press(), which
// stops at the confirmation, and answer(), which closes it; saveConfirmed() does the last two in
// one go. The demo's navigator takes the place of the screen, so a dialog is simply an entry on
// its stack.
struct Editor {
    ManagementDemo d;
    std::unique_ptr<OfficerAccountEditorState> state;
    // A QPointer because the confirmation is not owned here: it turns null if the object is
    // deleted, for instance once its dialog is gone.
    QPointer<OfficerAccountConfirmState> confirmation;

    explicit Editor(const char *login = "quantri") { d.signIn(QString::fromLatin1(login)); }
    ~Editor()
    {
        // The state is destroyed first and the events are pumped afterwards, so whatever it left
        // queued runs while the demo, a member destroyed later, is still alive.
        state.reset();
        pumpEvents();
    }

    ManagementItem record(qint64 id) { return waitForTask(d.api()->itemDetail(d.session, ManagementModule::officers, id)); }
    // Takes the operation from a freshly fetched record, as the detail page offers it. The
    // optionals are dereferenced unchecked, so the sample account must offer the operation: 951
    // creation, 953 unlocking, 952 the rest.
    OfficerAccountOperation operation(Op op)
    {
        switch (op) {
        case Op::create:
            return *record(951).officerAccountCreate;
        case Op::role:
            return *record(952).officerAccountRole;
        case Op::lock:
            return *record(952).officerAccountStatus;
        case Op::unlock:
            return *record(953).officerAccountStatus;
        case Op::password:
            return *record(952).officerAccountPassword;
        // Leaves the switch for the return below, so each enumerator is named here and the
        // function still ends in a return.
        case Op::sessions:
            break;
        }
        return *record(952).officerAccountSessions;
    }
    bool open(OfficerAccountOperation op, const QString &name = QStringLiteral("Quách Văn Phúc"))
    {
        // Any earlier state is replaced. The properties are all set before componentComplete(),
        // the order in which the QML engine would do it, so the state starts with its session and
        // operation in place.
        state = std::make_unique<OfficerAccountEditorState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setOperation(std::move(op));
        state->setRecordTitle(name);
        state->componentComplete();
        pumpEvents();
        // False when the state discarded itself at once, as it does when opened offline.
        return state->formShown();
    }
    bool open(Op op) { return open(operation(op)); }
    // Fills what the mode asks for with values the server takes.
    void fill(const QString &own = QStringLiteral("123456"), const QString &temporary = QStringLiteral("Tam-thoi-2027!"))
    {
        // Every mode asks for the user's own password; the other fields are filled only if the
        // mode asks for them.
        state->currentPassword()->setText(own);
        if (state->asksTemporaryPassword()) {
            state->temporaryPassword()->setText(temporary);
            state->repeatedPassword()->setText(temporary);
        }
        // The spaces and capitals are deliberate input: the request must carry "thao.luong" while
        // the field keeps the text as typed.
        if (state->asksUsername())
            state->username()->setText(QStringLiteral("  Thao.Luong "));
        // Picks the last role. For a create that is index 2 of three; for a role change index 1 of
        // two, since the current role is left out.
        if (state->asksRole())
            state->setRoleIndex(state->roleLabels().size() - 1);
    }
    // Presses the main button and waits for the confirmation, if the mode has one.
    bool press()
    {
        state->save();
        // A role change is sent without asking, so there is no dialog to wait for and confirmation
        // stays null.
        if (state->mode() == OfficerAccountEditorState::Mode::Role)
            return true;
        if (!pumpUntil([this] { return d.navigator.depth() == 1; }))
            return false;
        // The route hands the confirmation to its dialog as a property. Reading it from the entry
        // gives the same object the dialog would show.
        confirmation = qobject_cast<OfficerAccountConfirmState *>(
            d.navigator.entry(0).value(QStringLiteral("properties")).toMap().value(QStringLiteral("confirmation")).value<QObject *>());
        return confirmation != nullptr;
    }
    // Closes the dialog with the given value and waits until the editor is idle. True means only
    // that it finished, not that the save succeeded.
    bool answer(const QVariant &value)
    {
        d.navigator.pop(value);
        return pumpUntil([this] { return !state->busy(); });
    }
    // Sends the form in either kind of mode. For a role change only the wait is left after
    // press(); otherwise the dialog is accepted. A refused save also returns true, so callers
    // check message() or result() themselves.
    bool saveConfirmed() { return press() && (state->mode() == OfficerAccountEditorState::Mode::Role ? pumpUntil([this] { return !state->busy(); }) : answer(true)); }
    bool passwordsEmpty() const
    {
        return state->currentPassword()->text().isEmpty() && state->temporaryPassword()->text().isEmpty()
            && state->repeatedPassword()->text().isEmpty();
    }
    // The writes for one officer in the order the server recorded them, so constLast() is the
    // newest. The slash after the id keeps officer 95 from matching 952.
    QList<RecordedRequest> writes(qint64 id) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : d.server->backend().requests()) {
            if (r.method != "GET" && r.path.startsWith(ManagementDemo::erp(QStringLiteral("/officers/%1/").arg(id))))
                out.push_back(r);
        }
        return out;
    }
};

// Must name the same accounts as Editor::operation(), otherwise a test would look for its request
// under the wrong officer.
qint64 officerOf(Op op)
{
    return op == Op::create ? 951 : op == Op::unlock ? 953 : 952;
}

} // namespace

// Lets QTest store an Op in a data column and QFETCH read it back. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Op)

class OfficerAccountEditorDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void eachOperationIsConfirmed_data()
    {
        // An empty confirmTitle belongs to the role change, which has no dialog, and is not
        // compared. An empty snack is compared: for role, lock and unlock the snack bar must stay
        // empty. The path is only the end of the request's path.
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirmTitle");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("snack");
        QTest::newRow("create") << Op::create << "Tạo tài khoản" << "Tạo tài khoản?" << "account-create"
                                << "Đã tạo tài khoản ở trạng thái khóa.";
        QTest::newRow("role") << Op::role << "Đổi vai trò tài khoản" << "" << "account-role" << "";
        QTest::newRow("lock") << Op::lock << "Trạng thái tài khoản" << "Khóa tài khoản này?" << "account-status" << "";
        QTest::newRow("unlock") << Op::unlock << "Trạng thái tài khoản" << "Mở khóa tài khoản này?" << "account-status" << "";
        QTest::newRow("password") << Op::password << "Đặt lại mật khẩu" << "Đặt lại mật khẩu?" << "account-password"
                                  << "Đã đặt lại mật khẩu.";
        QTest::newRow("sessions") << Op::sessions << "Đăng xuất tất cả thiết bị" << "Đăng xuất tất cả thiết bị?"
                                  << "account-sessions" << "Đã đăng xuất tất cả thiết bị.";
    }

    void eachOperationIsConfirmed()
    {
        QFETCH(Op, op);
        QFETCH(QString, title);
        QFETCH(QString, confirmTitle);
        QFETCH(QString, path);
        QFETCH(QString, snack);
        Editor e;
        QVERIFY(e.open(op));
        QCOMPARE(e.state->title(), title);
        e.fill();
        QVERIFY(e.press());
        // A role change goes without a dialog.
        QCOMPARE(e.d.navigator.depth(), op == Op::role ? 0 : 1);
        if (op != Op::role) {
            QCOMPARE(e.confirmation->title(), confirmTitle);
            QVERIFY(e.confirmation->allowed());
            // The editor counts as busy from the moment the dialog opens, before anything is sent.
            QVERIFY(e.state->busy());
            QCOMPARE(e.state->saveText(), QStringLiteral("Đang xác thực…"));
            // Popped directly instead of through answer(), which would wait for the end of the
            // save; the next check wants the moment the request arrives.
            e.d.navigator.pop(true);
        }
        // The secrets leave the fields before the request goes out.
        QVERIFY(pumpUntil([&] { return !e.writes(officerOf(op)).isEmpty(); }));
        QVERIFY(e.passwordsEmpty());
        QVERIFY(pumpUntil([&] { return !e.state->busy(); }));
        QCOMPARE(e.state->result(), QVariant(true));
        QCOMPARE(e.d.snackBars.text(), snack);
        const RecordedRequest sent = e.writes(officerOf(op)).constLast();
        QVERIFY(sent.path.endsWith(path));
        const boost::json::object body = sent.json()->as_object();
        QCOMPARE(body.at("current_password"), boost::json::value("123456"));
        if (op == Op::create) {
            // Trimmed and put in lower case from "  Thao.Luong ".
            QCOMPARE(body.at("username"), boost::json::value("thao.luong"));
            QCOMPARE(body.at("role"), boost::json::value("accountant"));
            QCOMPARE(body.at("temporary_password"), boost::json::value("Tam-thoi-2027!"));
        }
        // The status operation sends the wanted state: false for a lock, true for an unlock.
        if (op == Op::lock || op == Op::unlock)
            QCOMPARE(body.at("active"), boost::json::value(op == Op::unlock));
        QVERIFY(e.passwordsEmpty());
    }

    void theRoleChoicesLeaveTheCurrentRoleOut()
    {
        Editor e;
        QVERIFY(e.open(Op::role));
        QCOMPARE(e.state->currentRoleLine(), QStringLiteral("Vai trò hiện tại: Chuyên viên tuyển dụng"));
        QCOMPARE(e.state->roleLabel(), QStringLiteral("Vai trò mới"));
        // Two choices instead of the three a create offers, because the account's present role is
        // missing.
        QCOMPARE(e.state->roleLabels(), (QStringList{QStringLiteral("Điều phối"), QStringLiteral("Kế toán nội bộ")}));
        // -1 means nothing is chosen yet, so the user has to pick a role before saving.
        QCOMPARE(e.state->roleIndex(), -1);
    }

    void fieldChecks_data()
    {
        // Each row names the one field whose error is checked. A role of -1 leaves the role
        // unchosen, and modes that do not use a field get an empty text for it.
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        const QString username = QStringLiteral("Nhập 3–64 ký tự, bắt đầu bằng chữ cái; dùng chữ, số, dấu chấm, gạch dưới hoặc gạch ngang.");
        QTest::newRow("no own password") << Op::sessions << "" << "" << "" << "" << -1 << "own" << "Hãy nhập mật khẩu của bạn.";
        QTest::newRow("no temporary") << Op::password << "123456" << "" << "" << "" << -1 << "temporary" << "Hãy nhập mật khẩu tạm thời.";
        // The two passwords differ only in the case of the last letter, so the comparison has to
        // be case-sensitive.
        QTest::newRow("not repeated") << Op::password << "123456" << "abcdefghijkl" << "abcdefghijkL" << "" << -1 << "repeated"
                                      << "Mật khẩu tạm thời không khớp.";
        QTest::newRow("username with a digit first") << Op::create << "123456" << "x" << "x" << "1thao" << 0 << "username" << username;
        // Two characters, one below the minimum of 3.
        QTest::newRow("username too short") << Op::create << "123456" << "x" << "x" << "ab" << 0 << "username" << username;
        QTest::newRow("no role on create") << Op::create << "123456" << "x" << "x" << "thao" << -1 << "role" << "Hãy chọn vai trò mới.";
        QTest::newRow("no new role") << Op::role << "123456" << "" << "" << "" << -1 << "role" << "Hãy chọn vai trò mới.";
    }

    void fieldChecks()
    {
        QFETCH(Op, op);
        QFETCH(QString, own);
        QFETCH(QString, temporary);
        QFETCH(QString, repeated);
        QFETCH(QString, username);
        QFETCH(int, role);
        QFETCH(QString, field);
        QFETCH(QString, error);
        Editor e;
        QVERIFY(e.open(op));
        // Sets every field whether or not the mode asks for it, so the rows need no branching by
        // operation.
        e.state->currentPassword()->setText(own);
        e.state->temporaryPassword()->setText(temporary);
        e.state->repeatedPassword()->setText(repeated);
        e.state->username()->setText(username);
        e.state->setRoleIndex(role);
        e.state->save();
        pumpEvents();
        // Maps the row's field name to the error it should show; "role" is the remaining case, as
        // the role is an index with an error of its own and not a text field.
        const QString shown = field == u"own"         ? e.state->currentPassword()->error()
            : field == u"temporary"                  ? e.state->temporaryPassword()->error()
            : field == u"repeated"                   ? e.state->repeatedPassword()->error()
            : field == u"username"                   ? e.state->username()->error()
                                                     : e.state->roleError();
        QCOMPARE(shown, error);
        // No dialog was opened. A role change has none anyway, so for those rows the empty list of
        // writes below is the real proof that nothing was sent.
        QCOMPARE(e.d.navigator.depth(), 0);
        QVERIFY(!e.state->busy());
        QVERIFY(e.writes(officerOf(op)).isEmpty());
    }

    void failures_data()
    {
        // The rule names the answer the fake server is told to give. Where it is empty the typed
        // input itself brings the refusal. The discarded column tells whether the form is gone
        // afterwards or stays open for another try.
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("discarded");
        // Two kinds of 401 are told apart: a wrong own password keeps the form for retyping, while
        // the ended session in the next row discards it.
        QTest::newRow("wrong own password") << Op::role << "account-answer-401-password" << "" << "Mật khẩu hiện tại chưa đúng." << false;
        QTest::newRow("session ended") << Op::sessions << "account-answer-401" << "" << "Phiên đã hết hiệu lực. Hãy mở lại hồ sơ." << true;
        QTest::newRow("403") << Op::role << "account-answer-403" << "" << "Quyền quản lý tài khoản đã thay đổi." << true;
        QTest::newRow("404") << Op::sessions << "account-answer-404" << "" << "Quyền thu hồi phiên đăng nhập đã thay đổi." << true;
        QTest::newRow("409") << Op::lock << "account-answer-409" << ""
                             << "Trạng thái hoặc liên kết tài khoản đã thay đổi. Hãy mở lại hồ sơ." << true;
        QTest::newRow("username taken") << Op::create << "" << ""
                                        << "Hồ sơ đã thay đổi hoặc tên đăng nhập đã được dùng. Hãy mở lại hồ sơ." << true;
        QTest::newRow("422") << Op::role << "account-answer-422" << "" << "Vai trò hoặc mật khẩu không hợp lệ." << false;
        // One character gets past the editor's own checks and is refused by the server, which is
        // why the test still counts one request for this row.
        QTest::newRow("a one-character temporary password") << Op::password << "" << "x"
                                                            << "Mật khẩu tạm thời không đáp ứng yêu cầu ERP." << false;
        QTest::newRow("428") << Op::sessions << "account-answer-428" << "" << "Hãy nhập mật khẩu hiện tại hợp lệ để xác thực." << false;
        QTest::newRow("429") << Op::unlock << "account-answer-429" << "" << "Có quá nhiều lần xác thực. Vui lòng chờ rồi thử lại." << false;
        // A server error leaves the outcome unknown. For a role or a status the form stays open
        // with a message; for a create, a reset or a sign-out of all devices it is discarded.
        QTest::newRow("500 on a role") << Op::role << "account-answer-500" << "" << "Chưa xác nhận được vai trò đã lưu. Hãy mở lại hồ sơ."
                                       << false;
        QTest::newRow("500 on a status") << Op::lock << "account-answer-500" << ""
                                         << "Chưa xác nhận được trạng thái tài khoản. Hãy mở lại hồ sơ." << false;
        QTest::newRow("500 on a create") << Op::create << "account-answer-500" << ""
                                         << "Chưa xác nhận được tài khoản đã tạo. Hãy mở lại hồ sơ để kiểm tra." << true;
        QTest::newRow("502 on a reset") << Op::password << "account-answer-502" << ""
                                        << "Chưa xác nhận được mật khẩu đã đặt lại. Hãy mở lại hồ sơ." << true;
        QTest::newRow("a lost answer") << Op::sessions << "account-lost" << ""
                                       << "Chưa xác nhận được phiên đã thu hồi. Hãy mở lại hồ sơ." << true;
        QTest::newRow("an unconfirmed create") << Op::create << "account-unconfirmed" << ""
                                               << "Chưa xác nhận được tài khoản đã tạo. Hãy mở lại hồ sơ để kiểm tra." << true;
        QTest::newRow("an unconfirmed role") << Op::role << "account-unconfirmed" << ""
                                             << "Chưa xác nhận được vai trò đã lưu. Hãy mở lại hồ sơ." << false;
        QTest::newRow("an unconfirmed status") << Op::unlock << "account-unconfirmed" << ""
                                               << "Chưa xác nhận được trạng thái tài khoản. Hãy mở lại hồ sơ." << false;
        QTest::newRow("an unconfirmed sign-out") << Op::sessions << "account-unconfirmed" << ""
                                                 << "Chưa xác nhận được phiên đã thu hồi. Hãy mở lại hồ sơ." << true;
    }

    void failures()
    {
        QFETCH(Op, op);
        QFETCH(QString, rule);
        QFETCH(QString, temporary);
        QFETCH(QString, message);
        QFETCH(bool, discarded);
        Editor e;
        QVERIFY(e.open(op));
        // A row without a temporary password of its own gets the one the server takes, so only the
        // refusal under test can occur.
        e.fill(QStringLiteral("123456"), temporary.isEmpty() ? QStringLiteral("Tam-thoi-2027!") : temporary);
        // Without a rule nothing is broken at the server. The create row instead needs this
        // username, which replaces the one fill() typed and is already in use.
        if (rule.isEmpty())
            e.state->username()->setText(QStringLiteral("yen.mac"));
        else
            e.d.breakNext(rule.toUtf8().constData());
        // Taken before the save, so that a later difference can only come from what the save set
        // off.
        const qint64 revision = e.d.revision();
        QVERIFY(e.saveConfirmed());
        // One request and no more: a failed write is not repeated on its own.
        QCOMPARE(e.writes(officerOf(op)).size(), 1);
        QCOMPARE(e.state->message(), message);
        QCOMPARE(e.state->discarded(), discarded);
        QCOMPARE(e.state->formShown(), !discarded);
        // The notice stands in for a discarded form and repeats the message; while the form is
        // shown it is empty.
        QCOMPARE(e.state->notice(), discarded ? message : QString());
        // A discard tells every management screen to check its access again.
        QCOMPARE(e.d.revision() != revision, discarded);
        QVERIFY(e.passwordsEmpty());
        // An invalid result means the editor did not finish, so the page would not close as if it
        // had saved.
        QVERIFY(!e.state->result().isValid());
        QVERIFY(!e.state->busy());
        // The unconfirmed rows that keep the form are not tried a second time here; the other kept
        // forms must still work.
        if (!discarded && rule != u"account-unconfirmed") {
            // The form stays usable: typed again, it goes through.
            e.fill();
            QVERIFY(e.saveConfirmed());
            QCOMPARE(e.state->result(), QVariant(true));
        }
    }

    void createRefusesALongTemporaryPasswordWithoutSending()
    {
        Editor e;
        QVERIFY(e.open(Op::create));
        // 25 three-byte characters: 75 bytes.
        e.fill(QStringLiteral("123456"), QString(25, QChar(0x1EA0)));
        // The confirmation still appears and is accepted; the refusal comes after it, before any
        // request leaves.
        QVERIFY(e.saveConfirmed());
        QVERIFY(e.writes(951).isEmpty());
        QCOMPARE(e.state->message(), QStringLiteral("Thông tin tạo tài khoản chưa hợp lệ."));
        QVERIFY(e.state->discarded());
        QVERIFY(e.passwordsEmpty());

        // A reset sends it and leaves the verdict to the server.
        Editor reset;
        QVERIFY(reset.open(Op::password));
        reset.fill(QStringLiteral("123456"), QString(25, QChar(0x1EA0)));
        QVERIFY(reset.saveConfirmed());
        // The same 75 bytes go out here, once, and the server accepts them.
        QCOMPARE(reset.writes(952).size(), 1);
        QCOMPARE(reset.state->result(), QVariant(true));
    }

    void aDismissedConfirmationClearsOnlyThePasswords()
    {
        Editor e;
        QVERIFY(e.open(Op::create));
        e.fill();
        QVERIFY(e.press());
        QVERIFY(e.answer(false));
        QVERIFY(e.passwordsEmpty());
        // The username keeps its spaces and capitals, so it is tidied for the request only and the
        // field is not rewritten.
        QCOMPARE(e.state->username()->text(), QStringLiteral("  Thao.Luong "));
        // The last of the three roles, as fill() chose it.
        QCOMPARE(e.state->roleIndex(), 2);
        QVERIFY(e.state->formShown());
        QVERIFY(e.writes(951).isEmpty());
    }

    void theConfirmationNamesTheAccount_data()
    {
        // With an empty name the sentence must fall back to "this account" and not leave a gap
        // where the name would stand.
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("sign-out, named") << Op::sessions << "Quách Văn Phúc"
                                         << "ERP sẽ kết thúc các phiên đăng nhập của tài khoản của Quách Văn Phúc. Người dùng có thể đăng nhập lại bằng thông tin hiện tại.";
        QTest::newRow("sign-out, unnamed") << Op::sessions << ""
                                           << "ERP sẽ kết thúc các phiên đăng nhập của tài khoản này. Người dùng có thể đăng nhập lại bằng thông tin hiện tại.";
        QTest::newRow("lock, unnamed") << Op::lock << "" << "Khóa sẽ kết thúc các phiên đăng nhập trên tài khoản này.";
        QTest::newRow("reset, unnamed") << Op::password << ""
                                        << "Các phiên đăng nhập của tài khoản này sẽ kết thúc. Người dùng cần đăng nhập ERP trên trình duyệt để đổi mật khẩu tạm thời.";
    }

    void theConfirmationNamesTheAccount()
    {
        QFETCH(Op, op);
        QFETCH(QString, name);
        QFETCH(QString, text);
        Editor e;
        QVERIFY(e.open(e.operation(op), name));
        // The text can be read before saving, as it depends only on the operation and the record's
        // title.
        QCOMPARE(e.state->confirmText(), text);
    }

    void aMoveWhileConfirmingTurnsTheDialogAway_data()
    {
        // The revision and another user's sign-in share one notice, while a lost connection has
        // its own.
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("notice");
        QTest::newRow("revision") << "revision" << "Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.";
        QTest::newRow("offline") << "offline" << "Kết nối đã gián đoạn. Hãy mở lại hồ sơ để kiểm tra trạng thái tài khoản.";
        QTest::newRow("another user") << "session" << "Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.";
    }

    void aMoveWhileConfirmingTurnsTheDialogAway()
    {
        QFETCH(QString, move);
        QFETCH(QString, notice);
        Editor e;
        QVERIFY(e.open(Op::sessions));
        e.fill();
        // Stops with the dialog open, so the change below happens between the question and its
        // answer.
        QVERIFY(e.press());
        if (move == u"revision")
            e.d.invalidateAccess();
        else if (move == u"offline")
            e.d.g.connectivity->set(false);
        else
            QVERIFY(e.d.signIn(QStringLiteral("giamdoc")));
        // Both sides have to react: the open dialog stops allowing the action, and the editor
        // behind it is discarded.
        QVERIFY(pumpUntil([&] { return !e.confirmation->allowed() && e.state->discarded(); }));
        QCOMPARE(e.confirmation->title(), QStringLiteral("Không thể tiếp tục"));
        QCOMPARE(e.confirmation->text(), notice);
        QVERIFY(e.passwordsEmpty());
        // Accepting the dialog after the change must have no effect: the editor becomes idle and
        // no request is recorded.
        QVERIFY(e.answer(true));
        QVERIFY(e.writes(952).isEmpty());
        QVERIFY(e.state->discarded());
        QCOMPARE(e.state->notice(), notice);
    }

    void aMoveMidWriteDropsTheAnswer_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("notice");
        QTest::newRow("revision") << "revision" << "Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.";
        QTest::newRow("offline") << "offline" << "Kết nối đã gián đoạn. Hãy mở lại hồ sơ để kiểm tra trạng thái tài khoản.";
        QTest::newRow("another user") << "session" << "Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.";
    }

    void aMoveMidWriteDropsTheAnswer()
    {
        QFETCH(QString, move);
        QFETCH(QString, notice);
        Editor e;
        QVERIFY(e.open(Op::password));
        e.fill();
        // Set up before the confirmation is accepted, so the request is caught at the server and
        // the change below falls while it is under way.
        const auto held = e.d.server->backend().hold("POST", ManagementDemo::erp(QStringLiteral("/officers/952/account-password")));
        QVERIFY(e.press());
        // answer() would not do here: it waits for the editor to be idle, and the held request
        // keeps it busy.
        e.d.navigator.pop(true);
        QVERIFY(held->waitForRequest());
        // Held at the server: the fields were emptied before it left.
        QVERIFY(e.passwordsEmpty());
        QVERIFY(e.state->busy());
        if (move == u"revision")
            e.d.invalidateAccess();
        else if (move == u"offline")
            e.d.g.connectivity->set(false);
        else
            QVERIFY(e.d.signIn(QStringLiteral("giamdoc")));
        // The editor gives up waiting because of the change itself; the server has not answered
        // yet.
        QVERIFY(pumpUntil([&] { return !e.state->busy(); }));
        // A late answer that reports success for the same officer. The editor must ignore it: no
        // result and no snack bar, since the form was already discarded.
        held->respond(Response::json(boost::json::object{
            {"ok", true},
            {"data", boost::json::object{{"id", 952},
                                         {"officer_account_password",
                                          boost::json::object{{"account_id", 652}, {"expected_version", 5},
                                                              {"force_password_change", true}, {"sessions_revoked", true}}}}}}));
        // Gives the late answer a chance to arrive; without this the checks below could pass
        // merely because it was still on its way.
        pumpEvents();
        QVERIFY(e.state->discarded());
        QVERIFY(!e.state->result().isValid());
        QCOMPARE(e.d.snackBars.text(), QString());
        QCOMPARE(e.state->notice(), notice);
    }

    void openedOfflineIsDiscardedAtOnce()
    {
        Editor e;
        e.d.g.connectivity->set(false);
        // The state looks at the connection when it starts, so the form is not shown even once.
        QVERIFY(!e.open(Op::role));
        QVERIFY(e.state->discarded());
        QCOMPARE(e.state->notice(), QStringLiteral("Kết nối đã gián đoạn. Hãy mở lại hồ sơ để kiểm tra trạng thái tài khoản."));
        // Back online, it stays discarded.
        e.d.g.connectivity->set(true);
        pumpEvents();
        QVERIFY(!e.state->formShown());
        // Fills in valid values so that the missing request is due to the discarded form and not
        // to a field check.
        e.fill();
        e.state->save();
        pumpEvents();
        QVERIFY(e.writes(952).isEmpty());
    }

    void theCompanyScopeIsSavedThroughTheEditor()
    {
        Editor e;
        const ManagementItem officer = e.record(952);
        // The page carries the revision the server expects back with the change, so it is fetched
        // first and handed to the editor with the chosen companies.
        const ManagementOfficerCompanyAssignments page =
            waitForTask(e.d.api()->officerCompanyAssignments(e.d.session, officer, std::nullopt, 1, QString()));
        QVERIFY(e.open(OfficerCompanyScopeChange{page, {301, 305}}, officer.title));
        QCOMPARE(e.state->title(), QStringLiteral("Xác thực phạm vi công ty"));
        QCOMPARE(e.state->chosenLine(), QStringLiteral("Đã chọn 2 công ty"));
        e.fill();
        QVERIFY(e.press());
        QCOMPARE(e.confirmation->text(), QStringLiteral("ERP sẽ lưu 2 công ty được phép cho tài khoản của Quách Văn Phúc."));
        QVERIFY(e.answer(true));
        QCOMPARE(e.state->result(), QVariant(true));
        // No snack bar from the editor for this operation; the result alone reports the success.
        QCOMPARE(e.d.snackBars.text(), QString());
        const boost::json::object body = e.writes(952).constLast().json()->as_object();
        QCOMPARE(boost::json::serialize(body.at("company_ids")), std::string("[301,305]"));
        // The revision goes back unchanged from the page that was read, which ties the write to
        // the state the user saw.
        QCOMPARE(body.at("expected_revision"), boost::json::value(page.expectedRevision.toStdString()));
    }

    void aCompanyScopeFailureWithoutAnswerDiscards()
    {
        Editor e;
        const ManagementItem officer = e.record(952);
        const ManagementOfficerCompanyAssignments page =
            waitForTask(e.d.api()->officerCompanyAssignments(e.d.session, officer, std::nullopt, 1, QString()));
        QVERIFY(e.open(OfficerCompanyScopeChange{page, {301}}, officer.title));
        e.fill();
        e.d.breakNext("account-lost");
        // True although the answer was lost: the editor only has to become idle. The checks below
        // show what became of the form.
        QVERIFY(e.saveConfirmed());
        QVERIFY(e.state->discarded());
        QCOMPARE(e.state->notice(), QStringLiteral("Chưa xác nhận được phạm vi công ty đã lưu. Hãy tải lại."));
    }
};

QTEST_MAIN(OfficerAccountEditorDemoServerTest)
#include "officer_account_editor_demo_server_test.moc"
