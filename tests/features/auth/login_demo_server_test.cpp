// The sign-in screen against the fake server with its sample accounts, as someone trying the
// application signs in: each role with its password (the administrator with a second factor),
// a wrong password, and the browser sign-in through the server's own page.

#include "features/auth/login_screen_fixture.h"
#include "support/fake_server/demo_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::demo::DemoServer;

namespace {

const QString samplePassword = QStringLiteral("Demo@2024");

// The screen with the company profile pointed at the fake server.
struct DemoScreen {
    std::unique_ptr<DemoServer> server = DemoServer::sample(5);
    Screen s{BackendProfile::company, {rt::overrideWithValue(appConfigProvider, server->testConfig())}};

    QString nameOf(const QString &login) { return server->data().userByLogin(login)->name; }
};

// The server's sign-in page, fetched as the browser would.
QString fetchPage(const QUrl &address)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(address)));
    if (!pumpUntil([&] { return reply->isFinished(); }))
        return {};
    return QString::fromUtf8(reply->readAll());
}

} // namespace

class LoginDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void sampleAccountsSignIn_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("code");
        QTest::newRow("staff") << QStringLiteral("nhanvien") << QString();
        QTest::newRow("branch director") << QStringLiteral("giamdoc") << QString();
        QTest::newRow("administrator, second factor") << QStringLiteral("quantri") << QStringLiteral("246810");
    }
    void sampleAccountsSignIn()
    {
        QFETCH(QString, login);
        QFETCH(QString, code);
        DemoScreen d;
        QVERIFY2(d.s.load(), qPrintable(d.s.h.errors()));
        d.s.type(QStringLiteral("accountField"), login);
        d.s.type(QStringLiteral("passwordField"), samplePassword);
        d.s.pressEnter();
        if (!code.isEmpty()) {
            QTRY_VERIFY(d.s.shows(QStringLiteral("codeField")));
            QTRY_VERIFY(d.s.item(QStringLiteral("codeField"))->hasActiveFocus());
            QVERIFY(!d.s.session());
            d.s.typeText(QStringLiteral("000000"));
            d.s.pressEnter();
            QTRY_COMPARE(d.s.text(QStringLiteral("errorText")), QStringLiteral("Mã xác thực không đúng."));
            QTRY_VERIFY(d.s.item(QStringLiteral("codeField"))->isEnabled());
            d.s.state()->setMfaCode(QString());
            QCOMPARE(d.s.text(QStringLiteral("codeField")), QString());
            d.s.type(QStringLiteral("codeField"), code);
            d.s.pressEnter();
        }
        QTRY_VERIFY(d.s.session());
        QCOMPARE(d.s.session()->user().name, d.nameOf(login));
        QVERIFY2(d.s.h.errors().isEmpty(), qPrintable(d.s.h.errors()));
    }

    void wrongPasswordShowsTheServersMessage()
    {
        DemoScreen d;
        QVERIFY2(d.s.load(), qPrintable(d.s.h.errors()));
        d.s.type(QStringLiteral("accountField"), QStringLiteral("nhanvien"));
        d.s.type(QStringLiteral("passwordField"), QStringLiteral("demo@2024"));
        d.s.click(QStringLiteral("submitButton"));
        QTRY_COMPARE(d.s.text(QStringLiteral("errorText")), QStringLiteral("Tài khoản hoặc mật khẩu không đúng."));
        QVERIFY(!d.s.session());
        QCOMPARE(d.s.text(QStringLiteral("passwordField")), QStringLiteral("demo@2024"));
    }

    // The browser opens the server's page; following its link for the director comes back as
    // the app link and signs that user in.
    void browserSignInThroughTheServersPage()
    {
        DemoScreen d;
        QVERIFY2(d.s.load(), qPrintable(d.s.h.errors()));
        d.s.click(QStringLiteral("browserSignInButton"));
        QTRY_COMPARE(d.s.opened.size(), 1);
        const QString page = fetchPage(d.s.opened[0]);
        const QRegularExpression link(QStringLiteral("href=\"(zovirileads://auth\\?[^\"]+)\">[^<]*\\(giamdoc\\)"));
        const QRegularExpressionMatch match = link.match(page);
        QVERIFY2(match.hasMatch(), qPrintable(page.left(400)));
        const QUrl callback(match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")), QUrl::StrictMode);
        QVERIFY(callback.isValid());
        d.s.state()->handleAuthLink(callback);
        QTRY_VERIFY(d.s.session());
        QCOMPARE(d.s.session()->user().name, d.nameOf(QStringLiteral("giamdoc")));
    }
};

QTEST_MAIN(LoginDemoServerTest)
#include "login_demo_server_test.moc"
