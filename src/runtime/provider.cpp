/*
 * Keeps a graph of provider elements up to date inside a container. A change marks an element
 * dirty and its dependents for checking; at the end of the event-loop turn flush() refreshes what
 * is still observed, shallow elements first, and disposeUnused() releases idle auto-dispose
 * elements. ensureFresh() pulls dependencies first, so an element marked only for checking is
 * rebuilt only if one of them changed. A build has its own BuildScope for callbacks; replaced
 * scopes are retired and disposed, deepest first, when the outermost Batch closes. Ref reaches its
 * element through the scope.
 */
#include "runtime/provider.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>

namespace vudar::rt {

Q_LOGGING_CATEGORY(lcProvider, "vudar.runtime.provider")

namespace {

// For failures that must not stop the surrounding loop or escape into the event loop: the error is
// logged and the caller carries on.
void reportFailure(const char *where, const std::exception_ptr &error)
{
    qCCritical(lcProvider).noquote() << where << "failed:" << errorMessage(error);
}

} // namespace

namespace detail {

// Disposal takes precedence in the reason given: with building and disposed both true the text
// says "released". With both false the build ended without setting a state.
StateError noStateYet(const std::type_info &state, bool building, bool disposed)
{
    int status = 0;
    // The demangled name is a malloc buffer owned by the caller, so it is freed below once the
    // QString has its copy; free() accepts null. If demangling fails, the raw type name is used.
    char *name = abi::__cxa_demangle(state.name(), nullptr, nullptr, &status);
    const QString type = QString::fromUtf8(status == 0 && name ? name : state.name());
    std::free(name);
    const char *why = disposed ? "released" : building ? "still building its first state" : "built without a state";
    return StateError(QStringLiteral("The provider has no state yet (%1, %2)").arg(type, QLatin1String(why)));
}

// --- BuildScope ------------------------------------------------------------------------------

BuildScope::~BuildScope()
{
    // A scope that nobody disposed (its container is gone) still releases what it holds.
    dispose();
}

// Disposers run once, in the order they were added, when dispose() is called.
void BuildScope::addDisposer(std::function<void()> callback)
{
    if (m_disposed) {
        // Registered too late: run it at once rather than never.
        if (callback)
            callback();
        return;
    }
    m_disposers.push_back(std::move(callback));
}

void BuildScope::hold(Subscription subscription)
{
    // std::function needs a copyable callable, so the subscription is wrapped in a shared_ptr. On
    // a scope already disposed, addDisposer() runs the lambda at once and the subscription is
    // cancelled right here.
    auto held = std::make_shared<Subscription>(std::move(subscription));
    addDisposer([held] { held->cancel(); });
}

// Unlike a disposer, a hook that arrives after disposal is dropped without being run, as there is
// no later change of observation to report.
void BuildScope::addCancelHook(std::function<void()> callback)
{
    if (!m_disposed && callback)
        m_cancelHooks.push_back(std::move(callback));
}

void BuildScope::addResumeHook(std::function<void()> callback)
{
    if (!m_disposed && callback)
        m_resumeHooks.push_back(std::move(callback));
}

void BuildScope::observationChanged(bool observed)
{
    if (m_disposed)
        return;
    // A copy: a hook may register more or dispose the scope.
    const auto hooks = observed ? m_resumeHooks : m_cancelHooks;
    for (const auto &callback : hooks) {
        // Caught per callback, so one failing hook does not keep the others from running.
        try {
            callback();
        } catch (...) {
            reportFailure(observed ? "A provider's resume callback" : "A provider's cancel callback", std::current_exception());
        }
    }
}

// The token is created on first request. One requested after disposal comes back already
// cancelled, so late work does not start as if the build were current.
CancelToken BuildScope::cancelToken()
{
    if (!m_cancelToken) {
        m_cancelToken.emplace();
        if (m_disposed)
            m_cancelToken->cancel();
    }
    return *m_cancelToken;
}

void BuildScope::dispose()
{
    m_active = false;
    if (m_disposed)
        return;
    // Set before the disposers run: a nested dispose() returns early, and a disposer added from
    // inside a callback runs at once instead of being lost.
    m_disposed = true;
    // Cancelled before the disposers, so they already see the token as cancelled.
    if (m_cancelToken)
        m_cancelToken->cancel();
    m_cancelHooks.clear();
    m_resumeHooks.clear();
    auto disposers = std::exchange(m_disposers, {});
    for (auto &callback : disposers) {
        try {
            if (callback)
                callback();
        } catch (...) {
            reportFailure("A provider's dispose callback", std::current_exception());
        }
    }
}

// --- ElementBase -----------------------------------------------------------------------------

ElementBase::~ElementBase() = default;

// A scope for the element's whole life, made on demand. rebuild() replaces m_scope but leaves this
// one alone; it is retired only when the element is released or the container disposed. Asked for
// after disposal, it starts inactive.
std::shared_ptr<BuildScope> ElementBase::lifeScope()
{
    if (!m_lifeScope) {
        m_lifeScope = std::make_shared<BuildScope>(weak_from_this(), 0, true);
        if (m_disposed)
            m_lifeScope->deactivate();
    }
    return m_lifeScope;
}

void ElementBase::addHold()
{
    // Counted before the container is told, because isActive() reads the counter.
    ++m_holds;
    m_container->observationChanged(*this);
}

void ElementBase::removeHold()
{
    --m_holds;
    // Disposing the container marks its elements disposed, so a hold dropped after that does not
    // reach for the container.
    if (!m_disposed)
        m_container->maybeUnused(*this);
}

void ElementBase::stateChanged(const void *next)
{
    m_container->dependencyChanged(*this, next);
}

void ElementBase::listenerAdded()
{
    ++m_listeners;
    m_container->observationChanged(*this);
}

void ElementBase::listenerRemoved()
{
    --m_listeners;
    m_container->maybeUnused(*this);
}

void ElementBase::wakeWaiters()
{
    // The list is moved out first, because a resumed coroutine may wait again and add to m_waiters
    // during the loop.
    auto waiters = std::exchange(m_waiters, {});
    for (auto handle : waiters)
        handle.resume();
}

void ElementBase::reportListenerFailure(std::exception_ptr error) const
{
    reportFailure("A provider listener", error);
}

} // namespace detail

// --- Ref -------------------------------------------------------------------------------------

std::shared_ptr<detail::ElementBase> Ref::activeElement(bool forWatch) const
{
    if (!mounted())
        throw StateError(QStringLiteral("The provider's build is no longer current"));
    // A watch made outside a build would belong to no generation that a later rebuild could
    // compare and drop.
    if (forWatch && m_scope->isLife())
        throw StateError(QStringLiteral("watch belongs in a build; use read or listen here"));
    // The element is handed out as a shared pointer, so it stays alive while the caller uses it.
    auto element = m_scope->element();
    if (!element || element->isDisposed())
        throw StateError(QStringLiteral("The provider was disposed"));
    return element;
}

ProviderContainer &Ref::container() const
{
    return activeElement(false)->container();
}

// Tied to the scope of one build: the callback runs when that build is replaced or the element
// goes away. A Ref without a scope discards it without running it.
void Ref::onDispose(std::function<void()> callback) const
{
    if (m_scope)
        m_scope->addDisposer(std::move(callback));
}

void Ref::onDispose(Subscription subscription) const
{
    if (m_scope)
        m_scope->hold(std::move(subscription));
}

void Ref::onCancel(std::function<void()> callback) const
{
    if (m_scope)
        m_scope->addCancelHook(std::move(callback));
}

void Ref::onResume(std::function<void()> callback) const
{
    if (m_scope)
        m_scope->addResumeHook(std::move(callback));
}

// Without a scope the token is returned already cancelled, so work started from an empty Ref stops
// at its first check.
CancelToken Ref::cancelToken() const
{
    if (!m_scope) {
        CancelToken cancelled;
        cancelled.cancel();
        return cancelled;
    }
    return m_scope->cancelToken();
}

void Ref::invalidateSelf() const
{
    if (!mounted())
        return; // a superseded build has nothing left to invalidate
    auto element = activeElement(false);
    detail::ContainerAccess::invalidateElement(element->container(), *element);
}

// --- ProviderContainer -----------------------------------------------------------------------

ProviderContainer::Batch::Batch(ProviderContainer &container) : m_container(container)
{
    // Batches nest. When flush() opens one and rebuild() another, the depth goes 1, 2, 1, 0, and
    // retired scopes are disposed only on reaching 0.
    ++m_container.m_batchDepth;
}

ProviderContainer::Batch::~Batch()
{
    if (--m_container.m_batchDepth == 0)
        m_container.drainDisposals();
}

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides, RetryPolicy retryPolicy)
    : m_retryPolicy(retryPolicy), m_context(std::make_unique<QObject>())
{
    // Keyed by origin, so of two overrides for the same provider the later one wins.
    for (auto &o : overrides)
        m_overrides[o.origin()] = o.build();
}

