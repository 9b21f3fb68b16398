#include "runtime/provider_watcher.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <iterator>

namespace vudar::rt {

Q_DECLARE_LOGGING_CATEGORY(lcProvider)

ProviderWatcher::ProviderWatcher(ProviderContainer &container, Build build)
    : m_container(&container), m_build(std::move(build)), m_context(std::make_unique<QObject>())
{
}

ProviderWatcher::~ProviderWatcher()
{
    stop();
}

void ProviderWatcher::rebuild()
{
    m_scheduled = false;
    if (m_container->isDisposed())
        return;
    // The previous run's subscriptions go only after the new ones exist, so a provider that this
    // run still watches is never released in between.
    auto previous = std::exchange(m_current, {});
    ++m_runs;
    try {
        m_build(*this);
    } catch (...) {
        // A failed run lets nothing go: the next run decides what is still watched.
        std::move(previous.begin(), previous.end(), std::back_inserter(m_current));
        throw;
    }
    previous.clear();
}

void ProviderWatcher::stop()
{
    m_current.clear();
    m_scheduled = false;
    m_context = std::make_unique<QObject>(); // drops a queued run
}

void ProviderWatcher::scheduleRebuild()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            if (!m_scheduled)
                return;
            // Nobody to hand a failure to on this turn, and it must not unwind into the event loop.
            try {
                rebuild();
            } catch (...) {
                qCCritical(lcProvider).noquote() << "A provider watcher's run failed:" << errorMessage(std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

} // namespace vudar::rt
