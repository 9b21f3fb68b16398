#pragma once

#include "runtime/shared.h"

#include <QCoroTask>

#include <deque>
#include <memory>
#include <type_traits>
#include <utility>

namespace vudar::rt {

namespace detail {
template <typename R>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {};
} // namespace detail

// Runs asynchronous actions one after another, first in first out: each starts when the previous
// one has completed with a value or an error, and its caller gets exactly what its action returns
// or throws. An action on an idle queue starts at once, inside run(). The action object is kept
// until its task completes, so a lambda coroutine with captures is safe here. Actions already
// queued still run when the queue is destroyed, and they run whether or not anyone awaits run's
// task. UI thread only.
class SerialQueue {
public:
    SerialQueue() : m_state(std::make_shared<State>()) {}
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    template <typename F>
        requires detail::IsTask<std::invoke_result_t<F &>>::value
    std::invoke_result_t<F &> run(F action) {
        using T = typename std::invoke_result_t<F &>::value_type;
        auto job = std::make_unique<Job<F, T>>(std::move(action));
        Shared<T> result = job->completer.shared();
        m_state->jobs.push_back(std::move(job));
        if (!m_state->running)
            work(m_state);
        return result.get();
    }

    // Nothing running and nothing waiting.
    bool isIdle() const noexcept { return !m_state->running && m_state->jobs.empty(); }

private:
    struct JobBase {
        virtual ~JobBase() = default;
        virtual QCoro::Task<void> run() = 0;
    };
    template <typename F, typename T>
    struct Job final : JobBase {
        explicit Job(F f) : action(std::move(f)) {}
        QCoro::Task<void> run() override {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await action();
                    completer.complete();
                } else {
                    completer.complete(co_await action());
                }
            } catch (...) {
                completer.completeError(std::current_exception());
            }
        }
        F action;
        Completer<T> completer;
    };
    struct State {
        std::deque<std::unique_ptr<JobBase>> jobs;
        bool running = false;
    };

    // One loop drains the queue, so a long run of actions that finish synchronously does not
    // nest one inside the other.
    static QCoro::Task<void> work(std::shared_ptr<State> state) {
        state->running = true;
        while (!state->jobs.empty()) {
            std::unique_ptr<JobBase> job = std::move(state->jobs.front());
            state->jobs.pop_front();
            co_await job->run();
        }
        state->running = false;
    }

    std::shared_ptr<State> m_state;
};

} // namespace vudar::rt
