#pragma once

// Ref and ProviderContainer. Include "runtime/provider.h", which explains the rules.

#include "runtime/provider_element.h"
#include "runtime/provider_listenable.h"

#include <QObject>

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace vudar::rt {

// The container's answer to a failed build. Only one exists: a failure is kept as the provider's
// error until the provider is invalidated or something it watches changes.
enum class RetryPolicy { noAutomaticRetry };

struct ListenOptions {
    // Call the callback at once with (no previous value, current value).
    bool fireImmediately = false;
    // Failures of synchronous providers (asynchronous ones carry them in their AsyncValue).
    std::function<void(std::exception_ptr)> onError = {};
};

// Replaces a provider's build in one container (test seams, start-up configuration). Made by
// rt::overrideWithValue and rt::overrideWith.
class ProviderOverride {
public:
    ProviderOverride(const void *origin, std::shared_ptr<const void> build)
        : m_origin(origin), m_build(std::move(build)) {}
    const void *origin() const { return m_origin; }
    const std::shared_ptr<const void> &build() const { return m_build; }

private:
    const void *m_origin;
    std::shared_ptr<const void> m_build;
};

namespace detail {

template <typename V, typename F>
std::function<void(const std::optional<V> &, const V &)> adaptListener(F &&f)
{
    using Fn = std::remove_cvref_t<F>;
    if constexpr (std::is_invocable_v<Fn &, const std::optional<V> &, const V &>) {
        return std::forward<F>(f);
    } else {
        static_assert(std::is_invocable_v<Fn &, const V &>,
                      "a listener takes (const std::optional<V> &previous, const V &next) or (const V &next)");
        return [f = std::forward<F>(f)](const std::optional<V> &, const V &next) mutable { f(next); };
    }
}

struct ContainerAccess;

} // namespace detail

// The handle a build gets to the container. Cheap to copy; a copy refers to the same build, so
// an asynchronous build may keep one across co_await (a build that takes `Ref &` is given one
// that lives until its task has finished). Once the build is superseded or the provider
// released, mounted() is false and everything but mounted() and onDispose throws StateError.
class Ref {
public:
    explicit Ref(std::shared_ptr<detail::BuildScope> scope) : m_scope(std::move(scope)) {}

    // Reads and depends: the provider of this Ref is rebuilt when the value changes.
    template <typename L>
    auto watch(const L &listenable) const;
    // Reads once, without depending.
    template <typename L>
    auto read(const L &listenable) const;
    // Calls back on each change for as long as this build lasts (replaced by the next build).
    template <typename L, typename F>
    void listen(const L &listenable, F &&onChange, ListenOptions options = {}) const;
    template <typename L>
    void invalidate(const L &listenable) const;
    // Watches an asynchronous provider and waits for its settled value (throws its error).
    template <typename L>
    auto watchFuture(const L &listenable) const;

    // Runs when this build is superseded or the provider released, after the replacement was
    // built, dependents first; callbacks of one build run in the order they were added.
    void onDispose(std::function<void()> callback) const;
    // Cancels the subscription at that point.
    void onDispose(Subscription subscription) const;
    // Runs when the last listener, watcher or dependent goes (an auto-disposed provider is then
    // released at the end of the turn unless one comes back), and when one comes back after that.
    void onCancel(std::function<void()> callback) const;
    void onResume(std::function<void()> callback) const;

    // Rebuilds this provider: soon when something listens to it, else on its next read.
    void invalidateSelf() const;
    // Still the provider's current build (for a notifier's own Ref: the provider is alive).
    bool mounted() const { return m_scope && m_scope->isActive(); }
    // Cancelled when this build's disposal starts (superseded or released): attach the build's
    // requests to it.
    CancelToken cancelToken() const;
    ProviderContainer &container() const;

private:
    friend struct detail::ContainerAccess;
    std::shared_ptr<detail::ElementBase> activeElement(bool forWatch) const;
    std::shared_ptr<detail::BuildScope> m_scope;
};

// Holds the state of every provider read through it. Lives on the UI thread; see provider.h.
class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {},
                               RetryPolicy retryPolicy = RetryPolicy::noAutomaticRetry);
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;
    // Disposes every provider, dependents first.
    ~ProviderContainer();

    // The current value, built if needed. A synchronous provider's failure is rethrown.
    template <typename L>
    auto read(const L &listenable);
    // Calls back on each change of the value (previous, next) until the subscription ends.
    template <typename L, typename F>
    [[nodiscard]] Subscription listen(const L &listenable, F &&onChange, ListenOptions options = {});
    // Marks the provider (or every member of a family) for a rebuild: before the next turn of
    // the event loop when something listens to it, else on its next read.
    template <typename L>
    void invalidate(const L &listenable);
    // Rebuilds now. Asynchronous providers give a task of the new value (or its error),
    // synchronous ones the new value.
    template <typename L>
    auto refresh(const L &listenable);
    // The settled value of an asynchronous provider, waiting for the running build.
    template <typename L>
    auto readFuture(const L &listenable);
    // Whether the provider currently has state in this container.
    template <typename L>
    bool exists(const L &listenable) const;

    RetryPolicy retryPolicy() const { return m_retryPolicy; }
    // Runs pending rebuilds now instead of at the end of the turn.
    void flush();
    // Disposes every provider, dependents first; afterwards the container refuses to read.
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    friend struct detail::ContainerAccess;
    friend class detail::ElementBase;

    // Groups a piece of work; the builds it superseded are disposed when the outermost ends.
    class Batch {
    public:
        explicit Batch(ProviderContainer &container);
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        ~Batch();

    private:
        ProviderContainer &m_container;
    };

    template <typename Source>
    std::shared_ptr<typename Source::Element> elementFor(const Source &source);
    detail::ElementBase *find(const detail::ProviderId &id) const;
    const std::shared_ptr<const void> *findOverride(const void *origin) const;
    void checkAlive() const;

    void ensureFresh(detail::ElementBase &element);
    void rebuild(detail::ElementBase &element, detail::BuildCause cause);
    void markDirty(detail::ElementBase &element, detail::BuildCause cause);
    void markDependentsForCheck(detail::ElementBase &element);
    void dependencyChanged(detail::ElementBase &element, const void *next);
    void addDependency(detail::ElementBase &dependent, detail::ElementBase &dependency, bool full,
                       std::function<bool(const void *)> selector);
    void unlinkDependency(detail::ElementBase &dependent, detail::ElementBase &dependency);
    void raiseDepth(detail::ElementBase &element, int depth);
    void invalidateOrigin(const void *origin);
    bool isActive(const detail::ElementBase &element) const;
    void maybeUnused(detail::ElementBase &element);
    // Runs the cancel or resume hooks when the element lost its last observer or regained one.
    void observationChanged(detail::ElementBase &element);
    void enqueue(detail::ElementBase &element);
    void scheduleTurnEnd();
    void runTurnEnd();
    void disposeUnused();
    void release(detail::ElementBase &element);
    void retire(const std::shared_ptr<detail::BuildScope> &scope, int depth);
    void drainDisposals();

    struct Retired {
        int depth;
        quint64 order;
        std::shared_ptr<detail::BuildScope> scope;
    };

    std::unordered_map<detail::ProviderId, std::shared_ptr<detail::ElementBase>, detail::ProviderIdHash> m_elements;
    std::unordered_map<const void *, std::shared_ptr<const void>> m_overrides;
    RetryPolicy m_retryPolicy;
    std::unique_ptr<QObject> m_context; // receiver of the end-of-turn call
    std::vector<std::shared_ptr<detail::ElementBase>> m_pending;
    std::vector<std::shared_ptr<detail::ElementBase>> m_disposeCandidates;
    std::vector<Retired> m_retired;
    quint64 m_retireOrder = 0;
    int m_batchDepth = 0;
    bool m_draining = false;
    bool m_turnEndScheduled = false;
    bool m_disposed = false;
};

