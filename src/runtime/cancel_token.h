#pragma once

#include "runtime/broadcast.h"
#include "runtime/errors.h"

#include <QObject>
#include <QPointer>

#include <concepts>
#include <functional>
#include <memory>

namespace vudar::rt {

// Work that stopped because its cancel token was cancelled.
class CancelledException : public Exception {
public:
    explicit CancelledException(QString message = QStringLiteral("Cancelled")) : Exception(std::move(message)) {}
};

// A cheap copyable handle to one cancellation flag; every copy sees the same state. Cancelling is
// final. Callbacks run synchronously inside cancel(), once, in the order they were registered;
// they must not throw. UI thread only.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const noexcept;
    // Throws rt::CancelledException once cancelled.
    void throwIfCancelled() const;

    // Runs `callback` on cancel, or at once when already cancelled (the subscription is then
    // inactive). Dropping the subscription unregisters it.
    [[nodiscard]] Subscription onCancel(std::function<void()> callback) const;

    // Aborts `target` (a QNetworkReply, a QWebSocket, a socket: any QObject with abort()) on
    // cancel, at once when already cancelled. The link lasts as long as the target and is dropped
    // when the target is destroyed, so attaching many short-lived requests to a long-lived token
    // does not pile up callbacks. A template so that the runtime needs no Qt Network.
    template <typename Abortable>
        requires std::derived_from<Abortable, QObject> && requires(Abortable *target) { target->abort(); }
    void attach(Abortable *target) const {
        if (!target)
            return;
        if (isCancelled()) {
            target->abort();
            return;
        }
        auto link = std::make_shared<Subscription>(onCancel([guard = QPointer<Abortable>(target)] {
            if (guard)
                guard->abort();
        }));
        QObject::connect(target, &QObject::destroyed, [link] { link->cancel(); });
    }

    // The same flag.
    friend bool operator==(const CancelToken &, const CancelToken &) = default;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vudar::rt
