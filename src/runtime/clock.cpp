/*
 * Runs callbacks once after a delay, either on Qt's timers or on time moved by hand. Both clocks
 * put the callback, a stop action and an active flag into a state shared with the ClockTimer
 * handle. Firing clears the flag and runs the callback; cancelling clears it and runs the stop
 * action, which removes the pending timer. The handle must be kept, since dropping it cancels.
 * sleep() builds on singleShot(), so it follows the clock it is called on.
 */
#include "runtime/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace vudar::rt {

ClockTimer &ClockTimer::operator=(ClockTimer &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void ClockTimer::cancel()
{
    if (!m_state)
        return;
    auto state = std::move(m_state);
    if (state->active) {
        state->active = false;
        if (state->stop)
            state->stop();
    }
    state->callback = nullptr;
}

bool ClockTimer::isActive() const
{
    return m_state && m_state->active;
}

QCoro::Task<void> Clock::sleep(std::chrono::milliseconds duration)
{
    Completer<void> done;
    // The handle lives in the coroutine frame, so destroying the suspended coroutine cancels the
    // timer.
    ClockTimer timer = singleShot(duration, [done] { done.complete(); });
    co_await done.shared();
}

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { m_stopwatch.start(); }

    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::chrono::milliseconds elapsed() const override { return std::chrono::milliseconds(m_stopwatch.elapsed()); }

    ClockTimer singleShot(std::chrono::milliseconds after, std::function<void()> callback) override
    {
        auto state = std::make_shared<ClockTimer::State>();
        state->callback = std::move(callback);
        auto *timer = new QTimer();
        timer->setSingleShot(true);
        std::weak_ptr<ClockTimer::State> weak = state;
        QObject::connect(timer, &QTimer::timeout, timer, [weak, timer] {
            timer->deleteLater();
            const auto state = weak.lock();
            if (!state || !state->active)
                return;
            // Cleared before the callback runs, so a cancel() from inside it does not reach for
            // the timer, which is already due for deletion.
            state->active = false;
            state->stop = nullptr;
            // Moved to a local because the callback may drop its own handle: cancel() clears
            // state->callback, which would destroy the function while it runs.
            if (auto callback = std::move(state->callback))
                callback();
        });
        state->stop = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        timer->start(after);
        return ClockTimer(std::move(state));
    }

private:
    // Monotonic where the platform has such a clock.
    QElapsedTimer m_stopwatch;
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::ManualClock(QDateTime start) : m_now(start.toUTC()) {}

ClockTimer ManualClock::singleShot(std::chrono::milliseconds after, std::function<void()> callback)
{
    auto state = std::make_shared<ClockTimer::State>();
    state->callback = std::move(callback);
    // A negative delay counts as 0. The sequence number keeps equal due times apart and in
    // creation order: two 50 ms timers made at reading 100 get (150, 0) and (150, 1).
    const auto key = std::make_pair(m_elapsed + std::max<qint64>(after.count(), 0), m_sequence++);
    m_timers->emplace(key, state);
    // A handle may outlive the clock.
    std::weak_ptr<Timers> timers = m_timers;
    state->stop = [timers, key] {
        if (auto alive = timers.lock())
            alive->erase(key);
    };
    return ClockTimer(std::move(state));
}

void ManualClock::advance(std::chrono::milliseconds duration)
{
    const qint64 target = m_elapsed + std::max<qint64>(duration.count(), 0);
    // The first entry is looked up anew each round, because a callback may add or cancel timers.
    // With advance(100) from 0, a timer due at 30 that starts a 50 ms one gets it fired at 80.
    while (!m_timers->empty() && m_timers->begin()->first.first <= target) {
        auto next = m_timers->begin();
        const qint64 due = next->first.first;
        auto state = std::move(next->second);
        m_timers->erase(next);
        if (due > m_elapsed) {
            m_now = m_now.addMSecs(due - m_elapsed);
            m_elapsed = due;
        }
        state->active = false;
        state->stop = nullptr;
        if (auto callback = std::move(state->callback))
            callback();
    }
    // Added as a difference, so that any stepWall() offset stays in the wall clock.
    m_now = m_now.addMSecs(target - m_elapsed);
    m_elapsed = target;
}

void ManualClock::stepWall(std::chrono::milliseconds by)
{
    m_now = m_now.addMSecs(by.count());
}

int ManualClock::pendingTimers() const
{
    return static_cast<int>(m_timers->size());
}

} // namespace vudar::rt
