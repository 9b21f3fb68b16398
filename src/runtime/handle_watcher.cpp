#include "runtime/handle_watcher.h"

namespace vudar::rt {

void HandleWatcher::start(ContainerHandle *handle, QObject *context, ProviderWatcher::Build build, std::function<void()> onGone)
{
    // Disconnects from the earlier handle as well, whose destruction would otherwise drop the new
    // watcher.
    reset();
    if (!handle)
        return;
    m_gone = QObject::connect(handle, &QObject::destroyed, context, [this, onGone = std::move(onGone)] {
        // Dropped first, so that onGone already finds this object not watching.
        m_watcher.reset();
        if (onGone)
            onGone();
    });
    m_watcher = std::make_unique<ProviderWatcher>(handle->container(), std::move(build));
    m_watcher->start();
}

void HandleWatcher::reset()
{
    QObject::disconnect(m_gone);
    m_watcher.reset();
}

} // namespace vudar::rt
