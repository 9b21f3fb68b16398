#include "app/entry.h"
#include "app/app_main.h"
#include "app/startup_log.h"
#include "plugins/plugin_registry.h"

#include <cstdio>
#include <exception>

// Every QML module of the application, linked in statically.
#include "vudar_qml_plugin_imports.h"

namespace {
void writeError(char *error, std::size_t size, const char *text)
{
    if (error && size > 0)
        std::snprintf(error, size, "%s", text);
}
} // namespace

extern "C" VUDAR_EXPORT int vudarRegisterPlugin(const char *name, char *error, std::size_t errorSize)
{
    const auto *plugin = vudar::plugins::findNativePlugin(name);
    if (!plugin) {
        writeError(error, errorSize, "unknown plugin");
        return 1;
    }
    try {
        plugin->registerPlugin();
        return 0;
    } catch (const std::exception &e) {
        writeError(error, errorSize, e.what());
    } catch (...) {
        writeError(error, errorSize, "unknown error");
    }
    return 1;
}

extern "C" VUDAR_EXPORT int vudarMain(QQuickView *view, int argc, const char *const *argv)
{
    // The application does not read its command line.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    try {
        return vudar::app::runMain(*view) ? 0 : 1;
    } catch (const std::exception &e) {
        qCCritical(vudar::app::lcStartup).noquote() << "The application did not start:" << QString::fromUtf8(e.what());
        return 1;
    }
}
