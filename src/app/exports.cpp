/*
 * Plain C entry points that pass their arguments on to the C++ functions behind them and turn the
 * results into C types.
 */
#include "app/entry.h"
#include "app/app_main.h"
#include "app/notification_action_main.h"
#include "app/startup_log.h"
#include "plugins/app_links_plugin.h"
#include "plugins/plugin_registry.h"

#include <cstdio>
#include <exception>

// Every QML module of the application, linked in statically.
#include "vudar_qml_plugin_imports.h"

extern "C" VUDAR_EXPORT int vudarRegisterPlugin(const char *name, char *error, std::size_t errorSize)
{
    return vudar::plugins::registerNativePlugin(name, error, errorSize);
}

extern "C" VUDAR_EXPORT int vudarMain(QQuickView *view, int argc, const char *const *argv)
{
    // The application does not read its command line.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    // A std::exception must not unwind into the C caller. It is logged and becomes 1, the same
    // code as for a root view that could not be created, so only the log tells the two apart.
    try {
        return vudar::app::runMain(*view) ? 0 : 1;
    } catch (const std::exception &e) {
        qCCritical(vudar::app::lcStartup).noquote() << "The application did not start:" << QString::fromUtf8(e.what());
        return 1;
    }
}

extern "C" VUDAR_EXPORT int kvoNotificationActionMain(int argc, const char *const *argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return vudar::app::runNotificationActionMain();
}

extern "C" VUDAR_EXPORT void vudarOpenAppLink(const char *link, int initial)
{
    // Whatever non-zero value comes in counts as the starting link.
    vudar::plugins::openAppLink(link, initial != 0);
}
