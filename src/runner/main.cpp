// The program: opens the window, loads the application library from data/ next to itself,
// registers the native plugins and runs the event loop until the window is closed.

#include "app/entry.h"
#include "runner/app_library.h"
#include "runner/platform_window.h"
#include "runner/program_rules.h"
#include "runner/single_instance.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

void failView() { std::fprintf(stderr, "%s\n", vudar::runner::kViewFailureText); }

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
    // A separate process by design: it carries out one notification action and ends.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], vudar::runner::kNotificationActionWorkerFlag) == 0)
            return vudar::runner::runNotificationActionWorker(argc, argv);
    }

    // Qt removes the arguments it understands from argv; the application gets all of them.
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]).toUtf8());

    QQuickStyle::setStyle(QStringLiteral("Material"));
    qtHandler = qInstallMessageHandler(failStartOnFatal);
    const bool themeChosen = vudar::runner::choosePlatformTheme();
    QGuiApplication application(argc, argv);
    vudar::runner::restoreEnvironment(themeChosen);
    qInstallMessageHandler(qtHandler);
    // The installed desktop entry's name: window and notifications belong to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("vn.zoviri.desktop"));
    vudar::runner::prepareProcess();

    // One interactive instance per user: a later start hands its link to the first and ends
    // before it loads anything else.
    const std::optional<QByteArray> link = vudar::runner::linkArgument(arguments);
    vudar::runner::SingleInstance instance;
    if (instance.start(link) == vudar::runner::SingleInstance::Role::HandedOff)
        return 0;

    // Never the working directory: the library is looked up beside the program only.
    vudar::runner::AppLibrary app;
    if (!app.load()) {
        failView();
        return vudar::runner::kExitStartFailed;
    }

    QQuickView view;
    view.setTitle(QString::fromUtf8(vudar::runner::kWindowTitle));
    // Logical pixels: Qt applies the monitor's scale factor.
    const auto origin = vudar::runner::kWindowOrigin;
    const auto size = vudar::runner::kWindowSize;
    view.setGeometry(origin.x, origin.y, size.width, size.height);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    vudar::runner::applySystemTheme(view);

    app.registerPlugins();
    if (link)
        app.openAppLink(link->constData(), 1);
    instance.onHandOff([&view, &app](std::optional<QByteArray> handed) {
        vudar::runner::raiseWindow(view);
        if (handed)
            app.openAppLink(handed->constData(), 0);
    });

    std::vector<const char *> argp;
    for (const auto &a : arguments)
        argp.push_back(a.constData());
    if (app.main(&view, int(argp.size()), argp.data()) != 0) {
        failView();
        return vudar::runner::kExitStartFailed;
    }

    // Without its scene graph the view cannot draw at all: a failed start, not Qt's abort.
    bool viewFailed = false;
    QObject::connect(&view, &QQuickWindow::sceneGraphError, &view,
                     [&viewFailed](QQuickWindow::SceneGraphError, const QString &message) {
                         std::fprintf(stderr, "vudar: %s\n", qPrintable(message));
                         failView();
                         viewFailed = true;
                         QCoreApplication::exit(vudar::runner::kExitStartFailed);
                     });

    vudar::runner::showOnFirstFrame(view);
    // The error may already have come while the window was shown, before any loop ran.
    if (!viewFailed)
        application.exec();
    return viewFailed ? vudar::runner::kExitStartFailed : vudar::runner::kExitClosed;
}
