#include "app/entry.h"
#include "app/app_main.h"
#include "app/notification_action_main.h"
#include "plugins/plugin_registry.h"

#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <exception>

Q_IMPORT_QML_PLUGIN(Vudar_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vudar_WidgetsPlugin)

extern "C" VUDAR_EXPORT int vudarRegisterPlugin(const char *name, char *error, std::size_t errorSize)
{
    return vudar::plugins::registerNativePlugin(name, error, errorSize);
}

extern "C" VUDAR_EXPORT int vudarMain(QQuickView *view, int argc, const char *const *argv)
{
    // The application does not read its command line.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    try {
        return vudar::app::runMain(*view) ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vudar: %s\n", e.what());
        return 1;
    }
}

extern "C" VUDAR_EXPORT int kvoNotificationActionMain(int argc, const char *const *argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return vudar::app::runNotificationActionMain();
}
