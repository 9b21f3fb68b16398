// The root view's home page by authentication state and its update checks: the real provider
// graph over the fake backend and in-memory secure storage, the real QML offscreen.

#include "app/root_view_state.h"
#include "core/providers/graph_fixture.h"
#include "runtime/app_lifecycle.h"
#include "core/theme/system_brightness.h"
#include "runtime/container_handle.h"
#include "support/accessible_name.h"
#include "support/qml_harness.h"

#include <QDir>

#include <QQuickItem>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using Screen = app::RootViewState::Screen;
using vudar::testing::Response;

namespace {

const QUrl appUrl(QStringLiteral("qrc:/qt/qml/Vudar/App/ZoviriVudarApp.qml"));

struct RootView {
    // Limits long enough that a stalled storage keeps the restore waiting until the test releases it.
    GraphFixture g{{rt::overrideWithValue(authControllerLimitsProvider,
                                          AuthControllerLimits{std::chrono::seconds(30), std::chrono::seconds(30)})}};
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(*g.container);
    QmlHarness h{QSize(1280, 720)};
    // The screen at load, then every change.
    QList<Screen> screens;

    RootView() { g.backend.on("POST", api(QStringLiteral("/auth/logout")), Response::json(boost::json::object{{"ok", true}})); }
    ~RootView()
    {
        // The view lets go of its container first, as the start-up host tears down.
        handle.reset();
        pumpEvents();
    }

    bool load()
    {
        if (!h.load(appUrl, {{QStringLiteral("container"), QVariant::fromValue(handle.get())},
                             {QStringLiteral("themeAnimationDuration"), 0}}))
            return false;
        screens = {state()->screen()};
        QObject::connect(state(), &app::RootViewState::screenChanged, state(), [this] { screens << state()->screen(); });
        return true;
    }
    app::RootViewState *state() const { return h.root()->property("rootState").value<app::RootViewState *>(); }
    bool shows(const QString &objectName) const
    {
        auto *item = h.find<QQuickItem>(objectName);
        return item && item->isVisible();
    }
    void click(const QString &objectName)
    {
        auto *item = h.find<QQuickItem>(objectName);
        QVERIFY2(item, qPrintable(objectName));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Signed in with a stored session, the shell shown and both start-up checks made.
    void startSignedIn()
    {
        g.storeSession({.id = QStringLiteral("7"), .name = QStringLiteral("Trần Thu Hà")});
        QVERIFY2(load(), qPrintable(h.errors()));
        QTRY_VERIFY(shows(QStringLiteral("appShell")));
        QTRY_COMPARE(state()->updateChecks(), 2);
    }
};

// Visible controls that take input and have no name for a screen reader.
QStringList unnamedControls(QQuickItem *root)
{
    QStringList unnamed;
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item->isVisible())
            continue;
        const bool control = item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField");
        if (control && accessibleName(item).isEmpty())
            unnamed << (item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName());
        queue.append(item->childItems());
    }
    return unnamed;
}

void resume()
{
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
}

} // namespace

class RootViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    // The splash while the stored session is read, then the shell; one update check after the
    // first frame and one once the shell is up.
    void storedSessionShowsTheSplashThenTheShell()
    {
        RootView v;
        v.g.storeSession({.id = QStringLiteral("7"), .name = QStringLiteral("Trần Thu Hà")});
        v.g.storage->setStalled(true);
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QCOMPARE(v.state()->screen(), Screen::Splash);
        QTRY_VERIFY(v.shows(QStringLiteral("splashScreen")));
        QTRY_COMPARE(v.state()->updateChecks(), 1);

        v.g.storage->setStalled(false);
        v.g.storage->releaseAll();
        QTRY_VERIFY(v.shows(QStringLiteral("appShell")));
        QCOMPARE(v.h.findObject(QStringLiteral("appShell"))->property("container").value<rt::ContainerHandle *>(), v.handle.get());
        QTRY_COMPARE(v.state()->updateChecks(), 2);
        pumpEvents();
        QCOMPARE(v.state()->updateChecks(), 2);
        QCOMPARE(v.screens, (QList<Screen>{Screen::Splash, Screen::Shell}));
        QVERIFY(!v.h.findObject(QStringLiteral("splashScreen")));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // No stored session, or a restore that fails for another reason than storage: sign-in.
    void withoutAReadableSessionTheSignInScreen_data()
    {
        QTest::addColumn<bool>("badSession");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("a stored session without a stable user") << true;
    }
    void withoutAReadableSessionTheSignInScreen()
    {
        QFETCH(bool, badSession);
        RootView v;
        if (badSession) {
            v.g.storeSession({.id = QStringLiteral("7")});
            const QString key = v.g.store.profileKey(SecureTokenStore::sessionKey);
            v.g.storage->setValue(key, v.g.storage->value(key)->replace(QStringLiteral("\"7\""), QStringLiteral("\"07\"")));
        }
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QTRY_VERIFY(v.shows(QStringLiteral("loginScreen")));
        // A restore that answers at once needs no splash.
        QCOMPARE(v.screens.last(), Screen::SignIn);
        QVERIFY(!v.screens.contains(Screen::Recovery) && !v.screens.contains(Screen::Shell));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // Locked storage: the recovery screen, never the sign-in screen. Once the storage opens,
    // "Thử lại" (or a return to the application) goes straight to the shell: the recovery screen
    // stays while the session is restored again, and the splash does not come back.
    void unreadableStorageRecoversStraightToTheShell_data()
    {
        QTest::addColumn<bool>("byResume");
        QTest::newRow("Thử lại") << false;
        QTest::newRow("return to the application") << true;
    }
    void unreadableStorageRecoversStraightToTheShell()
    {
        QFETCH(bool, byResume);
        RootView v;
        v.g.storeSession({.id = QStringLiteral("7"), .name = QStringLiteral("Trần Thu Hà")});
        v.g.storage->setLocked(true);
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QTRY_VERIFY(v.shows(QStringLiteral("sessionRecoveryScreen")));
        QCOMPARE(v.h.find<QQuickItem>(QStringLiteral("recoveryMessage"))->property("text").toString(),
                 QStringLiteral("Chưa thể mở phiên bảo mật. Dữ liệu đăng nhập vẫn được giữ. Hãy mở khóa thiết bị và thử lại."));
        QCOMPARE(v.h.find<QQuickItem>(QStringLiteral("recoveryRetryButton"))->property("text").toString(), QStringLiteral("Thử lại"));

        // Still locked: trying again lands on the same screen.
        v.click(QStringLiteral("recoveryRetryButton"));
        QTRY_COMPARE(v.g.storage->journal().count(QStringLiteral("read ") + v.g.store.profileKey(SecureTokenStore::sessionKey)), 2);
        QTRY_VERIFY(!v.g.container->read(authControllerProvider).isLoading());
        QCOMPARE(v.state()->screen(), Screen::Recovery);

        v.g.storage->setLocked(false);
        v.screens.clear();
        if (byResume)
            resume();
        else
            v.click(QStringLiteral("recoveryRetryButton"));
        QTRY_VERIFY(v.shows(QStringLiteral("appShell")));
        QCOMPARE(v.screens, QList<Screen>{Screen::Shell});
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // Signing out shows the sign-in screen at once; a later sign-in shows the shell again and
    // asks for an update check once more.
    void signOutThenSignInAgain()
    {
        RootView v;
        v.startSignedIn();
        waitForTask(v.g.auth()->logout());
        QTRY_VERIFY(v.shows(QStringLiteral("loginScreen")));
        QCOMPARE(v.state()->updateChecks(), 2);

        v.g.backend.queue("POST", api(QStringLiteral("/auth/login")),
                          Response::json(sessionAnswer({.id = QStringLiteral("8"), .name = QStringLiteral("Lê Minh")}, QStringLiteral("t2"))));
        QCOMPARE(waitForTask(v.g.auth()->signInWithPassword(QStringLiteral("minh"), QString(), QStringLiteral("pw"))), false);
        QTRY_VERIFY(v.shows(QStringLiteral("appShell")));
        QCOMPARE(sessionOf(v.g.container->read(authControllerProvider))->user().name, QStringLiteral("Lê Minh"));
        QTRY_COMPARE(v.state()->updateChecks(), 3);
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // A return to the application while signed in checks for an update and restores nothing.
    // Each screen in both themes: every control named, and a picture of it when VUDAR_SCREENS_DIR
    // says where.
    void screensInBothThemes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            for (const char *screen : {"splash", "sign-in", "sign-in-code", "sign-in-error", "recovery"})
                QTest::addRow("%s-%s", screen, dark ? "dark" : "light") << QString::fromLatin1(screen) << dark;
        }
    }
    void screensInBothThemes()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        SystemBrightness::instance()->setOverride(dark ? Brightness::Dark : Brightness::Light);
        RootView v;
        if (screen == u"splash")
            v.g.storage->setStalled(true);
        if (screen == u"recovery") {
            v.g.storeSession({.id = QStringLiteral("7")});
            v.g.storage->setLocked(true);
        }
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        if (screen.startsWith(u"sign-in")) {
            QTRY_VERIFY(v.shows(QStringLiteral("loginScreen")));
            auto *login = v.h.find<QQuickItem>(QStringLiteral("loginScreen"))->property("loginState").value<QObject *>();
            login->setProperty("account", QStringLiteral("quantri"));
            login->setProperty("password", QStringLiteral("Demo@2024"));
            if (screen == u"sign-in-code")
                v.g.backend.queue("POST", api(QStringLiteral("/auth/login")), Response::json(boost::json::object{{"mfa_required", true}}));
            else if (screen == u"sign-in-error")
                v.g.backend.queue("POST", api(QStringLiteral("/auth/login")),
                                  Response::json(boost::json::object{{"ok", false}, {"code", "PASSWORD_CHANGE_REQUIRED"},
                                                                     {"message", "Bạn cần đổi mật khẩu trước khi đăng nhập."}}, 403));
            if (screen != u"sign-in") {
                QMetaObject::invokeMethod(login, "submit");
                QTRY_VERIFY(!login->property("submitting").toBool());
            }
        } else {
            QTRY_VERIFY(v.shows(screen == u"splash" ? QStringLiteral("splashScreen") : QStringLiteral("sessionRecoveryScreen")));
        }
        QVERIFY(v.h.waitForFrame());
        const QStringList unnamed = unnamedControls(v.h.rootItem());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
        const QString dir = qEnvironmentVariable("VUDAR_SCREENS_DIR");
        if (!dir.isEmpty())
            QVERIFY(v.h.grabToPng(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(screen, dark ? u"dark" : u"light"))));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
        if (screen == u"splash") {
            v.g.storage->setStalled(false);
            v.g.storage->releaseAll();
        }
        v.g.storage->setLocked(false);
        SystemBrightness::instance()->setOverride(std::nullopt);
    }

    void resumeWhileSignedInOnlyChecks()
    {
        RootView v;
        v.startSignedIn();
        const qsizetype storageOperations = v.g.storage->journal().size();
        resume();
        QTRY_COMPARE(v.state()->updateChecks(), 3);
        pumpEvents();
        // The shell's own resume work reads the session; nothing restores, stores or clears it.
        for (const QString &entry : v.g.storage->journal().mid(storageOperations))
            QVERIFY2(entry.startsWith(u"read "), qPrintable(entry));
        QCOMPARE(v.state()->screen(), Screen::Shell);
        QCOMPARE(v.screens.last(), Screen::Shell);
        QCOMPARE(v.screens.count(Screen::Shell), 1);
    }
};

QTEST_MAIN(RootViewTest)
#include "root_view_test.moc"
