#pragma once

#include "runtime/shared.h"

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace vudar::rt {

class Clock;

// A pending single-shot callback of a Clock. Destroying or cancelling the handle stops it; a
// callback that already ran is not affected.
class ClockTimer {
public:
    ClockTimer() = default;
    ClockTimer(ClockTimer &&) noexcept = default;
    ClockTimer &operator=(ClockTimer &&) noexcept;
    ClockTimer(const ClockTimer &) = delete;
    ClockTimer &operator=(const ClockTimer &) = delete;
    ~ClockTimer() { cancel(); }

    void cancel();
    bool isActive() const;

    struct State {
        std::function<void()> callback;
        std::function<void()> stop;
        bool active = true;
    };
    explicit ClockTimer(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

// The time and the timers that time-dependent logic (retry schedules, due dates) goes through,
// so that tests can move time on instead of waiting for it. UI thread only.
class Clock {
public:
    virtual ~Clock() = default;

    // UTC. May be stepped by the user or the system, backwards too.
    virtual QDateTime now() const = 0;
    // A stopwatch reading that only moves forward, whatever happens to the wall clock; only the
    // difference between two readings means anything.
    virtual std::chrono::milliseconds elapsed() const = 0;
    // Runs `callback` once, `after` from now, on the UI thread.
    [[nodiscard]] virtual ClockTimer singleShot(std::chrono::milliseconds after, std::function<void()> callback) = 0;
    // Completes after `duration` of this clock's time.
    QCoro::Task<void> sleep(std::chrono::milliseconds duration);

    // The process's real clock (QDateTime and QTimer).
    static std::shared_ptr<Clock> system();
};

// A clock that stands still until the test moves it. Timers fire inside advance(), in order of
// their due time (then of their creation), each seeing now() at its own due time. Timers run on
// the stopwatch, as real timers do, so stepping the wall clock moves none of them.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));

    QDateTime now() const override { return m_now; }
    std::chrono::milliseconds elapsed() const override { return std::chrono::milliseconds(m_elapsed); }
    [[nodiscard]] ClockTimer singleShot(std::chrono::milliseconds after, std::function<void()> callback) override;

    // Moves time on by `duration`, firing every timer that falls due on the way, timers created by
    // those callbacks included.
    void advance(std::chrono::milliseconds duration);
    // Sets the wall clock, forwards or back, as a user or a time service would; the stopwatch and
    // the timers stay where they are.
    void stepWall(std::chrono::milliseconds by);
    // Timers not yet fired or cancelled.
    int pendingTimers() const;

private:
    QDateTime m_now;
    qint64 m_elapsed = 0;
    quint64 m_sequence = 0;
    // (due stopwatch reading in ms, sequence) → timer
    using Timers = std::map<std::pair<qint64, quint64>, std::shared_ptr<ClockTimer::State>>;
    std::shared_ptr<Timers> m_timers = std::make_shared<Timers>();
};

} // namespace vudar::rt
