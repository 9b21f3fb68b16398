#pragma once

// Notifier providers: a state held by an object whose methods change it. Include
// "runtime/provider.h", which explains the rules.

#include "runtime/provider_kinds.h"

namespace vudar::rt {

namespace detail {
template <typename N, typename T>
class NotifierElement;
template <typename N, typename T>
class AsyncNotifierElement;

} // namespace detail

// Base of a synchronous notifier: `T build(Ref &)` gives the state, rebuilt when what it watches
// changes (the notifier object itself stays for the provider's life).
//
// A member coroutine keeps the object alive with `auto self = shared_from_this();` and checks
// attached() after each co_await before it touches the state or other providers.
template <typename T>
class ProviderNotifier : public std::enable_shared_from_this<ProviderNotifier<T>> {
public:
    using State = T;

    ProviderNotifier() = default;
    ProviderNotifier(const ProviderNotifier &) = delete;
    ProviderNotifier &operator=(const ProviderNotifier &) = delete;
    virtual ~ProviderNotifier() = default;

    // The current state; rethrows a failed build.
    const T &state() const { return element("state")->stateOrThrow(); }
    // The provider is alive and this is still its notifier.
    bool attached() const
    {
        auto e = m_element.lock();
        return e && !e->isDisposed();
    }

protected:
    virtual T build(Ref &ref) = 0;

    // Notifies dependents and listeners when `next` differs from the current state.
    void setState(T next) { element("setState")->setState(std::move(next)); }
    template <typename F>
    void update(F &&f)
    {
        setState(std::forward<F>(f)(state()));
    }
    // Valid for the provider's life: read, listen, invalidate (not watch).
    Ref ref() const
    {
        auto e = m_element.lock();
        return Ref(e && !e->isDisposed() ? e->lifeScope() : nullptr);
    }
    void invalidateSelf() const { ref().invalidateSelf(); }

private:
    template <typename, typename>
    friend class detail::NotifierElement;

    std::shared_ptr<detail::StateElement<T>> element(const char *what) const
    {
        auto e = m_element.lock();
        if (!e || e->isDisposed())
            throw StateError(QStringLiteral("%1 on a notifier that is no longer attached").arg(QLatin1String(what)));
        return e;
    }

    std::weak_ptr<detail::StateElement<T>> m_element;
};

// Base of an asynchronous notifier: `QCoro::Task<T> build(Ref)` gives the first state; methods
// then set AsyncValue<T> states. Setting the state while the build runs drops that build's result.
template <typename T>
class AsyncProviderNotifier : public std::enable_shared_from_this<AsyncProviderNotifier<T>> {
public:
    using Value = T;
    using State = AsyncValue<T>;

    AsyncProviderNotifier() = default;
    AsyncProviderNotifier(const AsyncProviderNotifier &) = delete;
    AsyncProviderNotifier &operator=(const AsyncProviderNotifier &) = delete;
    virtual ~AsyncProviderNotifier() = default;

    const AsyncValue<T> &state() const { return element("state")->stateOrThrow(); }
    bool attached() const
    {
        auto e = m_element.lock();
        return e && !e->isDisposed();
    }
    // The settled value of the current state (waits for a running build).
    QCoro::Task<T> future() const
    {
        return detail::awaitSettled<T>(m_element.lock());
    }

protected:
    // A coroutine: take everything by value; the Ref stays usable (check ref.mounted()).
    virtual QCoro::Task<T> build(Ref ref) = 0;

    void setState(AsyncValue<T> next) { element("setState")->setManualState(std::move(next)); }
    void setData(T value) { setState(AsyncValue<T>::data(std::move(value))); }
    // An error that keeps the previous value.
    void setError(std::exception_ptr error) { setState(state().toError(std::move(error))); }
    // Data computed from the current value (throws when there is none).
    template <typename F>
    void update(F &&f)
    {
        setData(std::forward<F>(f)(state().value()));
    }
    Ref ref() const
    {
        auto e = m_element.lock();
        return Ref(e && !e->isDisposed() ? e->lifeScope() : nullptr);
    }
    void invalidateSelf() const { ref().invalidateSelf(); }

private:
    template <typename, typename>
    friend class detail::AsyncNotifierElement;

    std::shared_ptr<detail::AsyncElement<T>> element(const char *what) const
    {
        auto e = m_element.lock();
        if (!e || e->isDisposed())
            throw StateError(QStringLiteral("%1 on a notifier that is no longer attached").arg(QLatin1String(what)));
        return e;
    }

    std::weak_ptr<detail::AsyncElement<T>> m_element;
};

namespace detail {

template <typename N, typename T>
class NotifierElement final : public StateElement<T> {
    static_assert(std::is_base_of_v<ProviderNotifier<T>, N>, "N derives from rt::ProviderNotifier<T>");

public:
    using Build = std::function<std::shared_ptr<N>()>;
    NotifierElement(ProviderContainer &container, ProviderId id, bool autoDispose, Build factory)
        : StateElement<T>(container, std::move(id), autoDispose), m_factory(std::move(factory)) {}

