/*
 * Holds the theme three times: where a blend began, where it is heading and what is shown now. A
 * new system brightness moves the target and starts the animation, whose steps recompute the shown
 * theme and raise one shared signal for the colour and metric bindings. The dark flag belongs to
 * the target, so it flips when a blend begins, while the colours are still on their way.
 */
#pragma once

#include "core/theme/app_theme.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace vudar::widgets {

// The application theme for QML: the light or the dark theme as the system's brightness asks,
// blended over `animationDuration` when that changes, so every colour bound here animates.
class ThemeSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY brightnessChanged)
    Q_PROPERTY(int animationDuration READ animationDuration WRITE setAnimationDuration NOTIFY animationDurationChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY changed)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor appBarBackground READ appBarBackground NOTIFY changed)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground NOTIFY changed)
    Q_PROPERTY(qreal appBarElevation READ appBarElevation NOTIFY changed)
    Q_PROPERTY(bool appBarCenterTitle READ appBarCenterTitle NOTIFY changed)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY changed)
    Q_PROPERTY(qreal cardRadius READ cardRadius NOTIFY changed)
    Q_PROPERTY(qreal cardBorderWidth READ cardBorderWidth NOTIFY changed)
    Q_PROPERTY(qreal cardElevation READ cardElevation NOTIFY changed)
    Q_PROPERTY(qreal cardMargin READ cardMargin NOTIFY changed)
    Q_PROPERTY(QColor textFieldFill READ textFieldFill NOTIFY changed)
    Q_PROPERTY(QColor textFieldBorder READ textFieldBorder NOTIFY changed)
    Q_PROPERTY(qreal textFieldRadius READ textFieldRadius NOTIFY changed)
    Q_PROPERTY(QColor navigationBarBackground READ navigationBarBackground NOTIFY changed)
    Q_PROPERTY(QColor navigationIndicator READ navigationIndicator NOTIFY changed)
    Q_PROPERTY(qreal navigationBarHeight READ navigationBarHeight NOTIFY changed)
    Q_PROPERTY(int navigationLabelPixelSize READ navigationLabelPixelSize NOTIFY changed)
    Q_PROPERTY(int navigationLabelWeight READ navigationLabelWeight NOTIFY changed)

