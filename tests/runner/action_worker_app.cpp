// The application library for the headless worker test: the program's own code, with the one
// difference that the notification action talks to the loopback backend named on the command
// line (--backend=http://127.0.0.1:PORT/api/v1) instead of a profile's compiled-in address.
// Built for the tests only; no shipped library reads its command line.

#include "app/entry.h"
#include "app/notification_action_main.h"
#include "plugins/app_links_plugin.h"
#include "plugins/plugin_registry.h"

#include <QString>
#include <QUrl>

extern "C" VUDAR_EXPORT int vudarRegisterPlugin(const char *name, char *error, std::size_t errorSize)
{
    return vudar::plugins::registerNativePlugin(name, error, errorSize);
}

extern "C" VUDAR_EXPORT int vudarMain(QQuickView *, int, const char *const *)
{
    return 1;
}

extern "C" VUDAR_EXPORT void vudarOpenAppLink(const char *link, int initial)
{
    vudar::plugins::openAppLink(link, initial != 0);
}

extern "C" VUDAR_EXPORT int kvoNotificationActionMain(int argc, const char *const *argv)
{
    QUrl backend;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromUtf8(argv[i]);
        if (argument.startsWith(u"--backend="))
            backend = QUrl(argument.mid(10));
    }
    if (!backend.isValid() || backend.host() != u"127.0.0.1")
        return 1;
    vudar::NotificationActionContext context;
    context.configFor = [backend](vudar::BackendProfile profile) {
        QUrl socket = backend;
        socket.setScheme(QStringLiteral("ws"));
        return vudar::AppConfig::forTesting(backend, socket, profile);
    };
    context.companyApiBase = backend;
    return vudar::app::runNotificationActionMain(context);
}
