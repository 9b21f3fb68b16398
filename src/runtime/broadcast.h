#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vudar::rt {

// Cancels a stream listener when destroyed (or on cancel()). Movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription &&other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription &operator=(Subscription &&other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(m_cancel, {}))
            c();
    }
    bool active() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

namespace detail {
struct Unit {};
void reportStreamListenerFailure(const std::exception_ptr &error);
} // namespace detail

// A broadcast stream: every current listener receives each value synchronously, in
// subscription order. A listener added or cancelled while a value is delivered takes
// effect from the next value on; a value added by a listener is delivered once the current one
// has reached every listener. Safe to destroy the stream while subscriptions live.
// A listener that throws is logged; the others still get the value, and add() does not throw.
template <typename T = detail::Unit>
class Broadcast {
public:
    using Listener = std::function<void(const T &)>;

    Broadcast() : m_state(std::make_shared<State>()) {}
    Broadcast(const Broadcast &) = delete;
    Broadcast &operator=(const Broadcast &) = delete;
    ~Broadcast() { close(); }

    [[nodiscard]] Subscription listen(Listener onValue, std::function<void()> onDone = {}) {
        if (m_state->closed) {
            if (onDone)
                onDone();
            return {};
        }
        auto entry = std::make_shared<Entry>(Entry{std::move(onValue), std::move(onDone), true});
        m_state->entries.push_back(entry);
        std::weak_ptr<State> weakState = m_state;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakState, weakEntry] {
            auto e = weakEntry.lock();
            if (!e)
                return;
            e->active = false;
            if (auto s = weakState.lock())
                std::erase(s->entries, e);
        });
    }

    // Value-less streams are listened to with a callback taking nothing.
    [[nodiscard]] Subscription listen(std::function<void()> onEvent) requires std::is_same_v<T, detail::Unit> {
        return listen([cb = std::move(onEvent)](const T &) { cb(); });
    }

    void add(const T &value) {
        if (m_state->closed)
            return;
        auto state = m_state; // a listener may destroy this stream
        if (state->delivering) {
            // Added by a listener: it follows the value being delivered.
            state->later.push_back(value);
            return;
        }
        state->delivering = true;
        deliver(*state, value);
        while (!state->later.empty()) {
            const T next = std::move(state->later.front());
            state->later.pop_front();
            deliver(*state, next);
        }
        state->delivering = false;
    }
    void add() requires std::is_same_v<T, detail::Unit> { add(T{}); }

    // Ends the stream: listeners get their done callback once and are dropped.
    void close() {
        if (!m_state || m_state->closed)
            return;
        m_state->closed = true;
        auto state = m_state;
        auto entries = std::exchange(state->entries, {});
        for (const auto &e : entries) {
            if (e->active && e->onDone) {
                e->active = false;
                call(e->onDone);
            }
            e->active = false;
        }
    }

    bool isClosed() const { return m_state->closed; }
    bool hasListeners() const { return !m_state->entries.empty(); }
    std::size_t listenerCount() const { return m_state->entries.size(); }

private:
    struct State;

    static void deliver(const State &state, const T &value) {
        const auto snapshot = state.entries;
        for (const auto &e : snapshot) {
            if (e->active && e->onValue)
                call(e->onValue, value);
        }
    }

    template <typename F, typename... Args>
    static void call(F &callback, const Args &...args) {
        try {
            callback(args...);
        } catch (...) {
            detail::reportStreamListenerFailure(std::current_exception());
        }
    }

    struct Entry {
        Listener onValue;
        std::function<void()> onDone;
        bool active;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        bool closed = false;
        bool delivering = false;
        std::deque<T> later;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vudar::rt
