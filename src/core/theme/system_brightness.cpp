/*
 * Works out whether the system prefers light or dark and tells listeners when the answer changes.
 * A palette or theme event, or a new desktop preference, triggers a refresh that recomputes the
 * followed value from its sources in a fixed order. An override lies on top of that value, and
 * changed is emitted only when value() differs before and after.
 */
#include "core/theme/system_brightness.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QSettings>

namespace vudar {

namespace {

// Case and surrounding spaces are ignored, so " Dark " gives Dark; an unset variable or other text
// leaves the choice to the next source.
std::optional<Brightness> brightnessFromEnvironment()
{
    const QByteArray value = qgetenv("VUDAR_BRIGHTNESS").trimmed().toLower();
    if (value == "dark")
        return Brightness::Dark;
    if (value == "light")
        return Brightness::Light;
    return std::nullopt;
}

} // namespace

Brightness brightnessOfPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Brightness::Dark : Brightness::Light;
}

Brightness systemBrightness()
{
    if (const auto env = brightnessFromEnvironment())
        return *env;
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (light.isValid())
        return light.toInt() == 0 ? Brightness::Dark : Brightness::Light;
#endif
    // The cast is null for a plain QCoreApplication too, which has no palette to ask.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return brightnessOfPalette(QGuiApplication::palette());
    return Brightness::Light;
}

SystemBrightness *SystemBrightness::instance()
{
    // Becomes null when the application deletes its child, so no dangling pointer is returned.
    static QPointer<SystemBrightness> self;
    if (!self)
        self = new SystemBrightness(QCoreApplication::instance());
    return self;
}

SystemBrightness::SystemBrightness(QObject *parent) : QObject(parent), m_value(systemBrightness())
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void SystemBrightness::setOverride(std::optional<Brightness> brightness)
{
    const Brightness before = value();
    m_override = brightness;
    if (value() != before)
        emit changed(value());
}

bool SystemBrightness::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if ((type == QEvent::ApplicationPaletteChange || type == QEvent::ThemeChange)
        && watched == QCoreApplication::instance())
        refresh();
    return false;
}

void SystemBrightness::setDesktopPreference(std::optional<Brightness> preference)
{
    m_desktop = preference;
    refresh();
}

Brightness SystemBrightness::followed() const
{
    // Asked ahead of m_desktop, since systemBrightness() would consult the environment only after
    // it.
    if (const auto env = brightnessFromEnvironment())
        return *env;
    if (m_desktop)
        return *m_desktop;
    return systemBrightness();
}

void SystemBrightness::refresh()
{
    const Brightness before = value();
    // Updated even under an override, so lifting the override shows the current value.
    m_value = followed();
    if (value() != before)
        emit changed(value());
}

} // namespace vudar
