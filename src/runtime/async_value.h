#pragma once

#include "runtime/errors.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vudar::rt {

namespace detail {

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// "Did the value change?" as providers decide it: objects held by shared_ptr compare by
// identity, records by their operator==, and a type without one always counts as changed.
template <typename T>
bool valuesEqual(const T &a, const T &b)
{
    if constexpr (IsSharedPtr<T>::value)
        return a.get() == b.get();
    else if constexpr (std::equality_comparable<T>)
        return bool(a == b);
    else
        return false;
}

} // namespace detail

// The text of a failure as a screen shows it: the message of our own exceptions, what() of any
// other std::exception, a neutral Vietnamese text otherwise.
inline QString errorMessage(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Đã xảy ra lỗi không xác định.");
    }
}

// The state of an asynchronous provider: loading, data or error.
//
// A value that is loading again keeps what it had before (the previous data, or the previous
// error), so a screen can keep showing it: isRefreshing() tells that case from the first load.
// isReloading() is the part of it caused by a change of something the provider watches (for
// instance another signed-in account), where the previous data usually must not be shown.
// An error keeps the previous data too (valueOrNull() still gives it; value() rethrows).
template <typename T>
class AsyncValue {
public:
    using ValueType = T;

    // First loading: no value, no error.
    AsyncValue() = default;

    static AsyncValue loading() { return {}; }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_loading = false;
        v.m_value.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v.m_loading = false;
        v.m_error = std::move(error);
        return v;
    }
    template <typename E>
    static AsyncValue error(E exception) requires std::is_base_of_v<std::exception, E>
    {
        return error(std::make_exception_ptr(std::move(exception)));
    }

    bool isLoading() const { return m_loading; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return bool(m_error); }
    // Settled with data: not loading and no error.
    bool hasData() const { return !m_loading && !m_error && m_value.has_value(); }
    // Loading while keeping an earlier value or error.
    bool isRefreshing() const { return m_loading && (m_value.has_value() || m_error); }
    // Loading again because a watched provider changed.
    bool isReloading() const { return m_loading && m_reloading; }
    // What when() shows as loading: the first load and a reload, not a refresh.
    bool showsLoading() const { return m_loading && (m_reloading || !isRefreshing()); }

    // The value. Rethrows the error in the error state; a StateError while loading without one.
    const T &value() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if (!m_value)
            throw StateError(QStringLiteral("No value yet"));
        return *m_value;
    }
    // The current or previous value, or null. Points into this object.
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    std::exception_ptr error() const { return m_error; }
    QString errorMessage() const { return rt::errorMessage(m_error); }
    template <typename E>
    bool errorIs() const
    {
        if (!m_error)
            return false;
        try {
            std::rethrow_exception(m_error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }

    // Loading again, keeping the value and error of this one.
    AsyncValue toLoading(bool reloading = false) const
    {
        AsyncValue v = *this;
        v.m_loading = true;
        v.m_reloading = reloading;
        return v;
    }
    // An error that keeps the value of this one.
    AsyncValue toError(std::exception_ptr error) const
    {
        AsyncValue v = *this;
        v.m_loading = false;
        v.m_reloading = false;
        v.m_error = std::move(error);
        return v;
    }

    // Same state with the value transformed (previous values included).
    template <typename F>
    auto map(F &&f) const -> AsyncValue<std::invoke_result_t<F, const T &>>
    {
        using R = std::invoke_result_t<F, const T &>;
        AsyncValue<R> out;
        out.m_loading = m_loading;
        out.m_reloading = m_reloading;
        out.m_error = m_error;
        if (m_value)
            out.m_value.emplace(f(*m_value));
        return out;
    }

    // One of three callbacks. A refresh keeps showing the previous data or error; the first load
    // and a reload caused by a watched provider show loading.
    template <typename OnData, typename OnError, typename OnLoading>
    auto when(OnData &&onData, OnError &&onError, OnLoading &&onLoading) const
    {
        if (showsLoading())
            return onLoading();
        if (m_error)
            return onError(m_error);
        return onData(*m_value);
    }

    friend bool operator==(const AsyncValue &a, const AsyncValue &b)
    {
        if (a.m_loading != b.m_loading || a.m_reloading != b.m_reloading || a.m_error != b.m_error
            || a.m_value.has_value() != b.m_value.has_value())
            return false;
        return !a.m_value || detail::valuesEqual(*a.m_value, *b.m_value);
    }

private:
    template <typename>
    friend class AsyncValue;

    bool m_loading = true;
    bool m_reloading = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace vudar::rt
