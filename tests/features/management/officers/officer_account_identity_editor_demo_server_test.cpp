// The login identity editor over the fake server's officers: only real changes leave, each in its
// normal form, after a confirmation and with the user's own password, which is gone from the form
// before the server gets it; the failures that keep the form and those that expire it; a session
// or access that moves while the write is on its way.

#include "core/management/management_records.h"
#include "features/management/officers/officer_account_identity_editor_state.h"
#include "../management_demo.h"

#include <QtTest>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Compared with the name of the topmost navigator entry to tell whether the confirmation is open.
const QString kConfirm = QStringLiteral("management/officer-identity-confirm");
// Typed wherever the password should be accepted. The wrong password row types another text and
// sets no server rule, so that refusal comes from the password itself.
const QString kPassword = QStringLiteral("123456");
// Shared by the six failure rows after which the form cannot tell what the server now holds.
const QString kUnconfirmed = QStringLiteral("Chưa xác nhận được thông tin đăng nhập đã lưu. Hãy mở lại hồ sơ.");

// Drives the editor state without any QML. open() signs in, loads the officer's identity block and
// feeds it to the state; saveAnswering() then saves and answers the dialog through the navigator,
// and patches() and sentChanges() read back what reached the fake server. Nothing moves unless
// events are pumped, so each step waits for its condition before the next one reads the state.
struct Editor {
    ManagementDemo d;
    std::unique_ptr<OfficerAccountIdentityEditorState> state;
    // The block as it was loaded, kept so that a test can compare the account id and version sent
    // with the ones the form was opened on.
    std::optional<ManagementOfficerAccountIdentity> block;

    // The state was given pointers to the host and the container in d, so it goes first, and the
    // pump lets events already queued run out while d is still alive.
    ~Editor()
    {
        state.reset();
        pumpEvents();
    }
    // False when the sign-in fails, the officer carries no identity block for this login, or the
    // state has expired by the end of set-up. Tests must check it first, because state stays null
    // on the first two paths.
    bool open(qint64 officer, const QString &login = QStringLiteral("quantri"))
    {
        if (!d.signIn(login))
            return false;
        const ManagementItem item = waitForTask(d.api()->itemDetail(d.session, ManagementModule::officers, officer));
        block = item.officerAccountIdentity;
        if (!block)
            return false;
        state = std::make_unique<OfficerAccountIdentityEditorState>(&d.host);
        // Container, session and identity are all set before componentComplete(). In QML the
        // engine makes that call once the properties are in place; here it has to be made by hand.
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setIdentity(*block);
        state->componentComplete();
        pumpEvents();
        return !state->expired();
    }
    bool dialogShown() const
    {
        // The depth check comes first so that an empty navigator is never asked for entry -1.
        return d.navigator.depth() > 0 && d.navigator.entry(d.navigator.depth() - 1).value(QStringLiteral("name")).toString() == kConfirm;
    }
    // Saves and answers the confirmation; false when no confirmation came.
    bool saveAnswering(bool confirm)
    {
        state->save();
        if (!pumpUntil([this] { return dialogShown(); }))
            return false;
        // Popping with a value stands in for pressing a dialog button: true confirms, false
        // cancels. The return value then says only that the state came to rest, not that the write
        // succeeded, so callers still check result() or the requests.
        d.navigator.pop(confirm);
        return pumpUntil([this] { return !state->busy(); });
    }
    QList<RecordedRequest> patches(qint64 officer) const
    {
        return d.requests(QStringLiteral("/officers/%1/account-identity").arg(officer), "PATCH");
    }
    // The changed keys of the last write with their values, without the version tokens.
    QString sentChanges(qint64 officer) const
    {
        boost::json::object body = patches(officer).constLast().json()->as_object();
        // The three keys must be present in each write and are taken out of a copy of the body.
        // What remains is compared as exact JSON text, so an unchanged field sent along by mistake
        // fails the test too. Key order plays no part, as the tests change one field at a time.
        for (const char *key : {"expected_account_id", "expected_version", "current_password"}) {
            // A missing key comes back as text that cannot equal the expected JSON, so the failed
            // comparison names the key.
            if (!body.contains(key))
                return QStringLiteral("missing ") + QLatin1StringView(key);
            body.erase(key);
        }
        return QString::fromStdString(boost::json::serialize(body));
    }
};

} // namespace