ProviderContainer::~ProviderContainer()
{
    dispose();
}

void ProviderContainer::checkAlive() const
{
    if (m_disposed)
        throw StateError(QStringLiteral("The provider container was disposed"));
}

detail::ElementBase *ProviderContainer::find(const detail::ProviderId &id) const
{
    auto it = m_elements.find(id);
    return it == m_elements.end() ? nullptr : it->second.get();
}

const std::shared_ptr<const void> *ProviderContainer::findOverride(const void *origin) const
{
    auto it = m_overrides.find(origin);
    return it == m_overrides.end() ? nullptr : &it->second;
}

// Brings one element up to date on demand. Say B watches A and C watches B: invalidating A marks
// it dirty and B and C for checking. Refreshing C first refreshes B, which refreshes A. If A
// reports no change, B and C turn fresh without a rebuild; if it does, B becomes dirty and is
// rebuilt, and C follows only if B reports a change too.
void ProviderContainer::ensureFresh(detail::ElementBase &element)
{
    using detail::Staleness;
    // Reached when a build, directly or through other providers, asks for the element that is
    // still being built.
    if (element.m_building)
        throw StateError(QStringLiteral("A provider depends on itself"));
    if (!element.m_built) {
        rebuild(element, detail::BuildCause::first);
        return;
    }
    if (element.m_staleness == Staleness::check) {
        // Pull the dependencies first; one that changes marks this element dirty.
        const auto dependencies = element.m_dependencies;
        for (auto *dependency : dependencies) {
            ensureFresh(*dependency);
            if (element.m_staleness == Staleness::dirty)
                break;
        }
        // No dependency reported a change, so the existing state still holds and the rebuild is
        // skipped.
        if (element.m_staleness == Staleness::check)
            element.m_staleness = Staleness::fresh;
    }
    if (element.m_staleness == Staleness::dirty)
        rebuild(element, element.m_dirtyCause);
}

