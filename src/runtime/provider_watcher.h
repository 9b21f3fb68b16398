#pragma once

// Lets an object that is not a provider (a screen's state object) watch providers.

#include "runtime/provider_container.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace vudar::rt {

// Runs a build function that watches providers, and runs it again (once per turn of the event
// loop, however many changed) whenever one of them changes. Each run registers its watches and
// listens afresh and replaces those of the run before, so what a run no longer watches is let
// go. The container must outlive the watcher.
//
//     m_watcher = std::make_unique<rt::ProviderWatcher>(container, [this](rt::ProviderWatcher &w) {
//         const auto session = w.watch(authControllerProvider);
//         w.listen(realtimeEventsProvider, [this](const auto &previous, const auto &next) { ... });
//         updateProperties(session);
//     });
//     m_watcher->start();
class ProviderWatcher {
public:
    using Build = std::function<void(ProviderWatcher &)>;

    ProviderWatcher(ProviderContainer &container, Build build);
    ProviderWatcher(const ProviderWatcher &) = delete;
    ProviderWatcher &operator=(const ProviderWatcher &) = delete;
    ~ProviderWatcher();

    // Runs the build now; the subscriptions of the previous run are replaced. A build that throws
    // keeps them and passes the failure on; a run queued by a change logs it instead.
    void start() { rebuild(); }
    void rebuild();
    // Drops every subscription; nothing runs until the next start().
    void stop();
    bool isRebuildScheduled() const { return m_scheduled; }
    int runCount() const { return m_runs; }

    // The current value; a change schedules a new run.
    template <typename L>
    auto watch(const L &listenable);
    template <typename L>
    auto read(const L &listenable)
    {
        return m_container->read(listenable);
    }
    // A callback on each change, registered for this run only; it does not cause a new run.
    template <typename L, typename F>
    void listen(const L &listenable, F &&onChange, ListenOptions options = {})
    {
        m_current.push_back(m_container->listen(listenable, std::forward<F>(onChange), std::move(options)));
    }
    ProviderContainer &container() const { return *m_container; }

private:
    void scheduleRebuild();

    ProviderContainer *m_container;
    Build m_build;
    std::vector<Subscription> m_current;
    std::unique_ptr<QObject> m_context; // receiver of the queued run
    bool m_scheduled = false;
    int m_runs = 0;
};

template <typename L>
auto ProviderWatcher::watch(const L &listenable)
{
    if constexpr (detail::NotifierHandleListenable<L>) {
        // A notifier object never changes; listening only keeps its provider alive.
        m_current.push_back(m_container->listen(listenable.source(), [](const auto &) {}, {.onError = [](auto) {}}));
    } else {
        m_current.push_back(m_container->listen(listenable, [this](const auto &) { scheduleRebuild(); },
                                                {.onError = [this](std::exception_ptr) { scheduleRebuild(); }}));
    }
    return m_container->read(listenable);
}

} // namespace vudar::rt
