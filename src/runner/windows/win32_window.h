#pragma once

#include "runner/program_rules.h"
#include "runner/windows/engine_host.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vudar::runner::win32 {

// The runner's window class.
inline constexpr const wchar_t *kWindowClassName = L"VudarRunnerWindow";

// The icon resource of the program and of its window class.
inline constexpr int kAppIconResource = 101;

// Live Win32Window objects; when the last goes, the window class is unregistered.
extern std::int32_t ActiveWindowCount;

// Whether the runner's window class is registered. A process-wide object that is never freed,
// so that a window torn down late in the process still finds it.
class WindowClassRegistry {
public:
    static WindowClassRegistry &Instance();
    // The class name, registering the class first when it is not.
    const wchar_t *WindowClass();
    void UnregisterWindowClass();

private:
    WindowClassRegistry() = default;
    bool m_registered = false;
};

// A top-level window, created hidden and scaled for its monitor's DPI, that hosts one child
// content window filling its client area.
class Win32Window {
public:
    explicit Win32Window(EngineHost &host);
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the native window at `origin` with `size`, both in logical units. True when it
    // exists and OnCreated succeeded.
    bool Open(const std::wstring &title, WindowOrigin origin, WindowDimensions size);
    // OnDestroyed, then the native window if one is still held; the window class goes with the
    // last window object.
    void Teardown();
    RECT ClientArea() const;
    void AttachChildContent(HWND content);
    // Destroying the window then ends the thread's message loop.
    void SetQuitOnClose(bool quitOnClose);
    void Show();

    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnCreated();
    virtual void OnDestroyed();

    EngineHost &Host() const { return m_host; }

private:
    EngineHost &m_host;
    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_childContent = nullptr;
};

} // namespace vudar::runner::win32