namespace detail {

// The one door from templates into the container's graph.
struct ContainerAccess {
    template <typename Source>
    static auto elementFor(ProviderContainer &c, const Source &s)
    {
        return c.elementFor(s);
    }
    static const std::shared_ptr<const void> *findOverride(const ProviderContainer &c, const void *origin)
    {
        return c.findOverride(origin);
    }
    static void ensureFresh(ProviderContainer &c, ElementBase &e) { c.ensureFresh(e); }
    static void addDependency(ProviderContainer &c, ElementBase &dependent, ElementBase &dependency, bool full,
                              std::function<bool(const void *)> selector)
    {
        c.addDependency(dependent, dependency, full, std::move(selector));
    }
    static void maybeUnused(ProviderContainer &c, ElementBase &e) { c.maybeUnused(e); }
    static void invalidateElement(ProviderContainer &c, ElementBase &e) { c.markDirty(e, BuildCause::refresh); }
    static void checkAlive(const ProviderContainer &c) { c.checkAlive(); }
    static std::shared_ptr<ElementBase> activeElement(const Ref &ref, bool forWatch) { return ref.activeElement(forWatch); }
    static const std::shared_ptr<BuildScope> &scope(const Ref &ref) { return ref.m_scope; }

    // The typed value a listenable gives from its source's element.
    template <typename L, typename E>
    static auto get(const L &l, E &element)
    {
        if constexpr (DerivedListenable<L>)
            return l.get(element);
        else
            return typename L::State(element.stateOrThrow());
    }
};

// Builds the (previous, next) handler on the source's state for a listenable.
template <typename L>
auto sourceHandler(const L &l, const std::function<void(const std::optional<typename L::State> &,
                                                         const typename L::State &)> &callback,
                   const typename SourceOf<L>::Element &element)
{
    using S = typename SourceOf<L>::State;
    using V = typename L::State;
    using Handler = std::function<void(const std::optional<S> &, const S &)>;
    if constexpr (DerivedListenable<L>) {
        static_assert(SelectedListenable<L>, "only a provider or a select of one can be listened to");
        auto last = std::make_shared<std::optional<V>>();
        if (element.hasState())
            last->emplace(l.pick(element.stateOrThrow()));
        auto pick = l.picker();
        return std::pair{Handler([pick, last, callback](const std::optional<S> &, const S &next) {
                             V value = pick(next);
                             if (*last && valuesEqual(**last, value))
                                 return;
                             std::optional<V> previous = std::exchange(*last, value);
                             callback(previous, value);
                         }),
                         last};
    } else {
        return std::pair{Handler(callback), std::shared_ptr<std::optional<V>>()};
    }
}

} // namespace detail