public:
    // Takes the system's present brightness for all three themes, so the first bindings read final
    // colours and nothing animates at start-up. Later changes arrive through the connection to
    // SystemBrightness made here.
    explicit ThemeSingleton(QObject *parent = nullptr);

    // The theme being approached (the current one once any animation is over).
    const AppTheme &target() const { return m_target; }
    // The theme as drawn at this moment: during a blend it is a mix that equals neither the light
    // nor the dark theme.
    const AppTheme &current() const { return m_current; }

    // Answers for the target, not for the mix on screen. A binding that picks between two variants
    // therefore switches once per change, at its start, and not somewhere in the middle.
    bool dark() const { return m_target.isDark(); }
    int animationDuration() const { return m_duration; }
    // Negative values count as 0, which makes later changes immediate. The signal comes only when
    // the stored value differs: -50 after 200 stores 0 and signals, a second -50 does nothing. A
    // blend already running keeps its length, because follow() hands the duration to the animation
    // just before starting it.
    void setAnimationDuration(int ms);
    // Read from the animation itself, so there is no separate flag to keep in step. With a
    // duration of 0 the animation is never started and this stays false through the change.
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // The getters from here down read m_current, which is what makes bindings animate. One added
    // later has to do the same and name changed() as its notifier; read from m_target it would
    // jump ahead of the rest.
    QColor primary() const { return m_current.colors.primary; }
    QColor onPrimary() const { return m_current.colors.onPrimary; }
    QColor primaryContainer() const { return m_current.colors.primaryContainer; }
    QColor onPrimaryContainer() const { return m_current.colors.onPrimaryContainer; }
    QColor secondary() const { return m_current.colors.secondary; }
    QColor onSecondary() const { return m_current.colors.onSecondary; }
    QColor secondaryContainer() const { return m_current.colors.secondaryContainer; }
    QColor onSecondaryContainer() const { return m_current.colors.onSecondaryContainer; }
    QColor tertiary() const { return m_current.colors.tertiary; }
    QColor onTertiary() const { return m_current.colors.onTertiary; }
    QColor tertiaryContainer() const { return m_current.colors.tertiaryContainer; }
    QColor onTertiaryContainer() const { return m_current.colors.onTertiaryContainer; }
    QColor error() const { return m_current.colors.error; }
    QColor onError() const { return m_current.colors.onError; }
    QColor errorContainer() const { return m_current.colors.errorContainer; }
    QColor onErrorContainer() const { return m_current.colors.onErrorContainer; }
    QColor background() const { return m_current.colors.background; }
    QColor onBackground() const { return m_current.colors.onBackground; }
    QColor surface() const { return m_current.colors.surface; }
    QColor onSurface() const { return m_current.colors.onSurface; }
    QColor surfaceVariant() const { return m_current.colors.surfaceVariant; }
    QColor surfaceContainerLow() const { return m_current.colors.surfaceContainerLow; }
    QColor onSurfaceVariant() const { return m_current.colors.onSurfaceVariant; }
    QColor outline() const { return m_current.colors.outline; }
    QColor outlineVariant() const { return m_current.colors.outlineVariant; }
    QColor shadow() const { return m_current.colors.shadow; }
    QColor scrim() const { return m_current.colors.scrim; }
    QColor inverseSurface() const { return m_current.colors.inverseSurface; }
    QColor onInverseSurface() const { return m_current.colors.onInverseSurface; }
    QColor inversePrimary() const { return m_current.colors.inversePrimary; }
    QColor surfaceTint() const { return m_current.colors.surfaceTint; }
    QColor pageBackground() const { return m_current.pageBackground; }
    QColor appBarBackground() const { return m_current.appBar.background; }
    QColor appBarForeground() const { return m_current.appBar.foreground; }
    qreal appBarElevation() const { return m_current.appBar.elevation; }
    bool appBarCenterTitle() const { return m_current.appBar.centerTitle; }
    QColor cardColor() const { return m_current.card.color; }
    QColor cardBorder() const { return m_current.card.border; }
    qreal cardRadius() const { return m_current.card.radius; }
    qreal cardBorderWidth() const { return m_current.card.borderWidth; }
    qreal cardElevation() const { return m_current.card.elevation; }
    qreal cardMargin() const { return m_current.card.margin; }
    QColor textFieldFill() const { return m_current.textField.fill; }
    QColor textFieldBorder() const { return m_current.textField.border; }
    qreal textFieldRadius() const { return m_current.textField.radius; }
    QColor navigationBarBackground() const { return m_current.navigationBar.background; }
    QColor navigationIndicator() const { return m_current.navigationBar.indicator; }
    qreal navigationBarHeight() const { return m_current.navigationBar.height; }
    int navigationLabelPixelSize() const { return m_current.navigationBar.labelPixelSize; }
    int navigationLabelWeight() const { return m_current.navigationBar.labelWeight; }

signals:
    // Shared by the properties that read m_current, so one step of a blend re-evaluates all their
    // bindings together. A 200 ms change raises it many times, which makes slow handlers costly.
    void changed();
    // Raised once per change, after the target has moved but before the shown theme has. A handler
    // sees the new dark() together with the old colours.
    void brightnessChanged();
    void animationDurationChanged();
    // Forwarded from the animation's state changes. A flip back during a blend stops and restarts
    // the animation, so animating() goes false and then true again within one call of follow().
    void animatingChanged();

private:
    // Compares with the target rather than with the shown theme, so a repeated report of the
    // brightness already being approached does not restart the blend.
    void follow(Brightness brightness);

    // Fixed for the length of one blend. Each step mixes from here and not from the previous step,
    // so rounding does not build up.
    AppTheme m_from;
    AppTheme m_target;
    // Written by the animation's steps, or directly when the duration is 0. It also becomes the
    // next m_from, which is why an interrupted blend must leave it as it was.
    AppTheme m_current;
    // In milliseconds and never below 0.
    int m_duration = 200;
    // Drives the progress, not the colours: it runs from 0 to 1 and the mixing is done in its
    // valueChanged handler. Declared last, it is destroyed first, while the themes that handler
    // uses still exist.
    QVariantAnimation m_animation;
};

} // namespace vudar::widgets
