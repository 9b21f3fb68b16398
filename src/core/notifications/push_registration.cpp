/*
 * Runs one registration attempt at a time over a state held by shared pointer, so its coroutines
 * can outlive the PushRegistration object. A refresh starts an attempt or joins the running one
 * and asks for a follow-up. The attempt loads a token, passes it to the registrar, reports the
 * outcome and, after a transient failure, arms a timer that refreshes again. Setting stopped ends
 * this loop: after an await the attempt checks it before it reports or schedules more.
 */
#include "core/notifications/push_registration.h"

#include "core/network/api_client.h"

namespace vudar {

bool canRetryRegistration(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &f) {
        // Tested before isRecoverable, so a conflict ends the retries even when the failure also
        // counts as recoverable.
        if (f.is<DirectorAttendanceRegistrationConflict>())
            return false;
        if (f.isRecoverable())
            return true;
        std::optional<int> status = f.statusCode();
        // An HttpException is judged by the transport error and the status it carries, the latter
        // replacing the outer status. With no recoverable cause, 503 gives true and 422 gives
        // false; a missing status equals none of the three refused codes and gives true.
        if (const auto *http = dynamic_cast<const HttpException *>(&f)) {
            if (ApiFailure::recoverableTransport(http->error()))
                return true;
            status = http->error().status;
        }
        return !(status == 401 || status == 403 || status == 422);
    } catch (...) {
        return true;
    }
}

struct PushRegistration::State {
    TokenLoader tokenLoader;
    Registrar registrar;
    StateSink stateSink;
    RetryTest retryTest;
    std::vector<std::chrono::seconds> delays;
    std::shared_ptr<rt::Clock> clock;

    rt::Shared<void> running;
    rt::ClockTimer retryTimer;
    std::optional<QString> pendingToken;
    bool rerunRequested = false;
    bool stopped = false;
    int attempts = 0;

    void report(PushRegistrationState value) const
    {
        if (stateSink)
            stateSink(value);
    }
};

std::vector<std::chrono::seconds> PushRegistration::standardDelays()
{
    using std::chrono::seconds;
    return {seconds(2), seconds(5), seconds(15), seconds(60), seconds(300)};
}

PushRegistration::PushRegistration(TokenLoader tokenLoader, Registrar registrar, StateSink stateSink, RetryTest retryTest,
                                   std::vector<std::chrono::seconds> retryDelays, std::shared_ptr<rt::Clock> clock)
    : m_state(std::make_shared<State>())
{
    m_state->tokenLoader = std::move(tokenLoader);
    m_state->registrar = std::move(registrar);
    m_state->stateSink = std::move(stateSink);
    m_state->retryTest = std::move(retryTest);
    m_state->delays = std::move(retryDelays);
    m_state->clock = clock ? std::move(clock) : rt::Clock::system();
}

PushRegistration::~PushRegistration()
{
    // An attempt still running holds the state; it ends without reporting or retrying.
    m_state->stopped = true;
    m_state->retryTimer.cancel();
}

QCoro::Task<void> PushRegistration::refresh(std::optional<QString> token)
{
    return refreshOf(m_state, std::move(token));
}

QCoro::Task<void> PushRegistration::stop()
{
    return stopOf(m_state);
}

bool PushRegistration::isStopped() const
{
    return m_state->stopped;
}

int PushRegistration::attemptCount() const
{
    return m_state->attempts;
}

QCoro::Task<void> PushRegistration::refreshOf(std::shared_ptr<State> state, std::optional<QString> token)
{
    if (state->stopped)
        co_return;
    if (token && !token->isEmpty())
        state->pendingToken = token;
    if (!state->running.isNull()) {
        state->rerunRequested = true;
        const rt::Shared<void> joined = state->running;
        co_await joined.settled();
        co_return;
    }
    state->retryTimer.cancel();
    rt::Completer<void> done;
    // A QCoro task starts at once and may end, clearing running, before attempt returns. So
    // running is set first, and a local copy is kept to await.
    const rt::Shared<void> started = done.shared();
    state->running = started;
    attempt(state, done);
    co_await started.settled();
}

QCoro::Task<void> PushRegistration::attempt(std::shared_ptr<State> state, rt::Completer<void> done)
{
    state->report(PushRegistrationState::registering);
    std::exception_ptr failure;
    try {
        const std::optional<QString> loaded = co_await state->tokenLoader();
        if (!state->stopped) {
            std::optional<QString> token = loaded;
            // When the loader yields none, a pending token is dropped instead of sent, and the
            // attempt ends as idle.
            if (loaded && state->pendingToken)
                token = state->pendingToken;
            state->pendingToken.reset();
            if (!token || token->isEmpty()) {
                state->report(PushRegistrationState::idle);
            } else {
                co_await state->registrar(*token);
                if (!state->stopped) {
                    state->attempts = 0;
                    state->report(PushRegistrationState::registered);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !state->stopped) {
        const bool retry = state->retryTest ? state->retryTest(failure) : true;
        if (!retry) {
            state->report(PushRegistrationState::unavailable);
        } else {
            state->report(PushRegistrationState::retrying);
            std::chrono::seconds wait = ceilingDelay;
            // With the standard delays, the first failure waits 2 seconds and raises attempts from
            // 0 to 1; the fifth waits 300 and raises it to 5. From then on the 900-second ceiling
            // applies and the count stays at 5.
            if (state->attempts < int(state->delays.size()))
                wait = state->delays[size_t(state->attempts++)];
            // The state owns the timer, so a strong pointer in its callback would form a cycle and
            // keep both alive.
            std::weak_ptr<State> weak = state;
            state->retryTimer = state->clock->singleShot(wait, [weak] {
                if (auto alive = weak.lock())
                    refreshOf(alive, std::nullopt);
            });
        }
    }
    // Cleared before the waiters are released, so a refresh made by one of them starts a new
    // attempt instead of joining this finished one.
    state->running = {};
    done.complete();
    // After a failure this follow-up also cancels the retry timer just armed, so the two do not
    // both run.
    if (state->rerunRequested && !state->stopped) {
        state->rerunRequested = false;
        refreshOf(state, std::nullopt);
    }
}

QCoro::Task<void> PushRegistration::stopOf(std::shared_ptr<State> state)
{
    state->stopped = true;
    state->rerunRequested = false;
    state->pendingToken.reset();
    state->retryTimer.cancel();
    const rt::Shared<void> running = state->running;
    co_await running.settled();
}

} // namespace vudar
