#pragma once

#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vudar::rt {

// The provider watcher of a state object that watches through a container handle: views may be
// torn down after their container, so the watcher is dropped as soon as the handle goes.
//
//     m_watch.start(m_container, this, [this](rt::ProviderWatcher &w) { rebuild(w); });
class HandleWatcher {
public:
    HandleWatcher() = default;
    HandleWatcher(const HandleWatcher &) = delete;
    HandleWatcher &operator=(const HandleWatcher &) = delete;
    ~HandleWatcher() { QObject::disconnect(m_gone); }

    // Drops the current watcher, then (with a handle) watches through it and runs `build` now.
    // `onGone` runs, on `context`, after the watcher was dropped because the handle went.
    void start(ContainerHandle *handle, QObject *context, ProviderWatcher::Build build, std::function<void()> onGone = {});
    void reset();
    // Runs the build again now, when watching.
    void rebuild()
    {
        if (m_watcher)
            m_watcher->rebuild();
    }
    explicit operator bool() const { return bool(m_watcher); }
    ProviderWatcher *operator->() const { return m_watcher.get(); }

private:
    QMetaObject::Connection m_gone;
    std::unique_ptr<ProviderWatcher> m_watcher;
};

} // namespace vudar::rt
