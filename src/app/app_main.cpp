#include "app/app_main.h"

#include "runtime/app_lifecycle.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QUrl>

#include <cstdio>

namespace vudar::app {

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

bool runMain(QQuickView &view)
{
    prepareEngine(*view.engine());
    rt::AppLifecycle::instance().attach(&view);
    // Each secure-storage step of the profile restore gets this long.
    view.setInitialProperties({{QStringLiteral("storageTimeoutMs"), 8000}});
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/App/BackendProfileHost.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto &e : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return false;
    }
    return true;
}

} // namespace vudar::app
