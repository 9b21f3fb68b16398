#pragma once

#include "runtime/shared.h"

#include <QCoroTask>

#include <deque>
#include <memory>
#include <optional>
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
        if (isIdle())
            return runNow(std::move(job));
        Shared<T> result = job->completer.emplace().shared();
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
        // Calls the action once; a throw before its task exists becomes that task's failure.
        QCoro::Task<T> &start() {
            if (!task) {
                try {
                    task.emplace(action());
                } catch (...) {
                    task.emplace(Shared<T>::fromException(std::current_exception()).get());
                }
            }
            return *task;
        }
        QCoro::Task<void> run() override {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await start();
                    completer->complete();
                } else {
                    completer->complete(co_await start());
                }
            } catch (...) {
                completer->completeError(std::current_exception());
            }
        }
        F action;
        std::optional<QCoro::Task<T>> task;
        // Made only for a job that is queued: an action over inside run() needs none.
        std::optional<Completer<T>> completer;
    };
    struct State {
        std::deque<std::unique_ptr<JobBase>> jobs;
        bool running = false;
    };

    // The action of an idle queue, started inside run(). Most finish without waiting (a read
    // answered from memory): their own task goes back, and nothing is queued or shared. One that
    // waits becomes the running job, so it completes, and resumes its caller, like any other.
    template <typename F, typename T>
    QCoro::Task<T> runNow(std::unique_ptr<Job<F, T>> job) {
        // Held here: the action may end the queue's owner.
        const std::shared_ptr<State> state = m_state;
        state->running = true;
        QCoro::Task<T> &task = job->start();
        if (task.isReady()) {
            QCoro::Task<T> done = std::move(task);
            // Gone before the next starts, as a queued job would be; while the queue still counts
            // as running, so that what its destruction queues waits its turn.
            job.reset();
            state->running = false;
            // What the action queued meanwhile runs now, in order.
            if (!state->jobs.empty())
                work(state);
            return done;
        }
        Shared<T> result = job->completer.emplace().shared();
        state->jobs.push_front(std::move(job));
        work(state);
        return result.get();
    }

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
