// The sign-in screen driven through its controls, offscreen, over the real provider graph and
// the fake backend: password, second factor, refusals, the browser sign-in completed by its app
// link, and the external pages.

#include "features/auth/login_screen_fixture.h"

#include <QUrlQuery>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// Exercises the sign-in screen against scripted server replies and then inspects both the screen
// and the requests that were sent. A test queues or holds a reply before the action that triggers
// the request, acts through the controls or hands over an app link, and waits with QTRY checks for
// the asynchronous result. Replies queued for one path are used in order, so their order must
// follow the steps of the test. Small helpers build refusals and read fields out of recorded JSON
// bodies.
const QString loginPath = api(QStringLiteral("/auth/login"));

// Throws when the body is empty or is not a JSON object, so call it only for a request that is
// expected to have been sent.
json::object bodyOf(const vudar::testing::RecordedRequest &request)
{
    return json::parse(request.body.toStdString()).as_object();
}

// A missing key and a value that is not a string both give an empty string, so a comparison with
// expected text fails cleanly instead of throwing.
QString member(const json::object &map, std::string_view key)
{
    const auto *value = map.if_contains(key);
    return value && value->is_string() ? QString::fromStdString(std::string(value->as_string())) : QString();
}

Response failure(int status, std::string_view code, std::string_view message)
{
    return Response::json(json::object{{"ok", false}, {"code", code}, {"message", message}}, status);
}

} // namespace

// Each test builds its own Screen, so queued replies, recorded requests and the session do not
// carry over from one test or data row to the next.
class LoginScreenTest : public QObject {
    Q_OBJECT

private slots:
    // What the screen shows before anything is typed.
    void firstLook()
    {
        Screen s;
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        QCOMPARE(s.text(QStringLiteral("profileLabel")), QStringLiteral("REZ Eroru Ostrel"));
        QCOMPARE(s.text(QStringLiteral("profileOrigin")), BackendProfile::company.origin().toString());
        QCOMPARE(s.text(QStringLiteral("submitButton")), QStringLiteral("Đăng nhập"));
        QCOMPARE(s.text(QStringLiteral("loginFooter")), QStringLiteral("HTTPS · Không lưu mật khẩu · Phiên được bảo vệ trong Secure Storage"));
        QVERIFY(!s.shows(QStringLiteral("codeField")));
        QVERIFY(!s.shows(QStringLiteral("errorBox")));
        QVERIFY(!s.shows(QStringLiteral("erpPasswordButton")));
        QVERIFY(!s.shows(QStringLiteral("otherAccountButton")));
        QCOMPARE(s.item(QStringLiteral("passwordField"))->property("echoMode").toInt(), 2 /* TextInput.Password */);
        // The button's label names what the next click does: once the password is readable (echo
        // mode 0, Normal) it says "Ẩn", hide.
        s.click(QStringLiteral("showPasswordButton"));
        QCOMPARE(s.text(QStringLiteral("showPasswordButton")), QStringLiteral("Ẩn"));
        QCOMPARE(s.item(QStringLiteral("passwordField"))->property("echoMode").toInt(), 0);
        QVERIFY2(s.h.errors().isEmpty(), qPrintable(s.h.errors()));
    }

    // The account and password as typed reach the server; signed in, the secrets are emptied.
    void passwordSignIn()
    {
        Screen s;
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        // The reply is queued before the form is submitted, so it is ready when the request
        // arrives.
        s.g.backend.queue("POST", loginPath, Response::json(sessionAnswer({.id = QStringLiteral("7")})));
        s.type(QStringLiteral("accountField"), QStringLiteral("nhanvien"));
        s.pressEnter(); // on to the password
        // typeText() writes into whatever has the focus, so this check makes sure the password
        // does not land in the account field.
        QVERIFY(s.item(QStringLiteral("passwordField"))->hasActiveFocus());
        s.typeText(QStringLiteral("Demo@2024"));
        s.pressEnter(); // submits
        QTRY_VERIFY(s.session());
        QCOMPARE(s.session()->user().id, QStringLiteral("7"));
        const auto body = bodyOf(s.logins().value(0));
        QCOMPARE(member(body, "identifier"), QStringLiteral("nhanvien"));
        QCOMPARE(member(body, "password"), QStringLiteral("Demo@2024"));
        // The session can appear before the field has been emptied, so this check waits; the
        // state's own copy is compared once the field is clear.
        QTRY_COMPARE(s.text(QStringLiteral("passwordField")), QString());
        QCOMPARE(s.state()->password(), QString());
        QVERIFY(!s.state()->submitting());
    }

