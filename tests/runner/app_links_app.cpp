// The application library for the tests of the single running instance: the program's own plugins
// and app-link source, with an entry point that shows an empty window, minimises it as a user
// would, and reports on standard output what the source gives and when the window comes back.
// Built for the tests only.

#include "app/entry.h"
#include "core/platform/app_links.h"
#include "plugins/app_links_plugin.h"
#include "plugins/plugin_registry.h"

#include <QQuickView>
#include <QTimer>

#include <cstdio>

namespace {

void report(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

extern "C" VUDAR_EXPORT int vudarRegisterPlugin(const char *name, char *error, std::size_t errorSize)
{
    return vudar::plugins::registerNativePlugin(name, error, errorSize);
}

extern "C" VUDAR_EXPORT void vudarOpenAppLink(const char *link, int initial)
{
    vudar::plugins::openAppLink(link, initial != 0);
}

extern "C" VUDAR_EXPORT int vudarMain(QQuickView *view, int, const char *const *)
{
    const auto links = vudar::AppLinks::platform();
    const std::optional<QUrl> initial = links->initialLink();
    report("initial " + (initial ? initial->toEncoded() : QByteArray("none")));
    static vudar::rt::Subscription later = links->listen([](const QUrl &link) { report("link " + link.toEncoded()); });
    // Only the changes into and out of the task bar; the window system reports others too.
    QObject::connect(view, &QWindow::windowStateChanged, view, [minimised = false](Qt::WindowState state) mutable {
        const bool now = state == Qt::WindowMinimized;
        if (now != minimised)
            report(now ? "minimised" : "restored");
        minimised = now;
    });
    QTimer::singleShot(0, view, [view] { view->showMinimized(); });
    return 0;
}

extern "C" VUDAR_EXPORT int kvoNotificationActionMain(int, const char *const *)
{
    report("worker");
    return 7;
}
