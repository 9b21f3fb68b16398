/*
 * Loads the application library, resolves its entry points and calls through them, both for the
 * program with a window and for the headless worker. The pointers are null until load has
 * succeeded, so it comes first. The worker then registers the plugins before it enters the
 * library, so their channels are in place when the action runs.
 */
#include "runner/app_library.h"

#include "runner/program_rules.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vudar::runner {

bool AppLibrary::load()
{
    // Needs an existing application object, which knows the program's directory: a program in
    // /opt/vudar loads /opt/vudar/data/app.so.
    library.setFileName(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so")));
    if (!library.load()) {
        std::fprintf(stderr, "vudar: %s\n", qPrintable(library.errorString()));
        return false;
    }
    registerPlugin = reinterpret_cast<VudarRegisterPluginFn>(library.resolve("vudarRegisterPlugin"));
    main = reinterpret_cast<VudarMainFn>(library.resolve("vudarMain"));
    notificationActionMain = reinterpret_cast<KvoNotificationActionMainFn>(library.resolve("kvoNotificationActionMain"));
    openAppLink = reinterpret_cast<VudarOpenAppLinkFn>(library.resolve("vudarOpenAppLink"));
    // resolve gives null for a symbol it does not find, and one missing entry point fails the
    // whole load.
    return registerPlugin && main && notificationActionMain && openAppLink;
}

void AppLibrary::registerPlugins(const char *extra) const
{
    std::vector<const char *> names;
    for (const auto &slot : kNativePluginOrder)
        names.push_back(slot.name);
    if (extra)
        names.push_back(extra);
    for (const char *name : names) {
        // A fresh, zeroed buffer for each plugin, so no text carries over. A failure is printed
        // and the loop goes on with the next name.
        char error[512] = {};
        if (registerPlugin(name, error, sizeof error) != 0)
            std::fprintf(stderr, "vudar: plugin %s was not registered: %s\n", name, error);
    }
}

int runNotificationActionWorker(int argc, char **argv)
{
    // Copied before the application object is made, because Qt takes the arguments it knows out of
    // argv. The mode's own flag is left out, and the rest becomes UTF-8.
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kNotificationActionWorkerFlag) != 0)
            arguments.push_back(QString::fromLocal8Bit(argv[i]).toUtf8());
    }
    // Started by the desktop for one action: no window, and no display needed.
    QCoreApplication application(argc, argv);
    AppLibrary app;
    if (!app.load()) {
        std::fputs("vudar: the notification action worker could not start.\n", stderr);
        return 1;
    }
    app.registerPlugins("notification_action_worker");
    std::vector<const char *> argp;
    // These pointers lead into the byte arrays above, which must stay unchanged until the entry
    // point returns.
    for (const auto &a : arguments)
        argp.push_back(a.constData());
    return app.notificationActionMain(int(argp.size()), argp.data());
}

} // namespace vudar::runner
