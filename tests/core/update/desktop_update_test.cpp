// The update button's check against the fake backend, shown in a real application frame: the
// manifest's strict checks, the redirect that is not followed, the offer dialog and the browser.

#include "core/config/backend_profile.h"
#include "core/theme/system_brightness.h"
#include "core/update/desktop_update.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "support/fake_backend.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QtTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using vudar::testing::FakeBackend;
using vudar::testing::Response;

namespace {

const QString kManifestPath = QStringLiteral("/downloads/desktop/voriz-group/windows-latest.json");
// Sixteen hexadecimal digits four times over, which makes the 64 that a SHA-256 digest has. They
// are in lower case, so toUpper() gives a different text for the row with capitals.
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// The defaults match what manifest() publishes. The host is inserted as it stands, so a caller can
// append a port to it, as the rows for 8443 and 443 do.
QString installerUrl(const QString &version = QStringLiteral("1.2.3"), const QString &build = QStringLiteral("64"),
                     const QString &host = BackendProfile::company.host())
{
    return QStringLiteral("https://%1/downloads/desktop/voriz-group/VORIZ-GROUP-%2-%3-windows-x64.exe").arg(host, version, build);
}

// A manifest as the firm publishes it, with `member` replaced by the JSON text `value` (or
// removed when the value is empty).
QByteArray manifest(const char *member = nullptr, const QString &value = {}, int build = 64)
{
    // The same build number goes into the "build" member and into the installer's file name. The
    // rows for builds 63 and 12 therefore differ from the valid manifest in age only, not by a
    // mismatched address.
    const QString buildText = QString::number(build);
    boost::json::object map{{"build", build}, {"version", "1.2.3"}, {"sha256", kDigest.toStdString()},
                            {"url", installerUrl(QStringLiteral("1.2.3"), buildText).toStdString()}, {"notes", "Sửa lỗi"}};
    // The value is parsed as JSON, so its quotes matter: "\"64\"" puts a text in the member and
    // "64" a number. With no member named, the manifest stays valid.
    if (member) {
        if (value.isEmpty())
            map.erase(member);
        else
            map[member] = boost::json::parse(value.toStdString());
    }
    return QByteArray::fromStdString(boost::json::serialize(map));
}

// Adds the quotes and escapes that manifest() needs for a text value. A line break in the text
// becomes an escape, so the JSON stays well formed and only the value itself is at fault.
QString jsonText(const QString &text)
{
    return QString::fromStdString(boost::json::serialize(boost::json::value(text.toStdString())));
}

// The page's objectName is what load() looks up. The theme animation lasts no time, so a theme's
// colours need no waiting for.
const QByteArray kFrame = R"(
import QtQuick
import QtQuick.Controls
import Vudar.Widgets

AppFrame {
    themeAnimationDuration: 0
    homePage: Component { Page { objectName: "shellPage" } }
}
)";

