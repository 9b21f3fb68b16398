/*
 * Derives a full set of colour roles from one seed colour, then turns it into the light or dark
 * application theme. light() and dark() both go through build(), which takes the generated scheme,
 * overwrites some roles with fixed colours, and only then copies roles into the component
 * settings. Blending between two finished themes is separate: it works role by role through
 * lerpColor and never regenerates a scheme.
 */
#include "core/theme/app_theme.h"

#include "core/theme/hct.h"

#include <algorithm>
#include <cmath>

namespace vudar {

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    const auto cam = theme::Cam16::fromArgb(seed);
    // The floor keeps accents vivid for a dull seed: chroma 30 is raised to 48, while 60 stays 60.
    // The other palettes take only the hue from the seed, and the error palette takes nothing.
    const theme::TonalPalette a1(cam.hue, std::max(48.0, cam.chroma));
    const theme::TonalPalette a2(cam.hue, 16.0);
    const theme::TonalPalette a3(cam.hue + 60.0, 24.0);
    const theme::TonalPalette n1(cam.hue, 4.0);
    const theme::TonalPalette n2(cam.hue, 8.0);
    const theme::TonalPalette err(25.0, 84.0);
    // fromRgba keeps the alpha byte of the value, which the QColor constructor taking a QRgb would
    // ignore.
    const auto c = [](const theme::TonalPalette &p, double tone) { return QColor::fromRgba(p.tone(tone)); };

    ColorScheme s;
    s.brightness = brightness;
    const bool dark = brightness == Brightness::Dark;
    // Accent roles: the colour at tone 40 on light, 80 on dark, with the "on" and container
    // tones mirrored so contrast holds in both.
    const auto accent = [&](const theme::TonalPalette &p, QColor &role, QColor &on, QColor &container,
                            QColor &onContainer) {
        // On dark, a role at tone 80 carries content at tone 20, and its container at 30 carries
        // content at 90.
        role = c(p, dark ? 80 : 40);
        on = c(p, dark ? 20 : 100);
        container = c(p, dark ? 30 : 90);
        onContainer = c(p, dark ? 90 : 10);
    };
    accent(a1, s.primary, s.onPrimary, s.primaryContainer, s.onPrimaryContainer);
    accent(a2, s.secondary, s.onSecondary, s.secondaryContainer, s.onSecondaryContainer);
    accent(a3, s.tertiary, s.onTertiary, s.tertiaryContainer, s.onTertiaryContainer);
    accent(err, s.error, s.onError, s.errorContainer, s.onErrorContainer);
    s.background = c(n1, dark ? 10 : 99);
    s.onBackground = c(n1, dark ? 90 : 10);
    s.surface = c(n1, dark ? 10 : 99);
    s.onSurface = c(n1, dark ? 90 : 10);
    s.surfaceVariant = c(n2, dark ? 30 : 90);
    s.surfaceContainerLow = c(n1, dark ? 10 : 96);
    s.onSurfaceVariant = c(n2, dark ? 80 : 30);
    s.outline = c(n2, dark ? 60 : 50);
    s.outlineVariant = c(n2, dark ? 30 : 80);
    s.shadow = c(n1, 0);
    s.scrim = c(n1, 0);
    s.inverseSurface = c(n1, dark ? 90 : 20);
    s.onInverseSurface = c(n1, dark ? 20 : 95);
    // Uses the tone that the accent step gives primary in the opposite brightness.
    s.inversePrimary = c(a1, dark ? 40 : 80);
    // Has to follow the accent calls, since it copies the finished primary.
    s.surfaceTint = s.primary;
    return s;
}

AppTheme AppTheme::light() { return build(Brightness::Light); }
AppTheme AppTheme::dark() { return build(Brightness::Dark); }

AppTheme AppTheme::build(Brightness brightness)
{
    const bool dark = brightness == Brightness::Dark;
    AppTheme t;
    t.colors = ColorScheme::fromSeed(kSeed, brightness);
    // The brand's own colours win over the generated ones for these roles.
    if (!dark)
        t.colors.primary = QColor::fromRgba(kSeed);
    // fromSeed copied the generated primary here, so the tint is copied again after the light
    // theme replaces it.
    t.colors.surfaceTint = t.colors.primary;
    t.colors.secondary = QColor::fromRgba(dark ? 0xFFD4A64E : 0xFF815E21);
    t.colors.surface = QColor::fromRgba(dark ? 0xFF131D2B : 0xFFFFFFFF);
    t.pageBackground = QColor::fromRgba(dark ? 0xFF0E1622 : 0xFFF4F7FB);
    // Side panes sit between the page and the brand's surfaces, in the same blue-grey family.
    t.colors.surfaceContainerLow = QColor::fromRgba(dark ? 0xFF111A27 : 0xFFECF1F6);

    // From here on roles are copied by value, so any override of a role must come earlier or the
    // components keep the generated colour.
    t.appBar.background = t.colors.surface;
    t.appBar.foreground = t.colors.onSurface;

    t.card.color = t.colors.surface;
    t.card.border = t.colors.outlineVariant;

    t.textField.fill = t.colors.surface;
    t.textField.border = t.colors.outlineVariant;

    t.navigationBar.background = t.colors.surface;
    // A separate copy, so that lowering the alpha leaves primary opaque.
    QColor indicator = t.colors.primary;
    indicator.setAlphaF(0.12f);
    t.navigationBar.indicator = indicator;
    return t;
}

QColor lerpColor(const QColor &from, const QColor &to, qreal t)
{
    // The ends return the input itself, so a finished blend compares equal to its target without
    // rounding through floats.
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    // Linear per channel, alpha included: from 0.2 to 0.6 at t = 0.25 gives 0.3.
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

AppTheme AppTheme::lerp(const AppTheme &from, const AppTheme &to, qreal t)
{
    // Starting from the target supplies everything that is not blended below. At t = 0 the colours
    // are those of the start, yet brightness() already reports the target's.
    AppTheme r = to;
    if (t >= 1)
        return r;
// Roles in the shared list are blended automatically. A colour member outside that list needs its
// own line below, or it jumps to the target at once.
#define VUDAR_LERP_ROLE(name) r.colors.name = lerpColor(from.colors.name, to.colors.name, t);
    VUDAR_COLOR_ROLES(VUDAR_LERP_ROLE)
#undef VUDAR_LERP_ROLE
    r.pageBackground = lerpColor(from.pageBackground, to.pageBackground, t);
    r.appBar.background = lerpColor(from.appBar.background, to.appBar.background, t);
    r.appBar.foreground = lerpColor(from.appBar.foreground, to.appBar.foreground, t);
    r.card.color = lerpColor(from.card.color, to.card.color, t);
    r.card.border = lerpColor(from.card.border, to.card.border, t);
    r.textField.fill = lerpColor(from.textField.fill, to.textField.fill, t);
    r.textField.border = lerpColor(from.textField.border, to.textField.border, t);
    r.navigationBar.background = lerpColor(from.navigationBar.background, to.navigationBar.background, t);
    r.navigationBar.indicator = lerpColor(from.navigationBar.indicator, to.navigationBar.indicator, t);
    return r;
}

} // namespace vudar
