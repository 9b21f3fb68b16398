// The program: opens the window, loads the application library from data/ next to itself,
// registers the native plugins and runs the event loop until the window is closed.

#include "app/entry.h"
#include "runner/platform_window.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QQuickStyle>
#include <QQuickView>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The order in which the native plugins are registered; fixed. The application's own channels
// come after the eight platform plugins.
constexpr std::array kNativePlugins = {
    "app_links", "camera", "connectivity", "file_selector",
    "firebase_core", "secure_storage", "geolocation", "url_launcher",
    "attachments", "voice_recording",
};

void failView() { std::fputs("Failed to create view controller.\n", stderr); }

// Qt aborts when it cannot open any window at all (no display, no usable platform plugin).
// That is a failed start like any other: Qt's own reason, then exit code 1.
QtMessageHandler qtHandler = nullptr;
void failStartOnFatal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    qtHandler(type, context, message);
    if (type == QtFatalMsg) {
        std::fflush(stderr);
        std::_Exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt removes the arguments it understands from argv; the application gets all of them.
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]).toUtf8());

    QQuickStyle::setStyle(QStringLiteral("Material"));
    qtHandler = qInstallMessageHandler(failStartOnFatal);
    QGuiApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    vudar::runner::prepareProcess();

    // Never the working directory: the library is looked up beside the program only.
    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so")));
    if (!library.load()) {
        std::fprintf(stderr, "vudar: %s\n", qPrintable(library.errorString()));
        failView();
        return 1;
    }
    auto registerPlugin = reinterpret_cast<VudarRegisterPluginFn>(library.resolve("vudarRegisterPlugin"));
    auto appMain = reinterpret_cast<VudarMainFn>(library.resolve("vudarMain"));
    if (!registerPlugin || !appMain) {
        failView();
        return 1;
    }

    QQuickView view;
    view.setTitle(QStringLiteral("DEZUR UVODE"));
    // Logical pixels: Qt applies the monitor's scale factor.
    view.setGeometry(10, 10, 1280, 720);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    vudar::runner::applySystemTheme(view);

    for (const char *name : kNativePlugins) {
        char error[512] = {};
        if (registerPlugin(name, error, sizeof error) != 0)
            std::fprintf(stderr, "vudar: plugin %s was not registered: %s\n", name, error);
    }

    std::vector<const char *> argp;
    for (const auto &a : arguments)
        argp.push_back(a.constData());
    if (appMain(&view, int(argp.size()), argp.data()) != 0) {
        failView();
        return 1;
    }

    // Without its scene graph the view cannot draw at all: a failed start, not Qt's abort.
    bool viewFailed = false;
    QObject::connect(&view, &QQuickWindow::sceneGraphError, &view,
                     [&viewFailed](QQuickWindow::SceneGraphError, const QString &message) {
                         std::fprintf(stderr, "vudar: %s\n", qPrintable(message));
                         failView();
                         viewFailed = true;
                         QCoreApplication::exit(1);
                     });

    vudar::runner::showOnFirstFrame(view);
    // The error may already have come while the window was shown, before any loop ran.
    if (!viewFailed)
        application.exec();
    return viewFailed ? 1 : 0;
}
