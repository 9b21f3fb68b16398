#pragma once

#include "core/theme/app_theme.h"

#include <QObject>

#include <optional>

class QPalette;

namespace vudar {

// Qt 6.4 has no colour-scheme query, so the system's light or dark preference is read here, in
// one place: VUDAR_BRIGHTNESS=light|dark wins (tests, support); then the desktop's stated
// preference (the freedesktop appearance setting, which a plugin hands to SystemBrightness); on
// Windows the "apps use light theme" setting; elsewhere the lightness of the application palette's
// window colour, which the platform theme sets from the desktop's scheme.
Brightness systemBrightness();
Brightness brightnessOfPalette(const QPalette &palette);

// Announces changes of the system brightness; one per application, created on first use.
class SystemBrightness : public QObject {
    Q_OBJECT

public:
    static SystemBrightness *instance();

    Brightness value() const { return m_override.value_or(m_value); }
    // Pins the value regardless of the system (nullopt follows the system again).
    void setOverride(std::optional<Brightness> brightness);
    // The desktop's own light or dark preference, as its settings service states it; nullopt when
    // it states none, and the palette decides.
    void setDesktopPreference(std::optional<Brightness> preference);

signals:
    void changed(vudar::Brightness brightness);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SystemBrightness(QObject *parent);
    void refresh();

    Brightness followed() const;

    Brightness m_value = Brightness::Light;
    std::optional<Brightness> m_override;
    std::optional<Brightness> m_desktop;
};

} // namespace vudar