// --- Ref ---------------------------------------------------------------------------------------

template <typename L>
auto Ref::watch(const L &listenable) const
{
    using Access = detail::ContainerAccess;
    auto self = activeElement(true);
    ProviderContainer &c = self->container();
    auto element = Access::elementFor(c, detail::sourceOf(listenable));
    Access::ensureFresh(c, *element);
    if constexpr (detail::SelectedListenable<L>) {
        using V = typename L::State;
        using S = typename detail::SourceOf<L>::State;
        std::optional<V> seen;
        if (element->hasState())
            seen.emplace(listenable.pick(element->stateOrThrow()));
        auto pick = listenable.picker();
        Access::addDependency(c, *self, *element, false,
                              [pick, seen](const void *next) mutable {
                                  if (!next)
                                      return true;
                                  V value = pick(*static_cast<const S *>(next));
                                  const bool changed = !seen || !detail::valuesEqual(*seen, value);
                                  seen.emplace(std::move(value));
                                  return changed;
                              });
        if (!seen)
            element->stateOrThrow(); // rethrows the failure
        return std::move(*seen);
    } else {
        // A notifier handle never changes: depending on it only keeps the provider alive.
        Access::addDependency(c, *self, *element, !detail::DerivedListenable<L>, {});
        return Access::get(listenable, *element);
    }
}

template <typename L>
auto Ref::read(const L &listenable) const
{
    activeElement(false);
    return container().read(listenable);
}

template <typename L, typename F>
void Ref::listen(const L &listenable, F &&onChange, ListenOptions options) const
{
    activeElement(false);
    auto subscription = container().listen(listenable, std::forward<F>(onChange), std::move(options));
    m_scope->hold(std::move(subscription));
}

