#pragma once

#include "runtime/clock.h"
#include "runtime/shared.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vudar {

enum class PushRegistrationState {
    idle,        // nothing to register, or not started
    registering,
    registered,
    retrying,    // a transient failure; a retry is scheduled
    unavailable, // a permanent failure
};

// Whether a failed registration is worth another try: not after an attendance registration
// conflict, nor after a 401, 403 or 422 answer unless the failure is a recoverable one.
bool canRetryRegistration(const std::exception_ptr &failure);

// A single-flight registrar of one push token with the backend: reads the token, sends it, reports
// its state and retries transient failures after 2, 5, 15, 60 and 300 seconds, then every 900
// seconds, until a success starts the sequence again. Any number of refreshes during an attempt
// fold into one further attempt. UI thread only.
class PushRegistration {
public:
    using TokenLoader = std::function<QCoro::Task<std::optional<QString>>()>;
    using Registrar = std::function<QCoro::Task<void>(QString token)>;
    using StateSink = std::function<void(PushRegistrationState)>;
    using RetryTest = std::function<bool(const std::exception_ptr &)>;

    static std::vector<std::chrono::seconds> standardDelays();
    // The wait after the delays are used up.
    static constexpr std::chrono::seconds ceilingDelay{900};

    PushRegistration(TokenLoader tokenLoader, Registrar registrar, StateSink stateSink, RetryTest retryTest,
                     std::vector<std::chrono::seconds> retryDelays, std::shared_ptr<rt::Clock> clock = rt::Clock::system());
    PushRegistration(const PushRegistration &) = delete;
    PushRegistration &operator=(const PushRegistration &) = delete;
    ~PushRegistration();

    // Starts an attempt, or joins the running one and asks for one more after it. A non-empty
    // token replaces the loaded one for the next attempt only. Resolves when the started or joined
    // attempt has ended; never fails.
    QCoro::Task<void> refresh(std::optional<QString> token = std::nullopt);
    // Stops for good; resolves when a running attempt has ended.
    QCoro::Task<void> stop();

    bool isStopped() const;
    // Failed attempts counted for the back-off since the last success.
    int attemptCount() const;

private:
    struct State;
    static QCoro::Task<void> refreshOf(std::shared_ptr<State> state, std::optional<QString> token);
    static QCoro::Task<void> attempt(std::shared_ptr<State> state, rt::Completer<void> done);
    static QCoro::Task<void> stopOf(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace vudar