// Each slot builds its own Editor, so server data, session and recorded requests do not carry over
// from one test or data row to the next.
class OfficerAccountIdentityEditorDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void theFieldsStartWithTheStoredIdentifiers()
    {
        Editor e;
        QVERIFY(e.open(101));
        // Officer 101's stored values are the baseline for the later rows: a typed value counts as
        // a change only if its normal form differs from these.
        QCOMPARE(e.state->username()->text(), QStringLiteral("nv101"));
        QCOMPARE(e.state->email()->text(), QStringLiteral("mai.tran@vudar.vn"));
        QCOMPARE(e.state->phone()->text(), QStringLiteral("+84901234567"));
        QVERIFY(e.state->password()->text().isEmpty());
        QCOMPARE(e.state->saveText(), QStringLiteral("Xác thực và lưu"));
    }

    void onlyRealChangesAreSentInTheirNormalForm_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Blanks, brackets, dots and dashes are dropped, leaving 0912345678; the leading 0 then
        // gives way to +84, which makes +84912345678.
        QTest::newRow("national phone with separators") << "phone" << " (091) 234.56-78 " << R"({"phone":"+84912345678"})";
        QTest::newRow("phone after 00") << "phone" << "0084 912 345 678" << R"({"phone":"+84912345678"})";
        // The country code without its plus is accepted and gets one. The bare 901234567, with
        // neither 0 nor 84 in front, is refused in the invalid rows.
        QTest::newRow("phone without plus") << "phone" << "84912345678" << R"({"phone":"+84912345678"})";
        // Emptying a stored phone is a change of its own and travels as an empty string; leaving
        // the key out would mean no change.
        QTest::newRow("phone emptied") << "phone" << "" << R"({"phone":""})";
        // Blanks alone are trimmed to nothing, so this clears the email just as an empty field
        // would.
        QTest::newRow("email emptied") << "email" << "   " << R"({"email":""})";
        QTest::newRow("email in capitals") << "email" << " Lan.Pham@Vudar.VN " << R"({"email":"lan.pham@vudar.vn"})";
        QTest::newRow("username") << "username" << " Mai.Tran " << R"({"username":"mai.tran"})";
    }
    void onlyRealChangesAreSentInTheirNormalForm()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        Editor e;
        QVERIFY(e.open(101));
        e.state->field(key)->setText(typed);
        e.state->password()->setText(kPassword);
        bool finished = false;
        // Connected before the save, since the signal is emitted while saveAnswering() pumps
        // events. Only a result of true sets the flag.
        connect(e.state.get(), &OfficerAccountIdentityEditorState::finished, this, [&](const QVariant &r) { finished = r == QVariant(true); });
        QVERIFY(e.saveAnswering(true));
        QCOMPARE(e.sentChanges(101), sent);
        const boost::json::object body = e.patches(101).constLast().json()->as_object();
        // The write must carry the id and version the form was opened with, so that the server can
        // refuse it if the account has moved since.
        QCOMPARE(body.at("expected_account_id").as_int64(), e.block->accountId);
        QCOMPARE(body.at("expected_version").as_int64(), e.block->expectedVersion);
        QCOMPARE(QString::fromStdString(std::string(body.at("current_password").as_string())), kPassword);
        QVERIFY(finished);
        QCOMPARE(e.state->result(), std::optional<QVariant>(true));
        QCOMPARE(e.d.snackBars.text(), QStringLiteral("Đã lưu thông tin đăng nhập."));
        QVERIFY(e.state->password()->text().isEmpty());
    }

    void whatNormalisesToTheStoredValueIsNoChange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::newRow("username in capitals with blanks") << "username" << "  NV101 ";
        QTest::newRow("email in capitals") << "email" << "Mai.Tran@Vudar.vn";
        // Without blanks this is 0901234567, which becomes +84901234567, exactly the stored phone.
        // Comparing the raw text instead would send a write that changes nothing.
        QTest::newRow("phone written nationally") << "phone" << "0901 234 567";
        QTest::newRow("phone after 00") << "phone" << "0084901234567";
    }
    void whatNormalisesToTheStoredValueIsNoChange()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        Editor e;
        QVERIFY(e.open(101));
        e.state->field(key)->setText(typed);
        e.state->password()->setText(kPassword);
        e.state->save();
        pumpEvents();
        // The password is filled in, so the missing change is the only reason to stop. The
        // password is cleared even though nothing was sent.
        QCOMPARE(e.state->message(), QStringLiteral("Chưa có thay đổi để lưu."));
        QVERIFY(!e.dialogShown());
        QVERIFY(e.state->password()->text().isEmpty());
        QVERIFY(e.patches(101).isEmpty());
    }

    void invalidIdentifiersAreRefusedBeforeAnything_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        const QString username = QStringLiteral("Hãy nhập tên đăng nhập hợp lệ.");
        const QString email = QStringLiteral("Hãy nhập email đăng nhập hợp lệ.");
        const QString phone = QStringLiteral("Hãy nhập số điện thoại đăng nhập hợp lệ.");
        // The username cannot be cleared, unlike the email and phone, whose empty values are sent
        // as changes.
        QTest::newRow("username emptied") << "username" << "" << username;
        QTest::newRow("username starting with a digit") << "username" << "1mai" << username;
        QTest::newRow("username too short") << "username" << "ma" << username;
        QTest::newRow("email without a dot") << "email" << "mai@vudar" << email;
        // 243 letters plus the 12 characters of @vudar.vn.vn make 255.
        QTest::newRow("email of 255 characters") << "email" << QString(243, u'a') + QStringLiteral("@vudar.vn.vn") << email;
        QTest::newRow("phone with letters") << "phone" << "0901abc567" << phone;
        QTest::newRow("national phone too short") << "phone" << "0901234" << phone;
        QTest::newRow("phone without a plus") << "phone" << "901234567" << phone;
        // 84 and the 14 digits after it make 16, one more than the 15 an international number may
        // have.
        QTest::newRow("phone of 16 digits") << "phone" << "+8490123456789012" << phone;
    }
    void invalidIdentifiersAreRefusedBeforeAnything()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        Editor e;
        QVERIFY(e.open(101));
        e.state->field(key)->setText(typed);
        // A good password is given so that the identifier alone can be what stops the save.
        e.state->password()->setText(kPassword);
        e.state->save();
        pumpEvents();
        QCOMPARE(e.state->field(key)->error(), error);
        QVERIFY(!e.dialogShown());
        QVERIFY(!e.state->busy());
        QVERIFY(e.patches(101).isEmpty());
    }

    void theOwnPasswordIsAskedFor()
    {
        Editor e;
        QVERIFY(e.open(101));
        // A valid change is needed here, or the save would end at the message that nothing changed
        // and the password check would go unproved.
        e.state->phone()->setText(QStringLiteral("0912345678"));
        e.state->save();
        pumpEvents();
        QCOMPARE(e.state->password()->error(), QStringLiteral("Hãy nhập mật khẩu của bạn."));
        QVERIFY(!e.dialogShown());
    }

    void anOldMalformedValueLeftAloneDoesNotBlockAnother()
    {
        Editor e;
        // Officer 102's stored email has no dot after the @, a form that is refused when typed.
        // Only changed fields may be validated, otherwise this officer's phone could not be
        // corrected without touching the email as well.
        QVERIFY(e.open(102));
        QCOMPARE(e.state->email()->text(), QStringLiteral("hung@cu"));
        e.state->phone()->setText(QStringLiteral("0912 345 679"));
        e.state->password()->setText(kPassword);
        QVERIFY(e.saveAnswering(true));
        QCOMPARE(e.sentChanges(102), QStringLiteral(R"({"phone":"+84912345679"})"));
        QCOMPARE(e.state->result(), std::optional<QVariant>(true));
    }

    void cancellingClearsThePasswordAndKeepsTheEdits()
    {
        Editor e;
        QVERIFY(e.open(101));
        e.state->email()->setText(QStringLiteral("moi@vudar.vn"));
        e.state->password()->setText(kPassword);
        // Cancelling is no failure: the edits stay, no message appears and the form can be saved
        // again, but the password has to be typed anew.
        QVERIFY(e.saveAnswering(false));
        QVERIFY(e.state->password()->text().isEmpty());
        QCOMPARE(e.state->email()->text(), QStringLiteral("moi@vudar.vn"));
        QVERIFY(!e.state->expired());
        QVERIFY(e.state->message().isEmpty());
        QVERIFY(e.patches(101).isEmpty());
    }

    void failuresKeepOrExpireTheForm_data()
    {
        // The rule names the fault the fake server is told to play on the next write; an empty one
        // plays none. The last column says whether the form must be reopened afterwards.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("expires");
        QTest::newRow("wrong password") << "" << "Mật khẩu hiện tại chưa đúng." << false;
        // A 401 has two meanings. With the password code it is a typing mistake and the form
        // stays; the plain 401 in the next row means the session has ended, so the form expires.
        QTest::newRow("401 with the password code") << "login-identity-status-401-password" << "Mật khẩu hiện tại chưa đúng." << false;
        QTest::newRow("401") << "login-identity-status-401" << "Phiên đã hết hiệu lực. Hãy mở lại hồ sơ." << true;
        QTest::newRow("400") << "login-identity-status-400" << "Tên đăng nhập, email hoặc số điện thoại không hợp lệ." << false;
        QTest::newRow("422") << "login-identity-status-422" << "Tên đăng nhập, email hoặc số điện thoại không hợp lệ." << false;
        QTest::newRow("403") << "login-identity-status-403" << "Quyền sửa thông tin đăng nhập đã thay đổi." << true;
        QTest::newRow("404") << "login-identity-status-404" << "Quyền sửa thông tin đăng nhập đã thay đổi." << true;
        QTest::newRow("409") << "login-identity-status-409" << "Thông tin đã thay đổi hoặc đã được sử dụng. Hãy mở lại hồ sơ." << true;
        QTest::newRow("428") << "login-identity-status-428" << "Hãy nhập mật khẩu hiện tại để xác thực." << false;
        QTest::newRow("429") << "login-identity-status-429" << "Có quá nhiều lần xác thực. Vui lòng chờ rồi thử lại." << false;
        // From here on the outcome is unknown: the server may have stored the change although no
        // usable answer came, so the form closes rather than offer a retry on an old version.
        QTest::newRow("503") << "login-identity-status-503" << kUnconfirmed << true;
        QTest::newRow("stored, then 500") << "login-identity-lost" << kUnconfirmed << true;
        QTest::newRow("stored, then no answer") << "login-identity-dropped" << kUnconfirmed << true;
        // In the last three rows the answer does not fit the write that was sent, so it must not
        // be reported as saved.
        QTest::newRow("the version kept") << "login-identity-version" << kUnconfirmed << true;
        QTest::newRow("another value echoed") << "login-identity-echo" << kUnconfirmed << true;
        QTest::newRow("another account") << "login-identity-account" << kUnconfirmed << true;
    }
    void failuresKeepOrExpireTheForm()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        QFETCH(bool, expires);
        Editor e;
        QVERIFY(e.open(101));
        e.state->email()->setText(QStringLiteral("moi@vudar.vn"));
        e.state->password()->setText(rule.isEmpty() ? QStringLiteral("sai-mat-khau") : kPassword);
        if (!rule.isEmpty())
            e.d.breakNext(rule.toUtf8().constData());
        // Taken before the write, so that the comparison below shows whether the failure made
        // others reload: exactly one step up when the form expires, none when it stays.
        const qint64 revision = e.d.revision();
        QVERIFY(e.saveAnswering(true));
        // One request even when the answer is lost: the write is not repeated on its own.
        QCOMPARE(e.patches(101).size(), 1);
        QVERIFY(!e.state->busy());
        QVERIFY(!e.state->result());
        QVERIFY(e.state->password()->text().isEmpty());
        QCOMPARE(e.state->expired(), expires);
        QCOMPARE(e.d.revision(), expires ? revision + 1 : revision);
        if (expires) {
            QCOMPARE(e.state->notice(), message);
            QVERIFY(e.state->email()->text().isEmpty());
            QVERIFY(e.state->username()->text().isEmpty());
            // An expired form ignores a further save, so no dialog may open.
            e.state->save();
            pumpEvents();
            QVERIFY(!e.dialogShown());
        } else {
            QCOMPARE(e.state->message(), message);
            QCOMPARE(e.state->email()->text(), QStringLiteral("moi@vudar.vn"));
        }
    }

    void anAccessMovedWhileConfirmingSendsNothing()
    {
        Editor e;
        QVERIFY(e.open(101));
        e.state->email()->setText(QStringLiteral("moi@vudar.vn"));
        e.state->password()->setText(kPassword);
        e.state->save();
        QVERIFY(pumpUntil([&] { return e.dialogShown(); }));
        // The access changes while the dialog is still open, so the form must expire and drop the
        // password without waiting for an answer.
        e.d.invalidateAccess();
        pumpEvents();
        QVERIFY(e.state->expired());
        QVERIFY(e.state->password()->text().isEmpty());
        QCOMPARE(e.state->notice(), QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ."));
        // The late yes must not revive the write: the state has to look at its expiry again after
        // the confirmation, before it sends.
        e.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return !e.state->busy(); }));
        QVERIFY(e.patches(101).isEmpty());
        QVERIFY(!e.state->result());
    }

    void anotherAccountWhileTheWriteIsOnItsWayIsNotAnswered()
    {
        Editor e;
        QVERIFY(e.open(101));
        e.state->email()->setText(QStringLiteral("moi@vudar.vn"));
        e.state->password()->setText(kPassword);
        e.state->save();
        QVERIFY(pumpUntil([&] { return e.dialogShown(); }));
        e.d.navigator.pop(true);
        // The write has left; the account changes before its answer is taken.
        QVERIFY(e.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return !e.state->busy(); }));
        QVERIFY(e.state->expired());
        // The answer belongs to the account that was signed in before. Neither a result nor a
        // snack bar may reach the new one, whatever the server did with the write.
        QVERIFY(!e.state->result());
        QVERIFY(e.d.snackBars.text().isEmpty());
    }
};

// Supplies main(). The moc include below is needed because the Q_OBJECT class is defined in this
// source file rather than in a header.
QTEST_MAIN(OfficerAccountIdentityEditorDemoServerTest)
#include "officer_account_identity_editor_demo_server_test.moc"