// Replaces the element's current build. The old scope is deactivated before the new one exists, so
// two builds are never current together, and the new generation number tells edges renewed by this
// build from older ones.
void ProviderContainer::rebuild(detail::ElementBase &element, detail::BuildCause cause)
{
    // Holds back disposal of the old scope, so its callbacks run after the new build and not in
    // the middle of it.
    Batch batch(*this);
    auto keep = element.shared_from_this();
    if (element.m_scope) {
        element.m_scope->deactivate();
        retire(element.m_scope, element.m_depth);
    }
    element.m_scope = std::make_shared<detail::BuildScope>(keep, ++element.m_generation, false);
    // A copy, because the build adds to the list and unlinkDependency() removes from it.
    const auto oldDependencies = element.m_dependencies;
    // Cleared before the build, not after it, so an invalidation that arrives while building marks
    // the element dirty again and is not overwritten.
    element.m_staleness = detail::Staleness::fresh;
    element.m_building = true;
    try {
        element.performBuild(element.m_scope, cause);
    } catch (...) {
        // Builds catch their own failures; this is a failure of the machinery around them.
        reportFailure("A provider build", std::current_exception());
    }
    element.m_building = false;
    element.m_built = true;

    // Dependencies the new build no longer watches are dropped.
    for (auto *dependency : oldDependencies) {
        // A watch repeated by the new build has moved its edge to the new generation. If
        // generation 4 watched A and B and generation 5 watches only A, the edge at B still says 4
        // and is removed.
        auto &edges = dependency->m_dependents;
        auto edge = std::find_if(edges.begin(), edges.end(), [&](const auto &e) { return e.dependent == &element; });
        if (edge != edges.end() && edge->generation != element.m_generation)
            unlinkDependency(element, *dependency);
    }
    // One more than the deepest dependency: dependencies at depths 0 and 2 give 3, and no
    // dependencies give 0.
    int depth = 0;
    for (auto *dependency : element.m_dependencies)
        depth = std::max(depth, dependency->m_depth + 1);
    // Only an increase has to travel on to the dependents. After a decrease they are still deeper
    // than this element, so the order holds.
    if (depth > element.m_depth)
        raiseDepth(element, depth);
    else
        element.m_depth = depth;

    // Comes last, when the edges and the depth already describe the new build.
    element.commitPending();
}

