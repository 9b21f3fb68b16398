#include "app/app_main.h"

#include "app/startup_log.h"
#include "runtime/app_lifecycle.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QStringList>
#include <QUrl>

namespace vudar::app {

Q_LOGGING_CATEGORY(lcStartup, "vudar.app.startup")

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
        QStringList errors;
        for (const auto &e : view.errors())
            errors << e.toString();
        qCCritical(lcStartup).noquote() << "The root view could not be created:" << errors.join(QStringLiteral("; "));
        return false;
    }
    return true;
}

} // namespace vudar::app
