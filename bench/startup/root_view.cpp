// The application's start-up as the program makes it (its native plugins, the start-up host and
// the root view of the application library), with the secure storage in memory: with
// "--stored-session" it holds a signed-in session, otherwise nothing. Prints "first-frame",
// the home page shown and the peak memory once the first frame of the root view is drawn, then
// ends. Every address of the backend is a closed port on 127.0.0.1, so nothing leaves the machine.

#include "app/app_main.h"
#include "app/application_container.h"
#include "app/root_view_state.h"
#include "core/models/auth_session.h"
#include "core/providers/startup_providers.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/secure_token_store.h"
#include "plugins/plugin_registry.h"
#include "support/wait_for_task.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>

#include <boost/json/object.hpp>

#include <atomic>
#include <utility>
#include <cstdio>
#include <cstring>

// Every QML module of the application, linked in statically.
#include "vudar_qml_plugin_imports.h"

using namespace vudar;

namespace {

QByteArray peakMemoryLine()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line;
    return {};
}

// The home page's name and the object name of its view.
std::pair<const char *, const char *> homePageOf(app::RootViewState::Screen screen)
{
    switch (screen) {
    case app::RootViewState::Screen::Splash:
        return {"splash", "splashScreen"};
    case app::RootViewState::Screen::SignIn:
        return {"sign-in", "loginScreen"};
    case app::RootViewState::Screen::Shell:
        return {"shell", "appShell"};
    case app::RootViewState::Screen::Recovery:
        return {"recovery", "sessionRecoveryScreen"};
    }
    return {"?", ""};
}

void storeSession(const std::shared_ptr<SecureStorage> &storage)
{
    const boost::json::object session{
        {"access_token", "access-7"}, {"refresh_token", "refresh-7"}, {"expires_in", 3600},
        {"device_id", "device-1"},   {"backend_profile", BackendProfile::company.key().toStdString()},
        {"user", boost::json::object{{"id", "7"}, {"workspace_id", "1"}, {"role", "employee"}, {"name", "Trần Thu Hà"}}}};
    const SecureTokenStore store(storage, BackendProfile::company);
    testing::waitForTask(store.selectProfile(BackendProfile::company));
    testing::waitForTask(store.saveSession(AuthSession::fromJson(session)));
}

} // namespace

int main(int argc, char **argv)
{
    const bool storedSession = argc > 1 && std::strcmp(argv[1], "--stored-session") == 0;
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication application(argc, argv);

    // The program's plugins, but for the keychain: the storage is this one in memory.
    for (const char *name : {"app_links", "local_notifications", "attachments", "voice_recording"}) {
        char error[256] = {};
        if (plugins::registerNativePlugin(name, error, sizeof error) != 0)
            std::fprintf(stderr, "plugin %s: %s\n", name, error);
    }
    auto storage = std::make_shared<InMemorySecureStorage>();
    SecureStorage::setPlatform(storage);
    if (storedSession)
        storeSession(storage);
    app::setAdditionalOverrides([] {
        return std::vector<rt::ProviderOverride>{rt::overrideWithValue(
            appConfigProvider, AppConfig::forTesting(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")),
                                                     QUrl(QStringLiteral("ws://127.0.0.1:9/api/v1/realtime")),
                                                     BackendProfile::company))};
    });

    QQuickView view;
    view.setTitle(QStringLiteral("DEZUR UVODE"));
    view.setGeometry(10, 10, 1280, 720);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    if (!app::runMain(view))
        return 1;
    // Read while the scene is synchronised (the GUI thread waits then), so that the frame swapped
    // next is one that shows the root view.
    std::atomic<const char *> shown{nullptr};
    QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, [&view, &shown] {
        if (shown)
            return;
        QObject *root = view.rootObject() ? view.rootObject()->findChild<QObject *>(QStringLiteral("zoviriVudarApp")) : nullptr;
        const auto *state = root ? root->property("rootState").value<app::RootViewState *>() : nullptr;
        if (!state)
            return;
        // Only once the home page itself is there.
        const auto [name, objectName] = homePageOf(state->screen());
        if (root->findChild<QObject *>(QString::fromLatin1(objectName)))
            shown = name;
    }, Qt::DirectConnection);
    std::atomic<bool> reported{false};
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&shown, &reported] {
        const char *screen = shown;
        if (!screen || reported.exchange(true))
            return; // the start-up host's own frame, before the root view exists
        std::printf("first-frame %s\n%s\n", screen, peakMemoryLine().constData());
        std::fflush(stdout);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    view.show();
    return application.exec();
}