    // A blank account or an empty password makes the main button do nothing.
    void incompleteFormSendsNothing_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        // Three spaces are not an empty string, so this row shows that an account made only of
        // spaces counts as blank.
        QTest::newRow("blank account") << QStringLiteral("   ") << QStringLiteral("Demo@2024");
        QTest::newRow("empty password") << QStringLiteral("nhanvien") << QString();
    }
    void incompleteFormSendsNothing()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        Screen s;
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        s.type(QStringLiteral("accountField"), account);
        if (!password.isEmpty())
            s.type(QStringLiteral("passwordField"), password);
        s.click(QStringLiteral("submitButton"));
        // Events are pumped so that a request sent by mistake would have time to be recorded
        // before its absence is checked.
        pumpEvents();
        QVERIFY(s.logins().isEmpty());
        QVERIFY(!s.shows(QStringLiteral("errorBox")));
        QVERIFY(!s.state()->submitting());
    }

    // The server asks for a code: the account is locked in, a blank code sends nothing, the code
    // goes with the same account and password; "Dùng tài khoản khác" leaves the step.
    void secondFactor()
    {
        Screen s;
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        // The reply holds no session, only the demand for a code, so the screen must stay signed
        // out and show the code field.
        s.g.backend.queue("POST", loginPath, Response::json(json::object{{"mfa_required", true}}));
        s.type(QStringLiteral("accountField"), QStringLiteral("quantri"));
        s.type(QStringLiteral("passwordField"), QStringLiteral("Demo@2024"));
        s.click(QStringLiteral("submitButton"));
        QTRY_VERIFY(s.shows(QStringLiteral("codeField")));
        QTRY_COMPARE(s.text(QStringLiteral("submitButton")), QStringLiteral("Xác thực và đăng nhập"));
        QVERIFY(!s.item(QStringLiteral("accountField"))->isEnabled());
        QVERIFY(s.shows(QStringLiteral("otherAccountButton")));
        QVERIFY(!s.session());

        s.type(QStringLiteral("codeField"), QStringLiteral("  "));
        s.click(QStringLiteral("submitButton"));
        pumpEvents();
        // Only the password request has been sent; the two spaces typed as a code did not produce
        // a second one.
        QCOMPARE(s.logins().size(), 1);

        // Leaving the step and coming back through the server again.
        s.click(QStringLiteral("otherAccountButton"));
        QTRY_VERIFY(!s.shows(QStringLiteral("codeField")));
        // Leaving the step keeps the account but empties the password and the code, so below only
        // the password is typed again.
        QCOMPARE(s.text(QStringLiteral("accountField")), QStringLiteral("quantri"));
        QCOMPARE(s.text(QStringLiteral("passwordField")), QString());
        QCOMPARE(s.state()->mfaCode(), QString());
        QVERIFY(s.item(QStringLiteral("accountField"))->isEnabled());
        QVERIFY(s.item(QStringLiteral("accountField"))->hasActiveFocus());

        s.g.backend.queue("POST", loginPath, Response::json(json::object{{"mfa_required", true}}));
        s.type(QStringLiteral("passwordField"), QStringLiteral("Demo@2024"));
        s.pressEnter();
        QTRY_VERIFY(s.shows(QStringLiteral("codeField")));
        // The field can be visible while it is still disabled, and a disabled item takes no key
        // input, so typing waits for this.
        QTRY_VERIFY(s.item(QStringLiteral("codeField"))->isEnabled());
        s.g.backend.queue("POST", loginPath, Response::json(sessionAnswer({.id = QStringLiteral("9"), .role = QStringLiteral("admin")})));
        s.type(QStringLiteral("codeField"), QStringLiteral("246810"));
        s.pressEnter();
        QTRY_VERIFY(s.session());
        // Index 2 is the third login request: the first password, the password again after leaving
        // the step, then the code. That last one must carry the account and password along with
        // the code.
        const auto body = bodyOf(s.logins().value(2));
        QCOMPARE(member(body, "identifier"), QStringLiteral("quantri"));
        QCOMPARE(member(body, "password"), QStringLiteral("Demo@2024"));
        QCOMPARE(member(body, "mfa_code"), QStringLiteral("246810"));
        QVERIFY2(s.h.errors().isEmpty(), qPrintable(s.h.errors()));
    }

    // A refusal shows the server's message. A demand for a new password on the company ERP also
    // empties the password, leaves the code step and offers the ERP account page; on the other
    // profile only the message is shown.
    void refusals_data()
    {
        QTest::addColumn<BackendProfile>("profile");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("passwordChange");
        // Only the company profile, status 403 and this code together count as a demand for a new
        // password. Changing the profile (third row) or the status to 401 (last row) turns it into
        // an ordinary refusal.
        const QString change = QStringLiteral("PASSWORD_CHANGE_REQUIRED");
        QTest::newRow("wrong password") << BackendProfile::company << 401 << QStringLiteral("invalid_credentials") << false;
        QTest::newRow("password change, company ERP") << BackendProfile::company << 403 << change << true;
        QTest::newRow("password change, Zoviri") << BackendProfile::zoviri << 403 << change << false;
        QTest::newRow("that code with another status") << BackendProfile::company << 401 << change << false;
    }
    void refusals()
    {
        QFETCH(BackendProfile, profile);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, passwordChange);
        Screen s(profile);
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        const std::string message = "Tài khoản hoặc mật khẩu không đúng.";
        // The first reply answers the password and opens the code step; the second refuses the
        // code. Every row is therefore refused from the code step, which makes it visible whether
        // the screen leaves that step.
        s.g.backend.queue("POST", loginPath, Response::json(json::object{{"mfa_required", true}}));
        s.g.backend.queue("POST", loginPath, failure(status, code.toStdString(), message));
        s.type(QStringLiteral("accountField"), QStringLiteral("giamdoc"));
        s.type(QStringLiteral("passwordField"), QStringLiteral("sai-mat-khau"));
        s.click(QStringLiteral("submitButton"));
        QTRY_VERIFY(s.shows(QStringLiteral("codeField")));
        QTRY_VERIFY(s.item(QStringLiteral("codeField"))->isEnabled());
        s.type(QStringLiteral("codeField"), QStringLiteral("123456"));
        s.click(QStringLiteral("submitButton"));

        QTRY_VERIFY(s.shows(QStringLiteral("errorBox")));
        QCOMPARE(s.text(QStringLiteral("errorText")), QString::fromStdString(message));
        QVERIFY(!s.session());
        // One flag drives three checks. When it is true, the ERP button shows, the code field is
        // gone and the password is empty; when false, the button is hidden and both the code field
        // and the typed password stay.
        QCOMPARE(s.shows(QStringLiteral("erpPasswordButton")), passwordChange);
        QCOMPARE(s.shows(QStringLiteral("codeField")), !passwordChange);
        QCOMPARE(s.text(QStringLiteral("passwordField")).isEmpty(), passwordChange);
        if (!passwordChange)
            return;
        QVERIFY(!s.item(QStringLiteral("passwordField"))->hasActiveFocus());

        s.click(QStringLiteral("erpPasswordButton"));
        QCOMPARE(s.opened.size(), 1);
        QCOMPARE(s.opened[0].scheme(), BackendProfile::company.origin().scheme());
        QCOMPARE(s.opened[0].host(), BackendProfile::company.host());
        QCOMPARE(s.opened[0].path(), QStringLiteral("/account"));
        QVERIFY(s.item(QStringLiteral("submitButton"))->isEnabled());

        // From here the opener still records the address but reports failure, so the same button
        // must now replace the server's message with its own.
        s.browserOpens = false;
        s.click(QStringLiteral("erpPasswordButton"));
        QTRY_COMPARE(s.text(QStringLiteral("errorText")), QStringLiteral("Không thể mở trang Tài khoản ERP."));
    }

    // The browser sign-in opens the authorization page; its callback link completes the sign-in
    // once, however often it arrives; links of another host are not this screen's.
    void browserSignInCompletedByTheAppLink()
    {
        Screen s;
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        s.click(QStringLiteral("browserSignInButton"));
        QTRY_COMPARE(s.opened.size(), 1);
        const QUrl authorize = s.opened[0];
        QCOMPARE(authorize.path(), QStringLiteral("/api/v1/auth/authorize"));
        const QUrlQuery query(authorize);
        QCOMPARE(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), QStringLiteral("zovirileads://auth"));
        // The value is read fully decoded because it is put into the callback as plain text below;
        // the callback has to return the state that this sign-in started with.
        const QString stateParameter = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        QVERIFY(!stateParameter.isEmpty());
        QTRY_VERIFY(s.item(QStringLiteral("browserSignInButton"))->isEnabled());

        // The scheme is the application's own but the host is "push" instead of "auth", so no
        // token request may follow.
        s.state()->handleAuthLink(QUrl(QStringLiteral("zovirileads://push/conversation?id=4")));
        pumpEvents();
        QVERIFY(s.g.backend.requestsTo(api(QStringLiteral("/auth/token"))).isEmpty());

        // Holding the reply keeps the token exchange unfinished, so the second copy of the link
        // arrives while the first is still being processed.
        auto held = s.g.backend.hold("POST", api(QStringLiteral("/auth/token")));
        QUrl callback(QStringLiteral("zovirileads://auth"));
        QUrlQuery callbackQuery;
        callbackQuery.addQueryItem(QStringLiteral("code"), QStringLiteral("ma-dang-nhap"));
        callbackQuery.addQueryItem(QStringLiteral("state"), stateParameter);
        callback.setQuery(callbackQuery);
        s.state()->handleAuthLink(callback); // the link that launched the application
        QVERIFY(held->waitForRequest());
        // The password form is locked while the exchange runs, and is checked to be usable again
        // once it has finished.
        QTRY_VERIFY(!s.item(QStringLiteral("submitButton"))->isEnabled());
        QVERIFY(s.links->deliver(callback)); // and the same link from the stream
        held->respond(Response::json(sessionAnswer({.id = QStringLiteral("12")})));
        QTRY_VERIFY(s.session());
        QCOMPARE(s.session()->user().id, QStringLiteral("12"));
        QTRY_VERIFY(s.item(QStringLiteral("submitButton"))->isEnabled());
        // The link arrives once more after the sign-in has succeeded. Together with the two
        // earlier arrivals, the backend must still have seen exactly one token request.
        s.state()->handleAuthLink(callback);
        pumpEvents();
        QCOMPARE(s.g.backend.requestsTo(api(QStringLiteral("/auth/token"))).size(), 1);
        const auto body = bodyOf(s.g.backend.requestsTo(api(QStringLiteral("/auth/token")))[0]);
        QCOMPARE(member(body, "code"), QStringLiteral("ma-dang-nhap"));
        QCOMPARE(member(body, "redirect_uri"), QStringLiteral("zovirileads://auth"));
        QVERIFY2(s.h.errors().isEmpty(), qPrintable(s.h.errors()));
    }

    // The sign-in link that started the program is the first sign-in screen's alone: a screen
    // shown after a later sign-out does not complete it again.
    void theLaunchLinkIsTheFirstScreensOnly()
    {
        Screen s;
        // The link is set before load() so that the screen finds it when it starts. No browser
        // sign-in was begun here, so its state matches nothing and the error shown proves that the
        // first screen did take the link.
        QVERIFY(s.links->setInitialLink(QUrl(QStringLiteral("zovirileads://auth?code=cu&state=khac"))));
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        QTRY_COMPARE(s.text(QStringLiteral("errorText")), QStringLiteral("Phiên đăng nhập đã hết hạn hoặc không hợp lệ."));

        // The second window uses the same container handle, and so the same app links object, as
        // the first. A fresh Screen would bring its own links and could not show that the launch
        // link was used up.
        QmlHarness later{QSize(1280, 720)};
        QVERIFY2(later.load(loginScreenUrl, {{QStringLiteral("container"), QVariant::fromValue(s.handle.get())}}),
                 qPrintable(later.errors()));
        // Leaves time for a repeated completion to put up its error before the error's absence is
        // checked.
        pumpEvents(20);
        auto *state = later.root()->property("loginState").value<auth::LoginScreenState *>();
        QVERIFY(state);
        QCOMPARE(state->errorText(), QString());
        QQuickItem *box = later.find<QQuickItem>(QStringLiteral("errorBox"));
        QVERIFY(!box || !box->isVisible());
    }

    // A refused completion shows the server's message; the same link may be tried again later.
    void refusedBrowserCompletion()
    {
        Screen s;
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        s.click(QStringLiteral("browserSignInButton"));
        QTRY_COMPARE(s.opened.size(), 1);
        const QString stateParameter = QUrlQuery(s.opened[0]).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        s.g.backend.queue("POST", api(QStringLiteral("/auth/token")),
                          failure(400, "invalid_grant", "Mã đăng nhập không hợp lệ hoặc đã hết hạn."));
        QUrl callback(QStringLiteral("zovirileads://auth"));
        // The query is assembled by hand here, so the decoded state must be percent-encoded again;
        // an "&" inside it, for example, would otherwise end the parameter early.
        callback.setQuery(QStringLiteral("code=cu&state=") + QString::fromLatin1(QUrl::toPercentEncoding(stateParameter)));
        s.state()->handleAuthLink(callback);
        QTRY_COMPARE(s.text(QStringLiteral("errorText")), QStringLiteral("Mã đăng nhập không hợp lệ hoặc đã hết hạn."));
        // The first attempt has to be over before the link is handed in again, because a copy that
        // arrives during a running exchange is ignored.
        QTRY_VERIFY(s.item(QStringLiteral("submitButton"))->isEnabled());

        // A refusal uses up neither the link nor the pending state: the same code and state are
        // sent again, and this time the exchange succeeds and the old error disappears.
        s.g.backend.queue("POST", api(QStringLiteral("/auth/token")), Response::json(sessionAnswer({.id = QStringLiteral("12")})));
        s.state()->handleAuthLink(callback);
        QTRY_VERIFY(s.session());
        QTRY_VERIFY(!s.shows(QStringLiteral("errorBox")));
    }

    // Each external page opens in the browser; when the browser does not open, its own message.
    void externalPages_data()
    {
        QTest::addColumn<QString>("button");
        // Holds either a complete https address or just a path on the configured server; the test
        // tells them apart by the prefix.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("password recovery") << QStringLiteral("forgotPasswordButton") << QStringLiteral("/auth/forgot-password.php")
                                           << QStringLiteral("Không thể mở trang khôi phục mật khẩu.");
        QTest::newRow("privacy policy") << QStringLiteral("privacyPolicyButton") << auth::LoginScreenState::privacyPolicyAddress
                                        << QStringLiteral("Không thể mở chính sách bảo mật.");
        QTest::newRow("browser sign-in") << QStringLiteral("browserSignInButton") << QStringLiteral("/api/v1/auth/authorize")
                                         << QStringLiteral("Không thể mở trang đăng nhập Zoviri.");
    }
    void externalPages()
    {
        QFETCH(QString, button);
        QFETCH(QString, address);
        QFETCH(QString, message);
        Screen s;
        QVERIFY2(s.load(), qPrintable(s.h.errors()));
        s.click(button);
        QTRY_COMPARE(s.opened.size(), 1);
        const QString opened = s.opened[0].toString();
        // A complete address must match exactly. For a path only the path is compared, because the
        // authorization page also carries query parameters, and the host is then checked against
        // the configured API address.
        QVERIFY2(address.startsWith(u"https://") ? opened == address : s.opened[0].path() == address, qPrintable(opened));
        if (!address.startsWith(u"https://"))
            QCOMPARE(s.opened[0].host(), s.g.config.apiBaseUri().host());
        QTRY_VERIFY(s.item(button)->isEnabled());
        QVERIFY(!s.shows(QStringLiteral("errorBox")));

        s.browserOpens = false;
        s.click(button);
        QTRY_COMPARE(s.text(QStringLiteral("errorText")), message);
        // The button must be usable again after a failure as well, so that the user can retry.
        QTRY_VERIFY(s.item(button)->isEnabled());
    }
};

QTEST_MAIN(LoginScreenTest)
#include "login_screen_test.moc"
