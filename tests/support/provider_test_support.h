#pragma once

// Containers and event-loop helpers for tests of code built on providers.

#include "runtime/provider.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace vudar::testing {

// A notifier holding a plain value that tests set by hand.
template <typename T>
class Input : public rt::ProviderNotifier<T> {
public:
    explicit Input(T initial) : m_initial(std::move(initial)) {}
    void set(T value) { this->setState(std::move(value)); }

protected:
    T build(rt::Ref &) override { return m_initial; }

private:
    T m_initial;
};

// A container with the given overrides, e.g.
//     auto c = makeTestContainer({rt::overrideWithValue(appConfigProvider, config)});
rt::ProviderContainer makeTestContainer(std::vector<rt::ProviderOverride> overrides = {});

// Lets the event loop run its queued work (the container's end-of-turn rebuilds and releases,
// zero-delay timers) for a few turns. Does not wait for timers with a delay.
void pumpEvents(int turns = 3);

// Runs the event loop until `condition` holds; false after `limit`, which is generous because the
// suite runs with every core busy (a Debug page can take seconds to load there).
template <typename Condition>
bool pumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Keeps the asynchronous provider listened to and runs the event loop until its state is
// settled (not loading); gives that state. Throws std::runtime_error after `limit`.
template <typename L>
auto waitForSettled(rt::ProviderContainer &container, const L &provider,
                    std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    auto keep = container.listen(provider, [](const auto &) {});
    if (!pumpUntil([&] { return !container.read(provider).isLoading(); }, limit))
        throw std::runtime_error("the provider is still loading");
    return container.read(provider);
}

// Like waitForSettled, but gives the value and rethrows the provider's error.
template <typename L>
auto waitForData(rt::ProviderContainer &container, const L &provider,
                 std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    return waitForSettled(container, provider, limit).value();
}

} // namespace vudar::testing
