#pragma once

#include "runtime/app_lifecycle.h"
#include "runtime/clock.h"
#include "runtime/provider.h"

#include <QDateTime>

#include <chrono>
#include <memory>

namespace vudar {

// The time and the timers of the display clock: the system clock, or a test clock in tests.
inline const rt::Provider<std::shared_ptr<rt::Clock>> displayClockSourceProvider{
    [](rt::Ref &) { return rt::Clock::system(); }};

// The current time (UTC) for relative labels ("Vừa xong", minutes ago), moved on every 15 s while
// the application is in the foreground and something watches it; a return to the foreground
// moves it at once. Without listeners it is released, and the next listener gets a new clock.
class DisplayClock : public rt::ProviderNotifier<QDateTime> {
public:
    static constexpr std::chrono::seconds tick{15};

    // What the application lifecycle reports.
    void didChangeAppLifecycleState(rt::AppLifecycleState state);

protected:
    QDateTime build(rt::Ref &ref) override;

private:
    QDateTime now() const { return m_clock->now().toUTC(); }
    void start();
    void stop() { m_timer.cancel(); }

    std::shared_ptr<rt::Clock> m_clock;
    rt::ClockTimer m_timer;
    rt::Subscription m_lifecycle;
    bool m_active = false;
    // Builds so far: the clean-up of a superseded build leaves its successor's timer alone.
    quint64 m_builds = 0;
};

inline const auto displayClockProvider = rt::NotifierProvider<DisplayClock>().autoDispose();

} // namespace vudar
