#include "runner/platform_window.h"

#include <QByteArray>
#include <QQuickView>
#include <QTextStream>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace vudar::runner {

bool choosePlatformTheme()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORMTHEME"))
        return false;
    qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    return true;
#else
    return false;
#endif
}

void restoreEnvironment(bool themeChosen)
{
    // Programs the user opens from here choose their own theme.
    if (themeChosen)
        qunsetenv("QT_QPA_PLATFORMTHEME");
}

void prepareProcess()
{
#ifdef Q_OS_WIN
    // Console attachment and COM initialisation belong here on Windows.
#endif
}

void applySystemTheme(QQuickView &view)
{
#ifdef Q_OS_WIN
    // The dark title bar follows the registry's app theme on Windows.
#endif
    Q_UNUSED(view);
}

void raiseWindow(QQuickView &view)
{
#ifdef Q_OS_WIN
    // Windows only lets a process take the foreground in certain cases; the task bar flashes otherwise.
#endif
    if (view.windowStates() & Qt::WindowMinimized)
        view.setWindowStates(view.windowStates() & ~Qt::WindowMinimized);
    view.show();
    view.raise();
    view.requestActivate();
}

void showOnFirstFrame(QQuickView &view)
{
    // The start-up benchmark asks for one line at the first drawn frame and then a clean exit.
    if (qEnvironmentVariableIsSet("VUDAR_REPORT_FIRST_FRAME")) {
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [] {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }, Qt::SingleShotConnection);
    }
    // A window can only draw once it is exposed, so it is shown as soon as its content exists.
    view.show();
}

} // namespace vudar::runner