// Only the element itself becomes dirty; what lies above it is marked for checking. The stronger
// cause wins: refresh followed by reload ends as reload, and reload followed by refresh stays
// reload.
void ProviderContainer::markDirty(detail::ElementBase &element, detail::BuildCause cause)
{
    if (element.m_disposed)
        return;
    if (element.m_staleness != detail::Staleness::dirty) {
        element.m_staleness = detail::Staleness::dirty;
        element.m_dirtyCause = cause;
    } else if (cause == detail::BuildCause::reload) {
        // Data that belonged to a previous dependency must not look like a mere refresh.
        element.m_dirtyCause = cause;
    }
    // Queued even if it was dirty before, because flush() may have passed it over while nobody
    // observed it.
    enqueue(element);
    markDependentsForCheck(element);
}

void ProviderContainer::markDependentsForCheck(detail::ElementBase &element)
{
    for (const auto &edge : element.m_dependents) {
        auto *dependent = edge.dependent;
        // Stops at dependents already marked, which also ends the walk early in a diamond: if B
        // and C both watch A and D watches both, D is marked through B and skipped through C.
        if (dependent->m_staleness == detail::Staleness::fresh) {
            dependent->m_staleness = detail::Staleness::check;
            enqueue(*dependent);
            markDependentsForCheck(*dependent);
        }
    }
}

// Decides which dependents a new state concerns. A full watch is hit by every change, a selecting
// one only if a selector returns true for the new state.
void ProviderContainer::dependencyChanged(detail::ElementBase &element, const void *next)
{
    std::vector<detail::ElementBase *> changed;
    for (auto &edge : element.m_dependents) {
        // An edge left from an earlier build of a dependent that is rebuilding does not count.
        if (edge.generation != edge.dependent->m_generation)
            continue;
        // A null next gives selectors nothing to look at, so an edge that has any counts as hit
        // without calling them.
        bool hit = edge.full || (!next && !edge.selectors.empty());
        if (!hit) {
            for (auto &selector : edge.selectors) {
                if (selector(next))
                    hit = true;
            }
        }
        if (hit)
            changed.push_back(edge.dependent);
    }
    // Marked only after all edges have been examined, so no staleness changes while selectors run.
    for (auto *dependent : changed)
        markDirty(*dependent, detail::BuildCause::reload);
}

// A pair of elements shares one edge, however often the dependent watches. A full watch and
// selectors add up on it within one build.
void ProviderContainer::addDependency(detail::ElementBase &dependent, detail::ElementBase &dependency, bool full,
                                      std::function<bool(const void *)> selector)
{
    if (&dependent == &dependency)
        throw StateError(QStringLiteral("A provider cannot watch itself"));
    auto &edges = dependency.m_dependents;
    auto edge = std::find_if(edges.begin(), edges.end(), [&](const auto &e) { return e.dependent == &dependent; });
    if (edge == edges.end()) {
        edges.push_back(detail::DependentEdge{&dependent, dependent.m_generation});
        edge = std::prev(edges.end());
        dependent.m_dependencies.push_back(&dependency);
    } else if (edge->generation != dependent.m_generation) {
        // First watch of this dependency in a new build: the edge is taken over, but what the
        // previous build watched is forgotten, so old selectors cannot trigger a reload.
        edge->generation = dependent.m_generation;
        edge->full = false;
        edge->selectors.clear();
    }
    if (full)
        edge->full = true;
    if (selector)
        edge->selectors.push_back(std::move(selector));
    // Raised at once rather than at the end of the build, so the dependent is already deeper if
    // something sorts by depth meanwhile.
    if (dependent.m_depth <= dependency.m_depth)
        raiseDepth(dependent, dependency.m_depth + 1);
    observationChanged(dependency);
}

