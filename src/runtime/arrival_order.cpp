/*
 * Keeps a queue of turns numbered by ticket, where a turn's place is its ticket minus the front
 * ticket. The turns share the queue's state, so they stay usable after the ArrivalOrder is gone.
 */
#include "runtime/arrival_order.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vudar::rt {

ArrivalOrder::Turn ArrivalOrder::arrive()
{
    State &state = *m_state;
    const quint64 ticket = state.front + quint64(state.turns.size());
    state.turns.emplace_back();
    return Turn(m_state, ticket);
}

Shared<void> ArrivalOrder::Turn::reached() const
{
    if (isReached())
        return Shared<void>::fromValue();
    Slot &slot = m_state->turns[std::size_t(m_ticket - m_state->front)];
    // Made on first use and then shared by repeated calls for the same turn.
    if (!slot.waiter)
        slot.waiter.emplace();
    return slot.waiter->shared();
}

void ArrivalOrder::Turn::release()
{
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    if (!state)
        return;
    state->turns[std::size_t(m_ticket - state->front)].released = true;
    // With tickets 5, 6 and 7, releasing 6 first only marks it and front stays 5. Releasing 5 then
    // removes both, front becomes 7, and that turn's waiter is woken.
    while (!state->turns.empty() && state->turns.front().released) {
        state->turns.pop_front();
        ++state->front;
    }
    if (state->turns.empty() || !state->turns.front().waiter)
        return;
    const Completer<void> next = *std::exchange(state->turns.front().waiter, std::nullopt);
    // Posted: the caller that released goes on first, up to its next wait.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [next] { next.complete(); }, Qt::QueuedConnection);
    else
        next.complete();
}

} // namespace vudar::rt
