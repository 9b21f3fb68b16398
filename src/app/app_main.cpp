#include "app/app_main.h"

#include "app/startup_log.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_brightness.h"
#include "runtime/app_lifecycle.h"

#include <QGuiApplication>
#include <QPalette>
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

namespace {

// What stands outside the frame, such as Qt's own file dialog, takes the style's defaults: those
// become the application's colours as the system's brightness has them at start. Read once, when
// the style is first loaded; a value set in the environment is kept.
void applyStyleDefaults()
{
    const AppTheme theme = AppTheme::forBrightness(SystemBrightness::instance()->value());
    const auto setDefault = [](const char *name, const QByteArray &value) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    };
    setDefault("QT_QUICK_CONTROLS_MATERIAL_THEME", theme.isDark() ? "Dark" : "Light");
    setDefault("QT_QUICK_CONTROLS_MATERIAL_PRIMARY", theme.colors.primary.name().toLatin1());
    setDefault("QT_QUICK_CONTROLS_MATERIAL_ACCENT", theme.colors.primary.name().toLatin1());
    setDefault("QT_QUICK_CONTROLS_MATERIAL_BACKGROUND", theme.colors.surface.name().toLatin1());
    setDefault("QT_QUICK_CONTROLS_MATERIAL_FOREGROUND", theme.colors.onSurface.name().toLatin1());
    // The dialog's current row is drawn in the palette's highlight.
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Highlight, theme.colors.primaryContainer);
    palette.setColor(QPalette::HighlightedText, theme.colors.onPrimaryContainer);
    QGuiApplication::setPalette(palette);
}

} // namespace

bool runMain(QQuickView &view)
{
    applyStyleDefaults();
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