template <typename L>
void Ref::invalidate(const L &listenable) const
{
    activeElement(false);
    container().invalidate(listenable);
}

template <typename L>
auto Ref::watchFuture(const L &listenable) const
{
    using Source = detail::SourceOf<L>;
    static_assert(detail::IsAsyncValue<typename Source::State>::value, "watchFuture needs an asynchronous provider");
    watch(detail::sourceOf(listenable));
    return container().readFuture(listenable);
}

// --- ProviderContainer -------------------------------------------------------------------------

template <typename Source>
std::shared_ptr<typename Source::Element> ProviderContainer::elementFor(const Source &source)
{
    using Element = typename Source::Element;
    auto id = source.providerId();
    if (auto *existing = find(id)) {
        if (!existing->isDisposed())
            return std::static_pointer_cast<Element>(existing->shared_from_this());
        // A released element has no state to give: its provider starts afresh.
        m_elements.erase(id);
    }
    std::shared_ptr<Element> element = source.createElement(*this);
    m_elements.emplace(std::move(id), element);
    return element;
}

template <typename L>
auto ProviderContainer::read(const L &listenable)
{
    checkAlive();
    Batch batch(*this);
    auto element = elementFor(detail::sourceOf(listenable));
    ensureFresh(*element);
    maybeUnused(*element);
    return detail::ContainerAccess::get(listenable, *element);
}

template <typename L, typename F>
Subscription ProviderContainer::listen(const L &listenable, F &&onChange, ListenOptions options)
{
    using V = typename L::State;
    checkAlive();
    Batch batch(*this);
    auto element = elementFor(detail::sourceOf(listenable));
    ensureFresh(*element);
    auto callback = detail::adaptListener<V>(std::forward<F>(onChange));
    auto [handler, selected] = detail::sourceHandler(listenable, callback, *element);
    auto subscription = element->addListener(std::move(handler), options.onError);
    if (options.fireImmediately) {
        const V *current = nullptr;
        std::exception_ptr failure;
        try {
            if constexpr (detail::DerivedListenable<L>) {
                if (!*selected)
                    element->stateOrThrow();
                current = &**selected;
            } else {
                current = &element->stateOrThrow();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (current)
            callback(std::nullopt, *current);
        else if (options.onError)
            options.onError(failure);
        else
            std::rethrow_exception(failure);
    }
    return subscription;
}

template <typename L>
void ProviderContainer::invalidate(const L &listenable)
{
    checkAlive();
    Batch batch(*this);
    if constexpr (detail::FamilyListenable<L>) {
        invalidateOrigin(&listenable);
    } else {
        if (auto *element = find(detail::sourceOf(listenable).providerId()))
            markDirty(*element, detail::BuildCause::refresh);
    }
}

template <typename L>
auto ProviderContainer::refresh(const L &listenable)
{
    using Source = detail::SourceOf<L>;
    checkAlive();
    if constexpr (detail::IsAsyncValue<typename Source::State>::value) {
        static_assert(!detail::DerivedListenable<L>, "refresh the provider itself");
        Batch batch(*this);
        auto element = elementFor(listenable);
        if (element->m_built)
            markDirty(*element, detail::BuildCause::refresh);
        ensureFresh(*element);
        return detail::awaitSettled<typename Source::State::ValueType>(element);
    } else {
        invalidate(listenable);
        return read(listenable);
    }
}

template <typename L>
auto ProviderContainer::readFuture(const L &listenable)
{
    using Source = detail::SourceOf<L>;
    static_assert(detail::IsAsyncValue<typename Source::State>::value, "readFuture needs an asynchronous provider");
    checkAlive();
    Batch batch(*this);
    auto element = elementFor(detail::sourceOf(listenable));
    ensureFresh(*element);
    return detail::awaitSettled<typename Source::State::ValueType>(element);
}

template <typename L>
bool ProviderContainer::exists(const L &listenable) const
{
    return find(detail::sourceOf(listenable).providerId()) != nullptr;
}

} // namespace vudar::rt
