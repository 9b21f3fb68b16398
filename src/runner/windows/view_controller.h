#pragma once

#include "runner/windows/engine_host.h"

namespace vudar::runner::win32 {

// The engine's view controller, owned alone by its window: deleting it destroys the view and
// shuts the engine down.
class ViewController {
public:
    // Without an engine or a view when the engine host could not make them; the failure text is
    // then on standard error.
    ViewController(EngineHost &host, int width, int height, const EngineProject &project);
    ~ViewController();
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    ControllerRef *Controller() const { return m_controller; }
    EngineRef *Engine() const { return m_engine; }
    ViewRef *View() const { return m_view; }

private:
    EngineHost &m_host;
    ControllerRef *m_controller = nullptr;
    EngineRef *m_engine = nullptr;
    ViewRef *m_view = nullptr;
};

} // namespace vudar::runner::win32
