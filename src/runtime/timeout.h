#pragma once

#include "runtime/errors.h"
#include "runtime/shared.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace vudar::rt {

namespace detail {

template <typename T>
QCoro::Task<T> timed(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    Completer<T> outcome;
    detail::settleInto(std::move(task), outcome);
    // The timer lives in this frame: whichever comes first, it is gone once this task resumes.
    QTimer timer;
    if (!outcome.isCompleted()) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [outcome, limit] {
            outcome.completeError(TimeoutException(QStringLiteral("Timed out after %1 ms").arg(limit.count())));
        });
        timer.start(limit);
    }
    co_return co_await outcome.shared();
}

} // namespace detail

// The task's value or exception, or rt::TimeoutException once `limit` has passed. The task is not
// stopped (tasks cannot be): it runs on, and what it produces after the limit is dropped. Pair
// with a CancelToken to stop the work itself.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    // Already over (most local work is): nothing to time, and no timer to make.
    if (task.isReady())
        return task;
    return detail::timed(std::move(task), limit);
}

// Completes after `duration` (a single-shot timer; the event loop keeps running meanwhile).
inline QCoro::Task<void> delay(std::chrono::milliseconds duration) {
    return QCoro::sleepFor(duration);
}

} // namespace vudar::rt
