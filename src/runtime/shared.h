#pragma once

#include "runtime/errors.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>

#include <concepts>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace vudar::rt {

template <typename T = void>
class Shared;
template <typename T = void>
class Completer;

namespace detail {

struct SharedVoid {};
template <typename T>
using SharedStored = std::conditional_t<std::is_void_v<T>, SharedVoid, T>;

// One suspended coroutine waiting for a result; it lives inside that coroutine's frame.
struct SharedWaiter {
    std::coroutine_handle<> handle;
    bool queued = false;
};

// The result slot behind Shared and Completer: pending, then a value or an exception, once.
template <typename T>
class SharedState : public std::enable_shared_from_this<SharedState<T>> {
public:
    bool isReady() const noexcept { return m_result.index() != 0; }
    bool hasException() const noexcept { return m_result.index() == 2; }

    template <typename... Args>
    bool setValue(Args &&...args) {
        if (isReady())
            return false;
        m_result.template emplace<1>(std::forward<Args>(args)...);
        resumeWaiters();
        return true;
    }

    bool setException(std::exception_ptr error) {
        if (isReady())
            return false;
        m_result.template emplace<2>(std::move(error));
        resumeWaiters();
        return true;
    }

    // A copy of the value for each waiter, or the one stored exception rethrown.
    T result() const {
        if (const auto *error = std::get_if<2>(&m_result))
            std::rethrow_exception(*error);
        if constexpr (!std::is_void_v<T>)
            return std::get<1>(m_result);
    }

    void enqueue(SharedWaiter *waiter) {
        waiter->queued = true;
        m_waiters.push_back(waiter);
    }
    void dequeue(SharedWaiter *waiter) noexcept {
        std::erase(m_waiters, waiter);
        waiter->queued = false;
    }

private:
    // Waiters resume in the order they arrived, each after the previous one has suspended again
    // or finished. The queue is consumed one entry at a time because a resumed waiter may drop
    // the last handle to this state, start new waits (they find the result and do not queue) or
    // end another waiter's frame (which then leaves the queue from its destructor).
    void resumeWaiters() {
        const auto keepAlive = this->shared_from_this();
        while (!m_waiters.empty()) {
            SharedWaiter *next = m_waiters.front();
            m_waiters.pop_front();
            next->queued = false;
            next->handle.resume();
        }
    }

    std::variant<std::monostate, SharedStored<T>, std::exception_ptr> m_result;
    std::deque<SharedWaiter *> m_waiters;
};

template <typename T, bool Rethrows>
class SharedAwaiter {
public:
    explicit SharedAwaiter(std::shared_ptr<SharedState<T>> state) noexcept : m_state(std::move(state)) {}
    // Copied only before it suspends (some compilers copy the operand of co_await); a copy
    // starts with its own, unqueued waiter entry.
    SharedAwaiter(const SharedAwaiter &other) noexcept : m_state(other.m_state) {}
    SharedAwaiter &operator=(const SharedAwaiter &) = delete;
    ~SharedAwaiter() {
        if (m_waiter.queued)
            m_state->dequeue(&m_waiter);
    }

    bool await_ready() const noexcept { return !m_state || m_state->isReady(); }
    void await_suspend(std::coroutine_handle<> handle) {
        m_waiter.handle = handle;
        m_state->enqueue(&m_waiter);
    }
    auto await_resume() const {
        if constexpr (Rethrows) {
            if (!m_state)
                throw StateError(QStringLiteral("Awaited an empty rt::Shared"));
            return m_state->result();
        }
    }

private:
    std::shared_ptr<SharedState<T>> m_state;
    SharedWaiter m_waiter;
};

template <typename T>
QCoro::Task<void> settleInto(QCoro::Task<T> task, Completer<T> target);

} // namespace detail

// A copyable handle to one pending or completed result that any number of coroutines may await,
// at the same time or later: each gets a copy of the value, or the same exception rethrown.
// Awaiting a completed one does not suspend. UI thread only.
//
//   rt::Shared<Session> m_opening;                    // an open shared by concurrent callers
//   if (m_opening.isNull()) m_opening = rt::Shared<Session>(open());
//   Session session = co_await m_opening;
template <typename T>
class Shared {
public:
    using value_type = T;