// Both parameters live in the coroutine's own frame: the task stays alive while it is awaited, and
// the flag stays valid even if the test has let go of its copy. The flag is set only after the
// awaited task has returned.
QCoro::Task<> track(QCoro::Task<void> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

// A test calls load() first, since the shell and the snack bars are null until then, and then
// check(). The tasks are the last member and so are destroyed first, before the frame and the
// backend they work with.
struct Fixture {
    FakeBackend backend;
    testing::QmlHarness h{QSize(1280, 720)};
    rt::SnackBars *bars = nullptr;
    // The shell's place in the frame; deleting it is the shell going away.
    QPointer<QObject> shell;
    QList<QUrl> opened;
    // What the replaced browser call reports; false plays a system where the address could not be
    // opened.
    bool browserOpens = true;

    bool load()
    {
        if (!h.loadInline(kFrame) || !h.waitForFrame())
            return false;
        bars = qobject_cast<rt::SnackBars *>(h.root()->property("snackBars").value<QObject *>());
        QQuickItem *page = h.find(QStringLiteral("shellPage"));
        if (!bars || !page)
            return false;
        // A child of the page, so it goes when the page goes, and the QPointer turns null then or
        // when a test deletes it sooner.
        shell = new QObject(page);
        return true;
    }

    DesktopUpdateOptions options()
    {
        DesktopUpdateOptions o;
        o.manifestUri = backend.url(kManifestPath);
        // Stands in for the real browser. The lambda keeps a pointer to this fixture, which must
        // therefore stay in place while a check runs, and it reads browserOpens only when called,
        // so a test can set that after load(). The address is recorded even when the answer is
        // false.
        o.openInBrowser = [this](const QUrl &address) {
            opened << address;
            return browserOpens;
        };
        return o;
    }

    // Starts a check; the flag is set once it has completed.
    std::shared_ptr<bool> check(DesktopUpdateOptions o)
    {
        auto done = std::make_shared<bool>(false);
        // The task is kept in the fixture because the test goes on while the check is pending, up
        // to the point where it presses a button or releases an answer.
        m_tasks.push_back(track(checkDesktopUpdate(shell, AppConfig::fromEnvironment(BackendProfile::company), std::move(o)), done));
        return done;
    }

    // Empty when no snack bar is showing, so comparing with an empty text asserts that the user
    // was told nothing.
    QString snackBar() const { return bars->showing() ? bars->text() : QString(); }
    QString text(const char *name) const
    {
        QObject *o = h.findObject(QString::fromLatin1(name));
        // An object that is not there gives a marker instead of an empty text, so a failed
        // comparison tells the two apart.
        return o ? o->property("text").toString() : QStringLiteral("<missing>");
    }
    // Whether the open dialog has finished fading in.
    bool dialogOpened() const
    {
        // The fade may sit on an item above the title, so the opacities are multiplied all the way
        // up: an opaque title in a popup at 0.5 gives 0.5. Without a title the loop never runs and
        // the product stays 1, which is why the return line looks the title up again.
        qreal opacity = 1;
        for (QQuickItem *item = h.find(QStringLiteral("appDialogTitle")); item; item = item->parentItem())
            opacity *= item->opacity();
        return h.find(QStringLiteral("appDialogTitle")) && opacity == 1.0;
    }
    // Presses a button of the open dialog once it has finished opening.
    bool press(const char *name)
    {
        auto *button = h.find(QString::fromLatin1(name));
        // The click goes to a position in the window, so it waits until the dialog is fully there.
        // False means that the button is missing or that the dialog never finished opening.
        if (!button || !QTest::qWaitFor([&] { return dialogOpened(); }))
            return false;
        QTest::mouseClick(h.window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        return true;
    }

private:
    std::vector<QCoro::Task<>> m_tasks;
};

enum class Outcome { Failed, Latest, Offer };

} // namespace

// Needed for QTest::addColumn and QFETCH to carry these types. The macro has to stand at global
// scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(vudar::Brightness)
Q_DECLARE_METATYPE(vudar::testing::Response)

class DesktopUpdateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void manifestDecidesWhatIsShown_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<Outcome>("outcome");
        // The rows turn on 63 being the running build: 64 is newer and offered, while 63 and 12
        // are answered with "latest".
        QTest::newRow("newer build") << Response::rawJson(manifest()) << Outcome::Offer;
        QTest::newRow("this build") << Response::rawJson(manifest(nullptr, {}, 63)) << Outcome::Latest;
        QTest::newRow("older build") << Response::rawJson(manifest(nullptr, {}, 12)) << Outcome::Latest;
        QTest::newRow("build as text") << Response::rawJson(manifest("build", "\"64\"")) << Outcome::Failed;
        // Equal to 64 in value but written as a real, and only an integer is accepted.
        QTest::newRow("build as a real") << Response::rawJson(manifest("build", "64.0")) << Outcome::Failed;
        // This is 2^63, one more than a signed 64-bit integer holds. It must be refused, not
        // wrapped round to a negative build that would pass for an older one.
        QTest::newRow("build beyond 64 bits") << Response::rawJson(manifest("build", "9223372036854775808")) << Outcome::Failed;
        QTest::newRow("no build") << Response::rawJson(manifest("build")) << Outcome::Failed;
        QTest::newRow("version of two parts") << Response::rawJson(manifest("version", "\"1.2\"")) << Outcome::Failed;
        // In a regular expression, $ also matches just before a final line break, so a check
        // anchored that way would let this version through.
        QTest::newRow("version with a line break") << Response::rawJson(manifest("version", jsonText("1.2.3\n"))) << Outcome::Failed;
        QTest::newRow("version with a prefix") << Response::rawJson(manifest("version", "\"v1.2.3\"")) << Outcome::Failed;
        QTest::newRow("digest of 63 digits") << Response::rawJson(manifest("sha256", jsonText(kDigest.left(63)))) << Outcome::Failed;
        QTest::newRow("digest of 65 digits") << Response::rawJson(manifest("sha256", jsonText(kDigest + u'0'))) << Outcome::Failed;
        // Still 64 characters long, so only the wrong letter can cause the refusal and not the
        // length.
        QTest::newRow("digest not hexadecimal") << Response::rawJson(manifest("sha256", jsonText(kDigest.left(63) + u'g'))) << Outcome::Failed;
        QTest::newRow("digest in capitals") << Response::rawJson(manifest("sha256", jsonText(kDigest.toUpper()))) << Outcome::Offer;
        QTest::newRow("installer on another host")
            << Response::rawJson(manifest("url", jsonText(installerUrl("1.2.3", "64", QStringLiteral("downloads.example.net")))))
            << Outcome::Failed;
        QTest::newRow("installer with a query") << Response::rawJson(manifest("url", jsonText(installerUrl() + "?x=1"))) << Outcome::Failed;
        // QUrl tells an empty query from none at all: query() is empty in both cases, and only
        // hasQuery() shows the bare question mark.
        QTest::newRow("installer with an empty query") << Response::rawJson(manifest("url", jsonText(installerUrl() + "?"))) << Outcome::Failed;
        QTest::newRow("installer with a fragment") << Response::rawJson(manifest("url", jsonText(installerUrl() + "#x"))) << Outcome::Failed;
        QTest::newRow("installer over http")
            << Response::rawJson(manifest("url", jsonText(installerUrl().replace("https:", "http:")))) << Outcome::Failed;
        QTest::newRow("installer with user information")
            << Response::rawJson(manifest("url", jsonText(installerUrl().replace("https://", "https://u@")))) << Outcome::Failed;
        QTest::newRow("installer on port 8443")
            << Response::rawJson(manifest("url", jsonText(installerUrl("1.2.3", "64", BackendProfile::company.host() + ":8443"))))
            << Outcome::Failed;
        // 443 is the default port of https, so this address means the same as one without a port
        // and is accepted.
        QTest::newRow("installer on port 443 written out")
            << Response::rawJson(manifest("url", jsonText(installerUrl("1.2.3", "64", BackendProfile::company.host() + ":443"))))
            << Outcome::Offer;
        // The address is well formed, but its file name says 63 while the manifest says 64; the
        // two have to agree.
        QTest::newRow("installer of another build") << Response::rawJson(manifest("url", jsonText(installerUrl("1.2.3", "63")))) << Outcome::Failed;
        QTest::newRow("installer address as a number") << Response::rawJson(manifest("url", "64")) << Outcome::Failed;
        QTest::newRow("no installer address") << Response::rawJson(manifest("url")) << Outcome::Failed;
        QTest::newRow("a list") << Response::rawJson("[" + manifest() + "]") << Outcome::Failed;
        QTest::newRow("not JSON") << Response::text("build=64") << Outcome::Failed;
        // The body here and in the next row is a valid manifest that would be offered with status
        // 200, so the status alone has to cause the failure.
        QTest::newRow("server error") << Response::rawJson(manifest(), 500) << Outcome::Failed;
        QTest::newRow("not found") << Response::rawJson(manifest(), 404) << Outcome::Failed;
        QTest::newRow("connection dropped") << Response::drop() << Outcome::Failed;
    }
    void manifestDecidesWhatIsShown()
    {
        QFETCH(Response, answer);
        QFETCH(Outcome, outcome);
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        f.backend.on("GET", kManifestPath, answer);
        auto done = f.check(f.options());
        // An offer keeps the check pending until its dialog is answered, so the button is pressed
        // before waiting for the flag. The other outcomes finish by themselves and leave a snack
        // bar.
        if (outcome == Outcome::Offer) {
            // On this system the offer says that the installer is for Windows only.
            QTRY_VERIFY(f.h.find(QStringLiteral("appDialog")));
            QCOMPARE(f.text("appDialogTitle"), QStringLiteral("Có bản cập nhật 1.2.3"));
            QCOMPARE(f.text("appDialogText"), desktop_update::noInstallerText);
            QVERIFY(f.press("appDialogAccept"));
            QTRY_VERIFY(*done);
            // Accepting this dialog only closes it: there is no installer to run here, so no
            // address is opened.
            QVERIFY(f.opened.isEmpty());
            QCOMPARE(f.snackBar(), QString());
        } else {
            QTRY_VERIFY(*done);
            QCOMPARE(f.snackBar(), outcome == Outcome::Latest ? desktop_update::latestText : desktop_update::failedText);
            QVERIFY(!f.h.find(QStringLiteral("appDialog")));
        }
        // A client of its own: nothing of a session goes to the download host. (The network stack
        // sends a request again once when the connection drops before the answer.)
        const auto requests = f.backend.requestsTo(kManifestPath);
        QVERIFY(!requests.isEmpty());
        for (const auto &request : requests) {
            QVERIFY(!request.headers.contains("Authorization"));
            QVERIFY(!request.headers.contains("Cookie"));
        }
        // Warnings collected while the frame and dialog were shown fail the row too, even when the
        // texts were right.
        QVERIFY2(f.h.errors().isEmpty(), qPrintable(f.h.errors()));
    }

    void aRedirectIsNotFollowed()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        const QString moved = QStringLiteral("/downloads/desktop/voriz-group/moved.json");
        f.backend.on("GET", kManifestPath, Response::redirect(f.backend.url(moved).toEncoded()));
        // The target holds a valid, newer manifest, so following the redirect would end in an
        // offer. The failure text and the zero requests below rule that out from both sides.
        f.backend.on("GET", moved, Response::rawJson(manifest()));
        auto done = f.check(f.options());
        QTRY_VERIFY(*done);
        QCOMPARE(f.snackBar(), desktop_update::failedText);
        QCOMPARE(f.backend.requestsTo(moved).size(), 0);
    }

    void anAnswerThatNeverComesIsAFailure()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        f.backend.on("GET", kManifestPath, Response::stall());
        DesktopUpdateOptions o = f.options();
        // Well below the 5 seconds that QTRY_VERIFY waits by default, so the check gives up before
        // the test does.
        o.limits.receive = std::chrono::milliseconds(200);
        auto done = f.check(std::move(o));
        QTRY_VERIFY(*done);
        QCOMPARE(f.snackBar(), desktop_update::failedText);
    }

    // Where the installer runs: the digest to compare, and the download in the browser on "Tải bộ cài".
    void theOfferOpensTheInstallerInTheBrowser_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("browserOpens");
        // Says whether the browser was asked, not whether it opened: in the "no browser" row the
        // address is passed on, the call returns false, and the failure text follows.
        QTest::addColumn<bool>("launched");
        QTest::addColumn<QString>("snackBar");
        QTest::newRow("download") << "desktopUpdateDownload" << true << true << QString();
        QTest::newRow("later") << "desktopUpdateLater" << true << false << QString();
        QTest::newRow("no browser") << "desktopUpdateDownload" << false << true << desktop_update::failedText;
        // The download is the button in focus; Escape dismisses the offer.
        QTest::newRow("Enter") << "keys:Return" << true << true << QString();
        QTest::newRow("Escape") << "keys:Escape" << true << false << QString();
        // Tab goes through the digest's text to "Để sau".
        QTest::newRow("Tab to later, Enter") << "keys:Tab,Tab,Return" << true << false << QString();
    }
    void theOfferOpensTheInstallerInTheBrowser()
    {
        QFETCH(QString, button);
        QFETCH(bool, browserOpens);
        QFETCH(bool, launched);
        QFETCH(QString, snackBar);
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        f.browserOpens = browserOpens;
        f.backend.on("GET", kManifestPath, Response::rawJson(manifest()));
        DesktopUpdateOptions o = f.options();
        // Chooses the kind of offer: with true it is the dialog with digest and download button,
        // otherwise the plain one that manifestDecidesWhatIsShown() sees.
        o.installerRunsHere = true;
        auto done = f.check(std::move(o));
        QTRY_VERIFY(f.h.find(QStringLiteral("desktopUpdateDialog")));
        QCOMPARE(f.text("appDialogTitle"), QStringLiteral("Có bản cập nhật 1.2.3"));
        QCOMPARE(f.text("desktopUpdateDetails"), QStringLiteral("Bộ cài Windows x64\nSHA-256\n") + kDigest);
        QCOMPARE(f.text("desktopUpdateLater"), QStringLiteral("Để sau"));
        QCOMPARE(f.text("desktopUpdateDownload"), QStringLiteral("Tải bộ cài"));
        // A row names either a button or, after "keys:", the keys to press. mid(5) drops that
        // prefix, so "keys:Tab,Tab,Return" becomes three key clicks in turn.
        if (button.startsWith(u"keys:")) {
            // press() does this waiting itself; the keys go straight to the window, so it has to
            // be done here.
            QTRY_VERIFY(f.dialogOpened());
            static const QHash<QString, Qt::Key> keys{{"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}, {"Tab", Qt::Key_Tab}};
            for (const QString &key : button.mid(5).split(u','))
                QTest::keyClick(f.h.window(), keys.value(key));
        } else {
            QVERIFY(f.press(button.toLatin1().constData()));
        }
        QTRY_VERIFY(*done);
        // The address opened must be exactly the one in the manifest, and opened once.
        QCOMPARE(f.opened, launched ? QList<QUrl>{QUrl(installerUrl())} : QList<QUrl>{});
        QCOMPARE(f.snackBar(), snackBar);
        QVERIFY2(f.h.errors().isEmpty(), qPrintable(f.h.errors()));
    }

    // Both offers in both themes, drawn without warnings; pictures of them go to VUDAR_SCREENS_DIR
    // when it is set.
    void bothOffersInBothThemes_data()
    {
        QTest::addColumn<bool>("installerRunsHere");
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("offer-light") << true << Brightness::Light;
        QTest::newRow("offer-dark") << true << Brightness::Dark;
        QTest::newRow("no-installer-light") << false << Brightness::Light;
        QTest::newRow("no-installer-dark") << false << Brightness::Dark;
    }
    void bothOffersInBothThemes()
    {
        QFETCH(bool, installerRunsHere);
        QFETCH(Brightness, brightness);
        // Set before the frame is loaded, so that it is built in the wanted theme from the start.
        SystemBrightness::instance()->setOverride(brightness);
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        f.backend.on("GET", kManifestPath, Response::rawJson(manifest()));
        DesktopUpdateOptions o = f.options();
        o.installerRunsHere = installerRunsHere;
        auto done = f.check(std::move(o));
        // Full opacity matters for the picture as well, which would otherwise show the dialog half
        // faded in.
        QTRY_VERIFY(f.dialogOpened());
        const QString screens = qEnvironmentVariable("VUDAR_SCREENS_DIR");
        // The row's name becomes part of the file name, such as desktop-update-offer-dark.png, so
        // the names must stay distinct and fit for a file name.
        if (!screens.isEmpty())
            QVERIFY(f.h.grabToPng(QDir(screens).filePath(QStringLiteral("desktop-update-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())))));
        // Each kind of offer has its own way out. "Later" closes the first without opening a
        // browser, and the second has just the button that accepts it.
        QVERIFY(f.press(installerRunsHere ? "desktopUpdateLater" : "appDialogAccept"));
        QTRY_VERIFY(*done);
        SystemBrightness::instance()->setOverride(std::nullopt);
        QVERIFY2(f.h.errors().isEmpty(), qPrintable(f.h.errors()));
    }

    void aShellThatWentAwayHearsNothing()
    {
        Fixture f;
        QVERIFY2(f.load(), qPrintable(f.h.errors()));
        auto answer = f.backend.hold("GET", kManifestPath);
        auto done = f.check(f.options());
        // Fixes the order: the request is out before the shell is deleted, and the answer comes
        // only after that. The manifest is one that would be offered, so the missing dialog is due
        // to the missing shell.
        QVERIFY(answer->waitForRequest());
        delete f.shell.data();
        answer->respond(Response::rawJson(manifest()));
        // The check must still run to its end without a shell, not hang on it.
        QTRY_VERIFY(*done);
        QCOMPARE(f.snackBar(), QString());
        QVERIFY(!f.h.find(QStringLiteral("appDialog")));
    }
};

// The frame needs a GUI application for its window and input, unlike the tests that use
// QTEST_GUILESS_MAIN.
QTEST_MAIN(DesktopUpdateTest)
#include "desktop_update_test.moc"
