#include "runtime/provider_watcher.h"

#include <QMetaObject>

namespace vudar::rt {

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
    m_build(*this);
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
            if (m_scheduled)
                rebuild();
        },
        Qt::QueuedConnection);
}

} // namespace vudar::rt