    Shared() = default;

    // Takes over the (already running) task and records its outcome. The task runs to its end
    // even when every handle is dropped.
    explicit Shared(QCoro::Task<T> task);

    static Shared fromValue(detail::SharedStored<T> value) requires(!std::is_void_v<T>) {
        Completer<T> completer;
        completer.complete(std::move(value));
        return completer.shared();
    }
    static Shared fromValue() requires std::is_void_v<T> {
        Completer<T> completer;
        completer.complete();
        return completer.shared();
    }
    static Shared fromException(std::exception_ptr error) {
        Completer<T> completer;
        completer.completeError(std::move(error));
        return completer.shared();
    }

    bool isNull() const noexcept { return !m_state; }
    bool isReady() const noexcept { return m_state && m_state->isReady(); }
    bool hasException() const noexcept { return m_state && m_state->hasException(); }

    // `co_await shared` gives the value or rethrows; a null handle throws rt::StateError.
    detail::SharedAwaiter<T, true> operator co_await() const noexcept { return detail::SharedAwaiter<T, true>(m_state); }
    // The same as a task (it holds its own copy of this handle).
    QCoro::Task<T> get() const { return wait(*this); }
    // `co_await shared.settled()` waits for completion and never throws (a null handle is settled).
    detail::SharedAwaiter<T, false> settled() const noexcept { return detail::SharedAwaiter<T, false>(m_state); }

    // Same result slot (the "is this still the request I started" check of single-flight maps).
    friend bool operator==(const Shared &, const Shared &) = default;

private:
    friend class Completer<T>;
    explicit Shared(std::shared_ptr<detail::SharedState<T>> state) noexcept : m_state(std::move(state)) {}

    static QCoro::Task<T> wait(Shared self) { co_return co_await self; }

    std::shared_ptr<detail::SharedState<T>> m_state;
};

// The producing side of a Shared: completes it by hand, once; later completions are ignored and
// return false. When the last copy goes without completing, waiters get rt::StateError on a later
// turn of the event loop rather than hanging for ever (or at once without an application object).
template <typename T>
class Completer {
public:
    Completer() : m_core(std::make_shared<Core>()) {}

    bool complete(detail::SharedStored<T> value) const requires(!std::is_void_v<T>) { return m_core->state->setValue(std::move(value)); }
    bool complete() const requires std::is_void_v<T> { return m_core->state->setValue(); }
    bool completeError(std::exception_ptr error) const { return m_core->state->setException(std::move(error)); }
    template <typename E>
        requires std::derived_from<std::decay_t<E>, std::exception>
    bool completeError(E &&error) const {
        return completeError(std::make_exception_ptr(std::forward<E>(error)));
    }

    bool isCompleted() const noexcept { return m_core->state->isReady(); }
    Shared<T> shared() const { return Shared<T>(m_core->state); }

private:
    struct Core {
        std::shared_ptr<detail::SharedState<T>> state = std::make_shared<detail::SharedState<T>>();
        Core() = default;
        Core(const Core &) = delete;
        Core &operator=(const Core &) = delete;
        ~Core() {
            if (state->isReady() || state.use_count() == 1)
                return;
            // Not from this destructor: waiters would resume inside whatever is tearing down.
            auto error = std::make_exception_ptr(StateError(QStringLiteral("The result was abandoned before it was completed")));
            if (auto *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [state = state, error] { state->setException(error); }, Qt::QueuedConnection);
            else
                state->setException(error);
        }
    };
    std::shared_ptr<Core> m_core;
};

template <typename T>
Shared<T>::Shared(QCoro::Task<T> task) {
    Completer<T> completer;
    m_state = completer.shared().m_state;
    detail::settleInto(std::move(task), std::move(completer));
}

namespace detail {

// Waits for a task and hands its outcome to a completer; started and left to run on its own.
template <typename T>
QCoro::Task<void> settleInto(QCoro::Task<T> task, Completer<T> target) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            target.complete();
        } else {
            target.complete(co_await task);
        }
    } catch (...) {
        target.completeError(std::current_exception());
    }
}

} // namespace detail

} // namespace vudar::rt
