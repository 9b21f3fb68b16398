#pragma once

#include "core/theme/app_theme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace vudar::plugins {

// Follows the desktop's light or dark preference: the freedesktop appearance setting
// ("org.freedesktop.appearance" "color-scheme") read through the desktop portal's Settings
// interface on the session bus, and its changes as the portal announces them. What it reads goes
// to SystemBrightness; without a portal, or with no preference stated, the palette decides. The
// first read is asynchronous, so a slow portal never holds the window.
class DesktopAppearance final : public QObject {
    Q_OBJECT
public:
    explicit DesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // 1 prefers dark, 2 prefers light; anything else states no preference.
    static std::optional<Brightness> fromColorScheme(const QVariant &value);
    // The portal has answered the first read.
    bool hasRead() const { return m_read; }

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &method);

    QDBusConnection m_bus;
    bool m_read = false;
};

// Starts following the desktop's preference for the life of the application.
void registerDesktopAppearance();

} // namespace vudar::plugins
