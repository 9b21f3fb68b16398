/*
 * Maps push authorisation states to permission statuses and orders overlapping permission work in
 * two ways. The probe lets each read run but numbers it, so a late old result cannot replace a
 * newer one; the prompt makes later callers join the run under way. Both hand their shared state
 * to a static coroutine, which therefore does not need the object to outlive it.
 */
#include "core/notifications/notification_permission.h"

#include "runtime/timeout.h"

namespace vudar {

PushPermissionStatus resolvePushPermissionStatus(PushAuthorizationState state)
{
    switch (state) {
    case PushAuthorizationState::authorized:
    case PushAuthorizationState::provisional:
        return PushPermissionStatus::enabled;
    case PushAuthorizationState::notDetermined:
        return PushPermissionStatus::notRequested;
    case PushAuthorizationState::denied:
    case PushAuthorizationState::deniedPermanently:
        return PushPermissionStatus::denied;
    }
    // The switch has no default, so a compiler can warn about a new state without a case; a value
    // outside the enumerators ends here.
    return PushPermissionStatus::unavailable;
}

NotificationPermissionProbe::NotificationPermissionProbe() : m_state(std::make_shared<State>()) {}

QCoro::Task<PushPermissionStatus> NotificationPermissionProbe::refresh(PermissionRead read,
                                                                      std::function<void(PushPermissionStatus)> sink)
{
    return run(m_state, std::move(read), std::move(sink));
}

QCoro::Task<PushPermissionStatus> NotificationPermissionProbe::run(std::shared_ptr<State> state, PermissionRead read,
                                                                   std::function<void(PushPermissionStatus)> sink)
{
    // The number must be taken before the first wait, as it records the order of starting, not of
    // finishing.
    const quint64 generation = ++state->generation;
    PushPermissionStatus status = PushPermissionStatus::unavailable;
    try {
        status = co_await read();
    } catch (...) {
        status = PushPermissionStatus::unavailable;
    }
    if (state->generation == generation) {
        state->latest = std::make_pair(generation, status);
        if (sink)
            sink(status);
        co_return status;
    }
    // Say reads 1 and 2 overlap. If 2 ends first, latest carries number 2 and read 1 returns that
    // status without calling its sink. If 1 ends first, nothing is recorded for 2 yet and read 1
    // answers unavailable.
    if (state->latest && state->latest->first == state->generation)
        co_return state->latest->second;
    co_return PushPermissionStatus::unavailable;
}

NotificationPermissionPrompt &NotificationPermissionPrompt::shared()
{
    static NotificationPermissionPrompt prompt;
    return prompt;
}

QCoro::Task<PushPermissionStatus> NotificationPermissionPrompt::request(std::function<QCoro::Task<void>()> beforePrompt,
                                                                        PermissionRead read, PermissionRead prompt)
{
    // A caller that joins gets the result of the first caller's functions; its own three are
    // dropped unused.
    if (m_running->isNull())
        *m_running = rt::Shared<PushPermissionStatus>(
            runThenForget(m_running, std::move(beforePrompt), std::move(read), std::move(prompt)));
    return m_running->get();
}

QCoro::Task<PushPermissionStatus> NotificationPermissionPrompt::runThenForget(
    std::shared_ptr<rt::Shared<PushPermissionStatus>> slot, std::function<QCoro::Task<void>()> beforePrompt,
    PermissionRead read, PermissionRead prompt)
{
    // Held until it ends, however it ends; forgotten on a later turn so that the slot is set
    // before it is cleared even when everything completes at once.
    std::exception_ptr error;
    PushPermissionStatus status = PushPermissionStatus::unavailable;
    try {
        status = co_await run(std::move(beforePrompt), std::move(read), std::move(prompt));
    } catch (...) {
        error = std::current_exception();
    }
    co_await rt::delay(std::chrono::milliseconds(0));
    *slot = {};
    // Rethrown only after the slot is cleared, so sharers of this run see the failure and the next
    // request starts afresh.
    if (error)
        std::rethrow_exception(error);
    co_return status;
}

QCoro::Task<PushPermissionStatus> NotificationPermissionPrompt::run(std::function<QCoro::Task<void>()> beforePrompt,
                                                                    PermissionRead read, PermissionRead prompt)
{
    const PushPermissionStatus current = co_await read();
    // A user who has already answered sees neither the preparation nor the prompt.
    if (current != PushPermissionStatus::notRequested)
        co_return current;
    if (beforePrompt)
        co_await beforePrompt();
    co_return co_await prompt();
}

} // namespace vudar
