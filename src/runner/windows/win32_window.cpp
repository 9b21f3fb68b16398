/*
 * Wraps a native top-level window in a C++ object and routes its messages to virtual methods. Open
 * creates the window and passes the object along as the creation parameter; StaticWindowProc
 * stores that pointer in the window and hands later messages to HandleMessage. Teardown can start
 * from Open, from the destructor or from the system's destroy message, and m_window tells it
 * whether a native window is left to destroy. The window class is shared by the process and
 * follows ActiveWindowCount.
 */
#include "runner/windows/win32_window.h"

#include "runner/windows/system_theme.h"

namespace vudar::runner::win32 {

std::int32_t ActiveWindowCount = 0;

namespace {

constexpr double kBaseDpi = 96.0;

// Truncates toward zero: at 120 DPI the scale is 1.25, so 15 becomes 18, not 19.
int Scale(int value, double scale) { return static_cast<int>(value * scale); }

// The caption and frame then scale with the DPI too, where the system offers it.
void ScaleFrameWithDpi(HWND window)
{
    HMODULE user32 = ::LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableFn = BOOL(WINAPI *)(HWND);
    // Looked up at run time, since linking to it directly would keep the program from starting on
    // a system without it.
    auto enable = reinterpret_cast<EnableFn>(reinterpret_cast<void (*)()>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    ::FreeLibrary(user32);
}

void FillWithChild(HWND child, const RECT &client)
{
    ::MoveWindow(child, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
}

} // namespace

WindowClassRegistry &WindowClassRegistry::Instance()
{
    static WindowClassRegistry *registry = new WindowClassRegistry;
    return *registry;
}

const wchar_t *WindowClassRegistry::WindowClass()
{
    if (!m_registered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Win32Window::StaticWindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconResource));
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClassName;
        // A failure shows as the window's creation failing.
        ::RegisterClassW(&windowClass);
        m_registered = true;
    }
    return kWindowClassName;
}

void WindowClassRegistry::UnregisterWindowClass()
{
    ::UnregisterClassW(kWindowClassName, nullptr);
    // Cleared so that the next WindowClass call registers the class again for a window opened
    // later.
    m_registered = false;
}

Win32Window::Win32Window(EngineHost &host)
    : m_host(host)
{
    ++ActiveWindowCount;
}

Win32Window::~Win32Window()
{
    // Counted down before Teardown, which compares the count with zero; the other way round the
    // last window would leave its class registered. Virtual calls made from here reach this
    // class's OnDestroyed, not an override in a derived class.
    --ActiveWindowCount;
    Teardown();
}

bool Win32Window::Open(const std::wstring &title, WindowOrigin origin, WindowDimensions size)
{
    // Lets an object be opened again: a window it still holds is destroyed first. This object is
    // itself counted, so the class is not unregistered here.
    Teardown();
    const wchar_t *windowClass = WindowClassRegistry::Instance().WindowClass();

    const POINT target{origin.x, origin.y};
    const HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // kBaseDpi is the DPI of an unscaled display: 144 DPI gives 1.5, and a logical width of 800 is
    // created as 1200 pixels.
    const double scale = m_host.MonitorDpi(monitor) / kBaseDpi;

    HWND window = ::CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale),
                                    Scale(origin.y, scale), Scale(size.width, scale), Scale(size.height, scale),
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    // Set while the window is still hidden, so the title bar has its colour when first shown.
    ApplySystemTheme(window);
    return OnCreated();
}

void Win32Window::Teardown()
{
    // May run more than once for one window: DestroyWindow sends WM_DESTROY before it returns, and
    // its handler calls Teardown again. An override has to tolerate repeated calls, including one
    // from Open before any window exists.
    OnDestroyed();
    if (m_window) {
        ::DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (ActiveWindowCount == 0)
        WindowClassRegistry::Instance().UnregisterWindowClass();
}

RECT Win32Window::ClientArea() const
{
    RECT frame{};
    ::GetClientRect(m_window, &frame);
    return frame;
}

void Win32Window::AttachChildContent(HWND content)
{
    // Remembered so that later size and activation messages can refit and focus it.
    m_childContent = content;
    ::SetParent(content, m_window);
    FillWithChild(content, ClientArea());
    ::SetFocus(content);
}

void Win32Window::SetQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

void Win32Window::Show() { ::ShowWindow(m_window, SW_SHOWNORMAL); }

LRESULT CALLBACK Win32Window::StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // Messages that arrive before this one find no stored pointer and get the system's default
    // handling.
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        auto *that = static_cast<Win32Window *>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        ScaleFrameWithDpi(window);
        // Set here because CreateWindowExW has not returned yet, and messages sent during creation
        // may already need the handle, for example through ClientArea.
        that->m_window = window;
    } else if (auto *that = reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that Teardown does not destroy the window a second time.
        m_window = nullptr;
        Teardown();
        if (m_quitOnClose)
            ::PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        // The system supplies a rectangle already scaled for the new DPI. Applying it changes the
        // window's size, and the WM_SIZE that follows refits the child.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_childContent)
            FillWithChild(m_childContent, ClientArea());
        return 0;
    case WM_ACTIVATE:
        // Keyboard input belongs to the content, so focus is passed on whenever the frame's
        // activation changes.
        if (m_childContent)
            ::SetFocus(m_childContent);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    default:
        break;
    }
    // The message's own window: after the destroy message no handle is held, and the messages
    // that still follow (the final non-client destroy) must reach the system for this window.
    return ::DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::OnCreated() { return true; }

void Win32Window::OnDestroyed() {}

} // namespace vudar::runner::win32