void ProviderContainer::unlinkDependency(detail::ElementBase &dependent, detail::ElementBase &dependency)
{
    std::erase_if(dependency.m_dependents, [&](const auto &e) { return e.dependent == &dependent; });
    std::erase(dependent.m_dependencies, &dependency);
    // Asked after the edge is gone, because isActive() counts dependents.
    maybeUnused(dependency);
}

// Keeps dependents deeper than their dependencies. With A, B and C in a chain at 0, 1 and 2,
// raising B to 3 moves C to 4. The walk stops where the depth already suffices.
void ProviderContainer::raiseDepth(detail::ElementBase &element, int depth)
{
    if (element.m_depth >= depth)
        return;
    element.m_depth = depth;
    for (const auto &edge : element.m_dependents)
        raiseDepth(*edge.dependent, depth + 1);
}

void ProviderContainer::invalidateOrigin(const void *origin)
{
    // Several elements can share an origin under different ids. They are collected first and then
    // marked together.
    std::vector<std::shared_ptr<detail::ElementBase>> members;
    for (const auto &[id, element] : m_elements) {
        if (id.origin == origin)
            members.push_back(element);
    }
    for (const auto &element : members)
        markDirty(*element, detail::BuildCause::refresh);
}

bool ProviderContainer::isActive(const detail::ElementBase &element) const
{
    return element.m_listeners > 0 || element.m_holds > 0 || !element.m_dependents.empty();
}

void ProviderContainer::observationChanged(detail::ElementBase &element)
{
    if (m_disposed || element.m_disposed)
        return;
    // Reacts only to a switch between observed and unobserved. The first listener sets m_observed
    // and runs no hook; when the last one leaves, the cancel hooks run; the next one to arrive
    // finds m_cancelled set and triggers the resume hooks.
    const bool observed = isActive(element);
    if (observed == element.m_observed)
        return;
    element.m_observed = observed;
    if (!observed)
        element.m_cancelled = true;
    else if (!std::exchange(element.m_cancelled, false))
        return; // the first observer: nothing to resume
    // Hooks may release the element, so a reference is held until they return.
    auto keep = element.shared_from_this();
    if (const auto scope = element.m_scope; scope && scope->isActive())
        scope->observationChanged(observed);
}

// Called whenever an observer goes away. The element only becomes a candidate here;
// disposeUnused() asks again at the end of the turn, so one that is watched again in the meantime
// survives.
void ProviderContainer::maybeUnused(detail::ElementBase &element)
{
    observationChanged(element);
    if (m_disposed || element.m_disposed || !element.m_autoDispose || isActive(element))
        return;
    m_disposeCandidates.push_back(element.shared_from_this());
    scheduleTurnEnd();
}

void ProviderContainer::enqueue(detail::ElementBase &element)
{
    // The flag keeps an element from being queued twice, and the shared pointer keeps it alive
    // until flush() gets to it.
    if (!element.m_queued) {
        element.m_queued = true;
        m_pending.push_back(element.shared_from_this());
    }
    scheduleTurnEnd();
}

void ProviderContainer::scheduleTurnEnd()
{
    if (m_turnEndScheduled || m_disposed)
        return;
    m_turnEndScheduled = true;
    // The context object is the receiver, so destroying it with the container discards a call
    // still in the queue and the captured pointer is not used afterwards.
    QMetaObject::invokeMethod(m_context.get(), [this] { runTurnEnd(); }, Qt::QueuedConnection);
}

void ProviderContainer::runTurnEnd()
{
    // Cleared first, so work that turns up during this run can schedule another turn.
    m_turnEndScheduled = false;
    if (m_disposed)
        return;
    // Rebuilds come first because they add and drop watches; which elements are unused is clear
    // only afterwards.
    flush();
    disposeUnused();
}

