#include "runner/windows/host_window.h"

#include "runner/windows/native_plugins.h"

namespace vudar::runner::win32 {

HostWindow::HostWindow(EngineHost &host, const EngineProject &project)
    : Win32Window(host)
    , m_project(project)
{
}

HostWindow::~HostWindow() = default;

bool HostWindow::OnCreated()
{
    if (!Win32Window::OnCreated())
        return false;

    // The window's own client size, so that the engine's first surface matches it.
    const RECT frame = ClientArea();
    m_controller = std::make_unique<ViewController>(Host(), frame.right - frame.left, frame.bottom - frame.top, m_project);
    if (!m_controller->Engine() || !m_controller->View())
        return false;

    RegisterNativePlugins(Host(), m_controller->Engine());
    AttachChildContent(Host().ViewWindow(m_controller->View()));
    Host().SetNextFrameCallback(m_controller->Engine(), [this] { ShowOnFirstFrame(); });
    // A frame is then pending even when the first one was drawn before the callback was set.
    Host().ForceRedraw(m_controller->Controller());
    return true;
}

void HostWindow::OnDestroyed()
{
    // The member is cleared before the controller goes, while the native window still exists.
    m_controller.reset();
    Win32Window::OnDestroyed();
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // A controller that could not be made is held until the window goes, but has no engine to
    // offer messages to or to reload fonts in.
    if (ControllerRef *controller = m_controller ? m_controller->Controller() : nullptr) {
        const auto handled = Host().OfferTopLevelMessage(controller, window, message, wparam, lparam);
        if (handled)
            return *handled;
        if (message == WM_FONTCHANGE && m_controller->Engine())
            Host().ReloadSystemFonts(m_controller->Engine());
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void HostWindow::ShowOnFirstFrame() { Show(); }

} // namespace vudar::runner::win32
