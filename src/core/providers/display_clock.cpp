#include "core/providers/display_clock.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vudar {

QDateTime DisplayClock::build(rt::Ref &ref)
{
    m_clock = ref.watch(displayClockSourceProvider);
    m_active = true;
    const quint64 build = ++m_builds;
    // A member: it ends with this object, which the provider may release before its clean-up runs.
    m_lifecycle = rt::AppLifecycle::instance().listen(
        [this](rt::AppLifecycleState state) { didChangeAppLifecycleState(state); });
    // Stopped while nobody looks, and moved on as soon as someone looks again, even when the
    // last listener left and another came in the same turn (the provider is then kept).
    ref.onCancel([this] {
        m_active = false;
        stop();
    });
    ref.onResume([weak = weak_from_this(), build] {
        const auto self = std::static_pointer_cast<DisplayClock>(weak.lock());
        if (!self || self->m_builds != build)
            return;
        self->m_active = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = self->weak_from_this(), build] {
                const auto clock = std::static_pointer_cast<DisplayClock>(weak.lock());
                if (!clock || clock->m_builds != build || !clock->m_active || !clock->attached() ||
                    rt::AppLifecycle::instance().state() != rt::AppLifecycleState::resumed)
                    return;
                clock->setState(clock->now());
                clock->start();
            },
            Qt::QueuedConnection);
    });
    ref.onDispose([weak = weak_from_this(), build] {
        const auto self = std::static_pointer_cast<DisplayClock>(weak.lock());
        if (!self || self->m_builds != build)
            return;
        self->m_active = false;
        self->stop();
        self->m_lifecycle.cancel();
    });
    // The lifecycle reads as resumed until the window first shows, which counts as in the foreground.
    if (rt::AppLifecycle::instance().state() == rt::AppLifecycleState::resumed)
        start();
    return now();
}

void DisplayClock::start()
{
    stop();
    m_timer = m_clock->singleShot(tick, [this] {
        if (!m_active || !attached())
            return;
        setState(now());
        start();
    });
}

void DisplayClock::didChangeAppLifecycleState(rt::AppLifecycleState state)
{
    stop();
    if (state != rt::AppLifecycleState::resumed || !m_active)
        return;
    setState(now());
    start();
}

} // namespace vudar
