#pragma once

#include <QColor>
#include <QRgb>

namespace vudar {

enum class Brightness { Light, Dark };

// Every role of the colour scheme, in one list so that the scheme, its blending and its QML
// exposure cannot drift apart.
#define VUDAR_COLOR_ROLES(X)                                                                      \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer)                             \
    X(secondary) X(onSecondary) X(secondaryContainer) X(onSecondaryContainer)                     \
    X(tertiary) X(onTertiary) X(tertiaryContainer) X(onTertiaryContainer)                         \
    X(error) X(onError) X(errorContainer) X(onErrorContainer)                                     \
    X(background) X(onBackground) X(surface) X(onSurface) X(surfaceVariant) X(onSurfaceVariant)   \
    X(surfaceContainerLow)                                                                        \
    X(outline) X(outlineVariant) X(shadow) X(scrim)                                               \
    X(inverseSurface) X(onInverseSurface) X(inversePrimary) X(surfaceTint)

struct ColorScheme {
    Brightness brightness = Brightness::Light;
#define VUDAR_DECLARE_ROLE(name) QColor name;
    VUDAR_COLOR_ROLES(VUDAR_DECLARE_ROLE)
#undef VUDAR_DECLARE_ROLE

    // The Material tonal scheme of a seed colour: each role a tone of one of the palettes
    // derived from the seed's CAM16 hue and chroma.
    static ColorScheme fromSeed(QRgb seed, Brightness brightness);

    bool operator==(const ColorScheme &) const = default;
};

// The application's visual theme: the colour scheme plus the few component settings every
// screen shares. Screens take colours from here, never literal values.
struct AppTheme {
    static constexpr QRgb kSeed = 0xFF115E59;

    ColorScheme colors;
    QColor pageBackground;

    struct AppBar {
        QColor background;
        QColor foreground;
        qreal elevation = 0;
        bool centerTitle = false;
        bool operator==(const AppBar &) const = default;
    } appBar;

    struct Card {
        QColor color;
        QColor border;
        qreal radius = 16;
        qreal borderWidth = 1;
        qreal elevation = 0;
        qreal margin = 0;
        bool operator==(const Card &) const = default;
    } card;

    struct TextField {
        QColor fill;
        QColor border;
        qreal radius = 12;
        bool operator==(const TextField &) const = default;
    } textField;

    struct NavigationBar {
        QColor background;
        QColor indicator;
        qreal height = 68;
        int labelPixelSize = 12;
        int labelWeight = 600;
        bool operator==(const NavigationBar &) const = default;
    } navigationBar;

    static AppTheme light();
    static AppTheme dark();
    static AppTheme forBrightness(Brightness b) { return b == Brightness::Dark ? dark() : light(); }

    Brightness brightness() const { return colors.brightness; }
    bool isDark() const { return colors.brightness == Brightness::Dark; }

    // Every colour blended from `from` to `to` (t in [0, 1]); metrics and brightness jump to
    // `to`'s at once. Drives the animated change between the light and the dark theme.
    static AppTheme lerp(const AppTheme &from, const AppTheme &to, qreal t);

    bool operator==(const AppTheme &) const = default;

private:
    static AppTheme build(Brightness brightness);
};

QColor lerpColor(const QColor &from, const QColor &to, qreal t);

} // namespace vudar
