#pragma once

#include "runner/windows/view_controller.h"
#include "runner/windows/win32_window.h"

#include <memory>

namespace vudar::runner::win32 {

// The program's window: hosts the engine's view, registers the native plugins with its engine
// and shows itself when the engine has drawn its first frame.
class HostWindow : public Win32Window {
public:
    HostWindow(EngineHost &host, const EngineProject &project);
    ~HostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnCreated() override;
    void OnDestroyed() override;

private:
    void ShowOnFirstFrame();

    EngineProject m_project;
    std::unique_ptr<ViewController> m_controller;
};

} // namespace vudar::runner::win32