    const std::shared_ptr<N> &notifier() const { return m_notifier; }

protected:
    void performBuild(const std::shared_ptr<BuildScope> &scope, BuildCause) override
    {
        try {
            if (!m_notifier) {
                m_notifier = m_factory();
                static_cast<ProviderNotifier<T> &>(*m_notifier).m_element =
                    std::static_pointer_cast<StateElement<T>>(this->shared_from_this());
            }
            Ref ref(scope);
            this->setState(static_cast<ProviderNotifier<T> &>(*m_notifier).build(ref));
        } catch (...) {
            this->setError(std::current_exception());
        }
    }
    void dropState() override
    {
        StateElement<T>::dropState();
        if (m_notifier)
            static_cast<ProviderNotifier<T> &>(*m_notifier).m_element.reset();
        m_notifier.reset();
    }

private:
    Build m_factory;
    std::shared_ptr<N> m_notifier;
};

template <typename N, typename T>
class AsyncNotifierElement final : public AsyncElement<T> {
    static_assert(std::is_base_of_v<AsyncProviderNotifier<T>, N>, "N derives from rt::AsyncProviderNotifier<T>");

public:
    using Build = std::function<std::shared_ptr<N>()>;
    AsyncNotifierElement(ProviderContainer &container, ProviderId id, bool autoDispose, Build factory)
        : AsyncElement<T>(container, std::move(id), autoDispose), m_factory(std::move(factory)) {}

    const std::shared_ptr<N> &notifier() const { return m_notifier; }

protected:
    void performBuild(const std::shared_ptr<BuildScope> &scope, BuildCause cause) override
    {
        this->startLoading(cause);
        QCoro::Task<T> task;
        try {
            if (!m_notifier) {
                m_notifier = m_factory();
                static_cast<AsyncProviderNotifier<T> &>(*m_notifier).m_element =
                    std::static_pointer_cast<AsyncElement<T>>(this->shared_from_this());
            }
            task = static_cast<AsyncProviderNotifier<T> &>(*m_notifier).build(Ref(scope));
        } catch (...) {
            this->finish(*scope, AsyncValue<T>::error(std::current_exception()));
            return;
        }
        // The running build is a member coroutine: keep its object alive until it finishes.
        this->runTask(scope, m_notifier, std::move(task));
    }
    void dropState() override
    {
        AsyncElement<T>::dropState();
        if (m_notifier)
            static_cast<AsyncProviderNotifier<T> &>(*m_notifier).m_element.reset();
        m_notifier.reset();
    }

private:
    Build m_factory;
    std::shared_ptr<N> m_notifier;
};

template <typename N, typename T>
struct NotifierKind {
    static constexpr bool isNotifier = true;
    using State = T;
    using Element = NotifierElement<N, T>;
    using Notifier = N;
    using Build = std::function<std::shared_ptr<N>()>;
    template <typename Key>
    using FamilyBuild = std::function<std::shared_ptr<N>(Key)>;
    template <typename Key>
    static Build bind(const FamilyBuild<Key> *build, Key key)
    {
        return [build, key = std::move(key)] { return (*build)(key); };
    }
};

template <typename N, typename T>
struct AsyncNotifierKind {
    static constexpr bool isNotifier = true;
    using State = AsyncValue<T>;
    using Element = AsyncNotifierElement<N, T>;
    using Notifier = N;
    using Build = std::function<std::shared_ptr<N>()>;
    template <typename Key>
    using FamilyBuild = std::function<std::shared_ptr<N>(Key)>;
    template <typename Key>
    static Build bind(const FamilyBuild<Key> *build, Key key)
    {
        return [build, key = std::move(key)] { return (*build)(key); };
    }
};

} // namespace detail

// State T held by a notifier N (derived from rt::ProviderNotifier<T>). Default: N is
// default-constructed; otherwise give a factory.
template <typename N, typename T = typename N::State>
class NotifierProvider : public detail::RootProvider<detail::NotifierKind<N, T>> {
    using Base = detail::RootProvider<detail::NotifierKind<N, T>>;

public:
    NotifierProvider() : Base([] { return std::make_shared<N>(); }) {}
    explicit NotifierProvider(typename Base::Build factory) : Base(std::move(factory)) {}
    NotifierProvider autoDispose() &&
    {
        this->m_autoDispose = true;
        return std::move(*this);
    }
    // One notifier per key: `std::shared_ptr<N> factory(Key)`.
    template <typename Key>
    static auto family(typename detail::NotifierKind<N, T>::template FamilyBuild<Key> factory)
    {
        return detail::ProviderFamily<detail::NotifierKind<N, T>, Key>(std::move(factory));
    }
};

// State AsyncValue<T> held by an asynchronous notifier N (derived from rt::AsyncProviderNotifier<T>).
template <typename N, typename T = typename N::Value>
class AsyncNotifierProvider : public detail::RootProvider<detail::AsyncNotifierKind<N, T>> {
    using Base = detail::RootProvider<detail::AsyncNotifierKind<N, T>>;

public:
    AsyncNotifierProvider() : Base([] { return std::make_shared<N>(); }) {}
    explicit AsyncNotifierProvider(typename Base::Build factory) : Base(std::move(factory)) {}
    AsyncNotifierProvider autoDispose() &&
    {
        this->m_autoDispose = true;
        return std::move(*this);
    }
    template <typename Key>
    static auto family(typename detail::AsyncNotifierKind<N, T>::template FamilyBuild<Key> factory)
    {
        return detail::ProviderFamily<detail::AsyncNotifierKind<N, T>, Key>(std::move(factory));
    }
};

} // namespace vudar::rt
