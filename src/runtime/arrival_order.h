#pragma once

#include "runtime/shared.h"

#include <QtGlobal>

#include <deque>
#include <memory>
#include <optional>

namespace vudar::rt {

// Lets callers go on in the order they arrived, whatever order their own waits end in. Each takes
// a turn on arrival; once it is ready to go on it checks its turn and, when an earlier caller has
// not released its own yet, waits for it. Turns are released when they go (or by hand).
//
// A turn released while the next one is already waiting wakes that one from the event loop, so
// whatever the released caller does next without waiting (queueing its job, say) comes first.
// UI thread only.
//
//   rt::ArrivalOrder::Turn turn = m_order.arrive();
//   ... waits that may end out of order ...
//   if (!turn.isReached()) { co_await turn.reached(); /* look again */ }
class ArrivalOrder {
    struct Slot {
        bool released = false;
        std::optional<Completer<void>> waiter;
    };
    struct State {
        // The ticket of turns.front(): the oldest turn not yet released.
        quint64 front = 0;
        std::deque<Slot> turns;
    };

public:
    class Turn {
    public:
        Turn(Turn &&other) noexcept : m_state(std::move(other.m_state)), m_ticket(other.m_ticket) {}
        Turn &operator=(Turn &&) = delete;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }

        // Every earlier turn has been released.
        bool isReached() const { return !m_state || m_state->front == m_ticket; }
        // Completes once every earlier turn has been released (at once when they have been).
        Shared<void> reached() const;
        // Idempotent.
        void release();

    private:
        friend class ArrivalOrder;
        Turn(std::shared_ptr<State> state, quint64 ticket) : m_state(std::move(state)), m_ticket(ticket) {}

        std::shared_ptr<State> m_state;
        quint64 m_ticket = 0;
    };

    ArrivalOrder() : m_state(std::make_shared<State>()) {}

    Turn arrive();
    // No turn is held.
    bool isIdle() const { return m_state->turns.empty(); }

private:
    std::shared_ptr<State> m_state;
};

} // namespace vudar::rt