void ProviderContainer::flush()
{
    if (m_disposed)
        return;
    Batch batch(*this);
    // Work found while this batch runs waits for the next turn, so a provider that invalidates
    // itself while building cannot spin here.
    auto batchElements = std::exchange(m_pending, {});
    for (auto &element : batchElements)
        element->m_queued = false;
    // Shallow elements first: elements at depths 2, 0 and 1 are refreshed as 0, 1, 2, so
    // dependencies have usually settled before their dependents are looked at.
    std::stable_sort(batchElements.begin(), batchElements.end(),
                     [](const auto &a, const auto &b) { return a->m_depth < b->m_depth; });
    for (auto &element : batchElements) {
        if (m_disposed)
            return;
        // An unobserved element is skipped but stays stale, so it is rebuilt when something next
        // asks for it through ensureFresh().
        if (element->m_disposed || element->m_staleness == detail::Staleness::fresh || !isActive(*element))
            continue;
        try {
            ensureFresh(*element);
        } catch (...) {
            reportFailure("A scheduled provider rebuild", std::current_exception());
        }
    }
}

void ProviderContainer::disposeUnused()
{
    Batch batch(*this);
    // Releasing an element can leave its dependencies unused. If C watches B and B watches A,
    // releasing C makes B a candidate and then A, and the loop handles all three in one turn.
    while (!m_disposeCandidates.empty() && !m_disposed) {
        auto candidates = std::exchange(m_disposeCandidates, {});
        for (auto &element : candidates) {
            if (!element->m_disposed && element->m_autoDispose && !isActive(*element))
                release(*element);
        }
    }
}

// Takes the element out of the container for good. Its scopes are only retired here; their
// callbacks run when the outermost batch closes.
void ProviderContainer::release(detail::ElementBase &element)
{
    Batch batch(*this);
    auto keep = element.shared_from_this();
    // Only its own entry: another element of an equal id must never lose its place here.
    if (auto it = m_elements.find(element.m_id); it != m_elements.end() && it->second.get() == &element)
        m_elements.erase(it);
    // A copy, because unlinkDependency() erases from the original list.
    const auto dependencies = element.m_dependencies;
    for (auto *dependency : dependencies)
        unlinkDependency(element, *dependency);
    element.m_disposed = true;
    if (element.m_scope) {
        element.m_scope->deactivate();
        retire(element.m_scope, element.m_depth);
    }
    if (element.m_lifeScope) {
        element.m_lifeScope->deactivate();
        retire(element.m_lifeScope, element.m_depth);
    }
    element.dropState();
    // Woken last, so resumed code finds the element already marked as disposed.
    element.wakeWaiters();
}

void ProviderContainer::retire(const std::shared_ptr<detail::BuildScope> &scope, int depth)
{
    m_retired.push_back(Retired{depth, m_retireOrder++, scope});
}

void ProviderContainer::drainDisposals()
{
    // Dispose callbacks may open and close batches of their own. The nested call returns here, and
    // the outer loop picks up what they retired.
    if (m_draining)
        return;
    m_draining = true;
    while (!m_retired.empty()) {
        auto retired = std::exchange(m_retired, {});
        // Dependents first: a dependent is always deeper than what it depends on.
        std::stable_sort(retired.begin(), retired.end(), [](const Retired &a, const Retired &b) {
            // Depths 0, 2 and 1 are disposed as 2, 1, 0; at equal depth the order of retirement
            // decides.
            return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
        });
        for (auto &r : retired)
            r.scope->dispose();
    }
    m_draining = false;
}

void ProviderContainer::dispose()
{
    if (m_disposed)
        return;
    // Set before anything else, so callbacks below cannot schedule a turn or make elements
    // candidates again.
    m_disposed = true;
    m_pending.clear();
    m_disposeCandidates.clear();
    // Moved into a local, which keeps the elements alive through all the passes below.
    auto elements = std::exchange(m_elements, {});
    for (auto &[id, element] : elements) {
        element->m_disposed = true;
        if (element->m_scope) {
            element->m_scope->deactivate();
            retire(element->m_scope, element->m_depth);
        }
        if (element->m_lifeScope) {
            element->m_lifeScope->deactivate();
            retire(element->m_lifeScope, element->m_depth);
        }
    }
    // Dispose callbacks run dependents first, while the values still exist.
    drainDisposals();
    // The edges are raw pointers between elements, so they are cleared throughout before the
    // elements are let go.
    for (auto &[id, element] : elements) {
        element->m_dependencies.clear();
        element->m_dependents.clear();
        element->dropState();
    }
    // A separate pass, so resumed code cannot meet an element that still has its edges or state.
    for (auto &[id, element] : elements)
        element->wakeWaiters();
}

} // namespace vudar::rt
