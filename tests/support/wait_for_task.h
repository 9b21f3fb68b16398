#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace vudar::testing {

namespace detail {

template <typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome, QPointer<QEventLoop> loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value = true;
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (loop)
        loop->quit();
}

} // namespace detail

// Runs the event loop until the task completes and gives its value or rethrows its exception.
// (QCoro::waitFor of QCoro 0.8 never returns when the task throws.) A task still running after
// `limit` makes this throw std::runtime_error; it keeps running, and its late outcome is dropped.
template <typename T>
T waitForTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QEventLoop loop;
    auto outcome = std::make_shared<detail::Outcome<T>>();
    detail::capture(std::move(task), outcome, QPointer<QEventLoop>(&loop));
    if (!outcome->done) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome->done)
        throw std::runtime_error("the task did not complete in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace vudar::testing
