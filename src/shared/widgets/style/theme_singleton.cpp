/*
 * Keeps the shown theme in step with the system's brightness. A change of brightness picks a new
 * target, and an animation running from 0 to 1 mixes the starting theme into it, announcing each
 * step. A change that arrives mid-blend starts over from the colours on screen.
 */
#include "shared/widgets/style/theme_singleton.h"

#include "core/theme/system_brightness.h"

namespace vudar::widgets {

ThemeSingleton::ThemeSingleton(QObject *parent) : QObject(parent)
{
    auto *system = SystemBrightness::instance();
    m_target = AppTheme::forBrightness(system->value());
    m_current = m_from = m_target;
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        // t is the eased progress: 50 ms into a 200 ms change it is 0.0625, not 0.25.
        m_current = AppTheme::lerp(m_from, m_target, t.toReal());
        emit changed();
    });
    connect(&m_animation, &QAbstractAnimation::stateChanged, this, &ThemeSingleton::animatingChanged);
    connect(system, &SystemBrightness::changed, this, &ThemeSingleton::follow);
}

void ThemeSingleton::setAnimationDuration(int ms)
{
    ms = std::max(0, ms);
    if (ms == m_duration)
        return;
    m_duration = ms;
    emit animationDurationChanged();
}

void ThemeSingleton::follow(Brightness brightness)
{
    if (brightness == m_target.brightness())
        return;
    m_animation.stop();
    // From wherever a running change had got to, so a quick flip back does not jump.
    m_from = m_current;
    m_target = AppTheme::forBrightness(brightness);
    emit brightnessChanged();
    // Without a duration no animation step will update the shown theme, so it is set and announced
    // here.
    if (m_duration == 0) {
        m_current = m_target;
        emit changed();
        return;
    }
    m_animation.setDuration(m_duration);
    m_animation.start();
}

} // namespace vudar::widgets
