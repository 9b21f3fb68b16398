#pragma once

#include "core/network/api_failure.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <type_traits>

namespace vudar::widgets {

// A write's screen leaves its busy state through its ApiFailure path only, so a write fails with
// nothing else: an ApiFailure passes unchanged (its kind too), and any other error (an answer a
// reader could not take, a state error, an allocation) becomes `failure`, the write's own.
[[noreturn]] void rethrowAsWriteFailure(std::exception_ptr error, const ApiFailure &failure);

// Awaits a write and fails, if it fails, only with an ApiFailure; `failure` is the write's own,
// the shared "invalid answer" failure where it names none.
template <class T>
QCoro::Task<T> guardWrite(QCoro::Task<T> write, ApiFailure failure = ApiFailure::invalidResponse())
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(write);
            co_return;
        } else {
            T value = co_await std::move(write);
            co_return value;
        }
    } catch (...) {
        error = std::current_exception();
    }
    rethrowAsWriteFailure(error, failure);
}

} // namespace vudar::widgets
