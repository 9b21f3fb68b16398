/*
 * Keeps one cancelled flag and one value-less stream in a state that the copies of a token share.
 * cancel() sets the flag, signals the stream and closes it.
 */
#include "runtime/cancel_token.h"

namespace vudar::rt {

struct CancelToken::State {
    bool cancelled = false;
    Broadcast<> onCancel;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const {
    const auto state = m_state; // a callback may destroy this handle
    if (state->cancelled)
        return;
    // Set before the callbacks run: one that calls cancel() again returns early, and one that
    // registers another callback gets it run at once.
    state->cancelled = true;
    state->onCancel.add();
    state->onCancel.close();
}

bool CancelToken::isCancelled() const noexcept {
    return m_state->cancelled;
}

void CancelToken::throwIfCancelled() const {
    if (m_state->cancelled)
        throw CancelledException();
}

Subscription CancelToken::onCancel(std::function<void()> callback) const {
    if (m_state->cancelled) {
        callback();
        return {};
    }
    return m_state->onCancel.listen(std::move(callback));
}

} // namespace vudar::rt
