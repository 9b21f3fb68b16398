#pragma once

#include "app/entry.h"

#include <QLibrary>

namespace vudar::runner {

// The application library's entry points, resolved from data/app.so beside the program (never
// the working directory).
struct AppLibrary {
    QLibrary library;
    VudarRegisterPluginFn registerPlugin = nullptr;
    VudarMainFn main = nullptr;
    KvoNotificationActionMainFn notificationActionMain = nullptr;
    VudarOpenAppLinkFn openAppLink = nullptr;

    // False, with the reason on standard error, when the library or an entry point is missing.
    bool load();
    // The native plugins in their fixed order, then `extra` when given; one line on standard
    // error for each plugin that could not be registered.
    void registerPlugins(const char *extra = nullptr) const;
};

// The flag of the headless mode that carries out one notification action.
inline constexpr const char *kNotificationActionWorkerFlag = "--notification-action-worker";

// The headless mode: no window, the native plugins and the worker channel, then the library's
// notification action entry. Its exit code.
int runNotificationActionWorker(int argc, char **argv);

} // namespace vudar::runner
