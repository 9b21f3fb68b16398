#pragma once

// Internals of the provider container: identities, build scopes and the graph nodes that hold
// each provider's state. Include "runtime/provider.h" instead.

#include "runtime/async_value.h"
#include "runtime/broadcast.h"
#include "runtime/cancel_token.h"
#include "runtime/errors.h"

#include <QCoroTask>
#include <QHash>
#include <QtGlobal>

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vudar::rt {

class ProviderContainer;
class Ref;

namespace detail {

class ElementBase;

// ---------------------------------------------------------------------------------------------
// Identity: the address of the provider (or family) global, plus the key of a family member.

// Qt's qHash overloads are named here, so that how a key hashes never depends on what the
// including file declared first: a qHash of the project's own namespace, seen before this header,
// would hide Qt's overloads for built-in types (they have no namespace to be found through), and
// one key would hash two ways in two files, which makes two providers of it and lets the release
// of one drop the other's entry. A key type's own qHash is still found next to the type.
namespace key_hash {
using ::qHash;

template <typename Key>
concept QtHashable = requires(const Key &k) {
    { qHash(k, std::size_t(0)) } -> std::convertible_to<std::size_t>;
};

template <typename Key>
std::size_t of(const Key &key)
{
    return qHash(key, std::size_t(0));
}
} // namespace key_hash

template <typename Key>
concept StdHashable = requires(const Key &k) {
    { std::hash<Key>{}(k) } -> std::convertible_to<std::size_t>;
};
template <typename Key>
concept FamilyKey = std::equality_comparable<Key> && std::copy_constructible<Key>
    && (key_hash::QtHashable<Key> || StdHashable<Key>);

template <FamilyKey Key>
std::size_t hashKey(const Key &key)
{
    if constexpr (key_hash::QtHashable<Key>)
        return key_hash::of(key);
    else
        return std::hash<Key>{}(key);
}

class KeyBase {
public:
    virtual ~KeyBase() = default;
    // Only called for keys of the same family, so of the same type.
    virtual bool equals(const KeyBase &other) const = 0;
    std::size_t hash() const { return m_hash; }

protected:
    explicit KeyBase(std::size_t hash) : m_hash(hash) {}

private:
    std::size_t m_hash;
};

template <typename Key>
class KeyHolder final : public KeyBase {
public:
    explicit KeyHolder(Key k) : KeyBase(hashKey(k)), key(std::move(k)) {}
    bool equals(const KeyBase &other) const override
    {
        return bool(key == static_cast<const KeyHolder &>(other).key);
    }
    const Key key;
};

struct ProviderId {
    const void *origin = nullptr;
    std::shared_ptr<const KeyBase> key;

    friend bool operator==(const ProviderId &a, const ProviderId &b)
    {
        if (a.origin != b.origin)
            return false;
        if (a.key == b.key)
            return true;
        return a.key && b.key && a.key->equals(*b.key);
    }
};

struct ProviderIdHash {
    std::size_t operator()(const ProviderId &id) const noexcept
    {
        std::size_t h = std::hash<const void *>{}(id.origin);
        if (id.key)
            h ^= id.key->hash() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

// Base of every provider and family global: they are identified by address, so they are
// neither copied nor assigned (moving is allowed while they are being declared).
class ProviderOrigin {
public:
    ProviderOrigin(const ProviderOrigin &) = delete;
    ProviderOrigin &operator=(const ProviderOrigin &) = delete;
    ProviderOrigin &operator=(ProviderOrigin &&) = delete;
    bool isAutoDispose() const { return m_autoDispose; }

protected:
    ProviderOrigin() = default;
    ProviderOrigin(ProviderOrigin &&) = default;
    ~ProviderOrigin() = default;
    bool m_autoDispose = false;
};

// ---------------------------------------------------------------------------------------------
// One build of a provider (or, for a notifier, the provider's whole life). Everything registered
// on it is released together when the build is superseded or the provider released.

class BuildScope {
public:
    BuildScope(std::weak_ptr<ElementBase> element, quint64 generation, bool life)
        : m_element(std::move(element)), m_generation(generation), m_life(life) {}
    BuildScope(const BuildScope &) = delete;
    BuildScope &operator=(const BuildScope &) = delete;
    ~BuildScope();

    // Still the provider's current build (or, for the life scope, the provider is still alive).
    bool isActive() const { return m_active; }
    bool isLife() const { return m_life; }
    quint64 generation() const { return m_generation; }
    std::shared_ptr<ElementBase> element() const { return m_element.lock(); }

    void addDisposer(std::function<void()> callback);
    void hold(Subscription subscription);
    // Observation hooks: the provider lost its last observer, or gained one again after that.
    void addCancelHook(std::function<void()> callback);
    void addResumeHook(std::function<void()> callback);
    void observationChanged(bool observed);
    // Cancelled first when the scope is disposed (already cancelled if it was).
    CancelToken cancelToken();

    // Called by the container: deactivate at once, dispose later.
    void deactivate() { m_active = false; }
    void dispose();

private:
    std::weak_ptr<ElementBase> m_element;
    quint64 m_generation;
    bool m_life;
    bool m_active = true;
    bool m_disposed = false;
    std::optional<CancelToken> m_cancelToken;
    std::vector<std::function<void()>> m_disposers;
    std::vector<std::function<void()>> m_cancelHooks;
    std::vector<std::function<void()>> m_resumeHooks;
};

// ---------------------------------------------------------------------------------------------
// A node of the provider graph. The graph logic lives in ProviderContainer; elements hold the
// data and the typed state.

enum class Staleness { fresh, check, dirty };
enum class BuildCause { first, refresh, reload };

struct DependentEdge {
    ElementBase *dependent;
    quint64 generation; // the dependent's build that made this edge
    bool full = false;
    // Each returns whether its selected part changed; null `next` means an error state.
    std::vector<std::function<bool(const void *next)>> selectors;
};

class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(ProviderContainer &container, ProviderId id, bool autoDispose)
        : m_container(&container), m_id(std::move(id)), m_autoDispose(autoDispose) {}
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;
    virtual ~ElementBase();

    ProviderContainer &container() const { return *m_container; }
    const ProviderId &id() const { return m_id; }
    bool isDisposed() const { return m_disposed; }
    bool isBuilding() const { return m_building; }
    quint64 generation() const { return m_generation; }
    const std::shared_ptr<BuildScope> &currentScope() const { return m_scope; }
    // Created on first use; lives until the provider is released.
    std::shared_ptr<BuildScope> lifeScope();

    // Awaitable that resumes on the next state change or on disposal.
    auto nextChange()
    {
        struct Awaiter {
            ElementBase *element;
            bool await_ready() const noexcept { return element->m_disposed; }
            void await_suspend(std::coroutine_handle<> h) { element->m_waiters.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    // Keeps an auto-disposed provider alive while a caller awaits it.
    void addHold();
    void removeHold();

protected:
    virtual void performBuild(const std::shared_ptr<BuildScope> &scope, BuildCause cause) = 0;
    // Applies the state that the synchronous part of a build produced.
    virtual void commitPending() = 0;
    virtual void dropState() = 0;

    void stateChanged(const void *next);
    void listenerAdded();
    void listenerRemoved();
    void wakeWaiters();
    void reportListenerFailure(std::exception_ptr error) const;

private:
    friend class vudar::rt::ProviderContainer;

    ProviderContainer *m_container;
    ProviderId m_id;
    bool m_autoDispose;

    std::shared_ptr<BuildScope> m_scope;
    std::shared_ptr<BuildScope> m_lifeScope;
    quint64 m_generation = 0;
    Staleness m_staleness = Staleness::dirty;
    BuildCause m_dirtyCause = BuildCause::first;
    bool m_built = false;
    bool m_building = false;
    bool m_disposed = false;
    bool m_queued = false;
    int m_depth = 0;
    int m_listeners = 0;
    int m_holds = 0;
    // Observed (listeners, holds or dependents) when last looked at; cancelled: it has lost
    // them all since it was observed, so the next observer resumes it.
    bool m_observed = false;
    bool m_cancelled = false;

    std::vector<ElementBase *> m_dependencies;
    std::vector<DependentEdge> m_dependents;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// ---------------------------------------------------------------------------------------------
// Typed state and listeners.

// What a read of a state that is not there says: which provider's, and why, so that the
// reader can be found from a log.
StateError noStateYet(const std::type_info &state, bool building, bool disposed);

template <typename S>
class StateElement : public ElementBase {
public:
    using State = S;
    using ChangeCallback = std::function<void(const std::optional<S> &previous, const S &next)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;

    StateElement(ProviderContainer &container, ProviderId id, bool autoDispose)
        : ElementBase(container, std::move(id), autoDispose) {}

    bool hasState() const { return m_state.has_value(); }
    // The state, or the failure of a synchronous build rethrown.
    const S &stateOrThrow() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if (!m_state)
            throw noStateYet(typeid(S), isBuilding(), isDisposed());
        return *m_state;
    }
    // Includes a state set during the running build that is not applied yet.
    const S *latestState() const
    {
        if (m_hasPending)
            return m_pendingState ? &*m_pendingState : nullptr;
        return m_state ? &*m_state : nullptr;
    }

    void setState(S next) { put(std::optional<S>(std::move(next)), nullptr); }
    void setError(std::exception_ptr error) { put(std::nullopt, std::move(error)); }

    Subscription addListener(ChangeCallback onChange, ErrorCallback onError)
    {
        auto entry = std::make_shared<Listener>(Listener{std::move(onChange), std::move(onError), true});
        m_listeners.push_back(entry);
        listenerAdded();
        std::weak_ptr<ElementBase> weakSelf = weak_from_this();
        std::weak_ptr<Listener> weakEntry = entry;
        return Subscription([weakSelf, weakEntry] {
            auto e = weakEntry.lock();
            if (!e || !e->active)
                return;
            e->active = false;
            auto self = std::static_pointer_cast<StateElement>(weakSelf.lock());
            if (!self || self->isDisposed())
                return;
            std::erase(self->m_listeners, e);
            self->listenerRemoved();
        });
    }

protected:
    void commitPending() override
    {
        if (!m_hasPending)
            return;
        m_hasPending = false;
        apply(std::exchange(m_pendingState, std::nullopt), std::exchange(m_pendingError, nullptr));
    }
    void dropState() override
    {
        m_state.reset();
        m_error = nullptr;
        m_pendingState.reset();
        m_hasPending = false;
        for (auto &l : m_listeners)
            l->active = false;
        m_listeners.clear();
    }

private:
    struct Listener {
        ChangeCallback onChange;
        ErrorCallback onError;
        bool active;
    };

    void put(std::optional<S> next, std::exception_ptr error)
    {
        if (isDisposed())
            return;
        if (isBuilding()) {
            m_pendingState = std::move(next);
            m_pendingError = std::move(error);
            m_hasPending = true;
            return;
        }
        apply(std::move(next), std::move(error));
    }

    void apply(std::optional<S> next, std::exception_ptr error)
    {
        bool changed;
        if (error)
            changed = error != m_error;
        else
            changed = m_error || !m_state || !valuesEqual(*m_state, *next);
        // The value the listeners are being told about is about to move out of m_state.
        const bool toldValueMoves = changed && m_notifying && m_state && m_told == &*m_state;
        std::optional<S> previous = std::move(m_state);
        m_state = std::move(next);
        m_error = std::move(error);
        if (!changed)
            return;
        stateChanged(m_state ? &*m_state : nullptr);
        if (m_notifying) {
            // A listener changed the state: the others hear of it once they have heard of the
            // change being told, so that each listener hears every change in order. Copied, as
            // the state may change again before then.
            Change &later = m_later.emplace_back(Change{std::move(previous), m_state, m_error});
            if (toldValueMoves)
                m_told = &*later.previous;
            return;
        }
        m_notifying = true;
        m_told = m_state ? &*m_state : nullptr;
        tell(previous, m_error);
        // A deque: what is queued while one entry is told leaves the others where they are.
        for (std::size_t i = 0; i < m_later.size() && !isDisposed(); ++i) {
            Change &change = m_later[i];
            m_told = change.next ? &*change.next : nullptr;
            tell(change.previous, change.error);
        }
        m_later.clear();
        m_told = nullptr;
        m_notifying = false;
        wakeWaiters();
    }

    // One change to every listener; m_told is read for each, since a listener may move it. The
    // error is a copy: a listener may replace m_error.
    void tell(const std::optional<S> &previous, const std::exception_ptr error)
    {
        const auto snapshot = m_listeners;
        for (const auto &l : snapshot) {
            if (!l->active || isDisposed())
                continue;
            try {
                if (error) {
                    if (l->onError)
                        l->onError(error);
                } else if (l->onChange) {
                    l->onChange(previous, *m_told);
                }
            } catch (...) {
                reportListenerFailure(std::current_exception());
            }
        }
    }

    struct Change {
        std::optional<S> previous;
        std::optional<S> next;
        std::exception_ptr error;
    };

    std::optional<S> m_state;
    std::exception_ptr m_error;
    std::optional<S> m_pendingState;
    std::exception_ptr m_pendingError;
    bool m_hasPending = false;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    bool m_notifying = false;
    const S *m_told = nullptr;
    std::deque<Change> m_later;
};

// ---------------------------------------------------------------------------------------------
// Asynchronous state: loading while a build runs, keeping what was there before.

template <typename T>
class AsyncElement : public StateElement<AsyncValue<T>> {
public:
    AsyncElement(ProviderContainer &container, ProviderId id, bool autoDispose)
        : StateElement<AsyncValue<T>>(container, std::move(id), autoDispose) {}

    // Result of the build that owns `scope` (or a value it streams); dropped when that build was
    // superseded, or when the state was set from outside while the build ran.
    void finish(const BuildScope &scope, AsyncValue<T> result, bool fromBuild = true)
    {
        if (!scope.isActive() || this->isDisposed() || (fromBuild && m_resultDropped))
            return;
        const AsyncValue<T> *current = this->latestState();
        if (result.hasError() && current)
            result = current->toError(result.error());
        this->setState(std::move(result));
    }

    // A value set from outside the build (an asynchronous notifier): the running build's own
    // result no longer counts.
    void setManualState(AsyncValue<T> value)
    {
        m_resultDropped = true;
        this->setState(std::move(value));
    }

protected:
    void startLoading(BuildCause cause)
    {
        m_resultDropped = false;
        const AsyncValue<T> *current = this->latestState();
        this->setState(current ? current->toLoading(cause == BuildCause::reload) : AsyncValue<T>::loading());
    }

    // Waits for the build's task without blocking; `keep` holds whatever the running build
    // refers to (its Ref, its notifier) until the task has finished.
    static QCoro::Task<> track(std::weak_ptr<AsyncElement> element, std::shared_ptr<BuildScope> scope,
                               std::shared_ptr<void> keep, QCoro::Task<T> task)
    {
        std::optional<AsyncValue<T>> result;
        try {
            result.emplace(AsyncValue<T>::data(co_await task));
        } catch (...) {
            result.emplace(AsyncValue<T>::error(std::current_exception()));
        }
        keep.reset();
        if (auto e = element.lock())
            e->finish(*scope, std::move(*result));
    }

    void runTask(const std::shared_ptr<BuildScope> &scope, std::shared_ptr<void> keep, QCoro::Task<T> task)
    {
        auto self = std::static_pointer_cast<AsyncElement>(this->shared_from_this());
        track(self, scope, std::move(keep), std::move(task));
    }

private:
    bool m_resultDropped = false;
};

// Holds an auto-disposed provider while a coroutine awaits it.
class HoldGuard {
public:
    explicit HoldGuard(std::shared_ptr<ElementBase> element) : m_element(std::move(element)) { m_element->addHold(); }
    HoldGuard(const HoldGuard &) = delete;
    HoldGuard &operator=(const HoldGuard &) = delete;
    ~HoldGuard() { m_element->removeHold(); }

private:
    std::shared_ptr<ElementBase> m_element;
};

// Waits until the asynchronous state is settled (not loading) and gives its value or error.
template <typename T>
QCoro::Task<T> awaitSettled(std::shared_ptr<AsyncElement<T>> element)
{
    if (!element || element->isDisposed())
        throw StateError(QStringLiteral("The provider was disposed"));
    HoldGuard hold(element);
    while (true) {
        if (element->isDisposed())
            throw StateError(QStringLiteral("The provider was disposed"));
        const AsyncValue<T> &state = element->stateOrThrow();
        if (!state.isLoading())
            co_return state.value();
        co_await element->nextChange();
    }
}

} // namespace detail
} // namespace vudar::rt
