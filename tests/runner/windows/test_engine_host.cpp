/*
 * Plays the engine with real Win32 windows and keeps a log from which a test can read the order of
 * calls. A redraw request posts a message to the view; the window procedure finds the controller
 * in the window's user data and hands it back to the host, which runs the engine's pending
 * callback once. A controller owns its engine and both are freed together, while registrars belong
 * to the host and last as long as it does.
 */
#include "test_engine_host.h"

#include "runner/windows/command_line.h"

#include <cstdio>

namespace vudar::runner::win32::testing {

namespace {

// WM_APP starts the range Windows leaves to applications, so this value cannot clash with a system
// message.
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr const wchar_t *kViewClass = L"VudarTestEngineView";

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *controller = reinterpret_cast<ControllerRef *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = ::BeginPaint(window, &paint);
        HBRUSH brush = ::CreateSolidBrush(RGB(32, 96, 160));
        ::FillRect(dc, &paint.rcPaint, brush);
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    case kFrameMessage:
        // The user data stays null until CreateViewController stores the controller, which happens
        // after the window has been created.
        if (controller)
            controller->host->DrawFrame(*controller);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

void RegisterViewClass()
{
    // Shared by all hosts in the process, since a class name can be registered only once per
    // module.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = ViewProc;
    viewClass.hInstance = ::GetModuleHandleW(nullptr);
    viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = kViewClass;
    ::RegisterClassW(&viewClass);
    registered = true;
}

std::string WindowFacts(HWND window)
{
    wchar_t title[128] = {};
    ::GetWindowTextW(window, title, 128);
    RECT frame{};
    ::GetWindowRect(window, &frame);
    char facts[256];
    // Starts with a space because it is appended to a log line: a frame from 10,20 to 810,620
    // gives "at 10,20 size 800x600". Longer text is cut to fit the buffer.
    std::snprintf(facts, sizeof facts, " title=%s at %ld,%ld size %ldx%ld", WideToUtf8(title).c_str(), frame.left,
                  frame.top, frame.right - frame.left, frame.bottom - frame.top);
    return facts;
}

} // namespace

std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type keeps bytes above 127 from becoming negative indexes. Byte 0xAF gives
    // "af": 0xAF >> 4 is 10 and 0xAF & 15 is 15.
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

TestEngineHost::TestEngineHost(TestEngineOptions options)
    : m_options(options)
{
}

TestEngineHost::~TestEngineHost()
{
    for (PluginRegistrar *registrar : m_registrars)
        delete registrar;
}

void TestEngineHost::SetLogFile(std::wstring path) { m_logFile = std::move(path); }

void TestEngineHost::Note(const std::string &line)
{
    m_log.push_back(line);
    if (m_logFile.empty())
        return;
    // Opened and closed for each line, so earlier lines are already in the file if the process
    // ends abruptly. If opening fails, the line is still in m_log.
    if (FILE *file = ::_wfopen(m_logFile.c_str(), L"ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

void TestEngineHost::DrawFrame(ControllerRef &controller)
{
    // The root is the parking window until the view gets another parent, so a frame drawn before
    // then is noted as hidden.
    HWND root = ::GetAncestor(controller.view.window, GA_ROOT);
    Note(std::string("frame ") + (::IsWindowVisible(root) ? "visible" : "hidden"));
    if (controller.engine->nextFrame) {
        // Taken out and cleared before the call, so the callback runs once and may itself set a
        // new one for the next frame.
        auto callback = std::move(controller.engine->nextFrame);
        controller.engine->nextFrame = nullptr;
        callback();
        Note(std::string("after first frame ") + (::IsWindowVisible(root) ? "visible" : "hidden") + WindowFacts(root));
        if (m_options.closeOnFirstFrame)
            ::PostMessageW(root, WM_CLOSE, 0, 0);
    }
}

EngineRef *TestEngineHost::CreateEngine(const EngineProject &project)
{
    Note("create-engine");
    Note("project assets=" + WideToUtf8(project.assetsPath.c_str()) + " icu=" + WideToUtf8(project.icuDataPath.c_str()) +
         " aot=" + WideToUtf8(project.aotLibraryPath.c_str()) + " entry=" + project.entryPoint);
    for (const std::string &argument : project.entryPointArguments)
        Note("argument " + Hex(argument));
    return new EngineRef{project, {}};
}

ControllerRef *TestEngineHost::CreateViewController(int width, int height, EngineRef *engine)
{
    Note("create-view-controller " + std::to_string(width) + "x" + std::to_string(height));
    // The engine is taken over even on failure: it is deleted here, and the caller must not use it
    // after a null result.
    if (m_options.failView) {
        delete engine;
        return nullptr;
    }
    RegisterViewClass();
    auto *controller = new ControllerRef;
    controller->host = this;
    controller->engine = engine;
    // Created without WS_VISIBLE, so the view inside it stays off screen despite its own
    // WS_VISIBLE style.
    controller->parking = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                            ::GetModuleHandleW(nullptr), nullptr);
    controller->view.window = ::CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                                controller->parking, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    m_lastView = controller->view.window;
    return controller;
}

EngineRef *TestEngineHost::ControllerEngine(ControllerRef *controller)
{
    Note("controller-engine");
    return controller->engine;
}

ViewRef *TestEngineHost::ControllerView(ControllerRef *controller)
{
    Note("controller-view");
    return &controller->view;
}

HWND TestEngineHost::ViewWindow(ViewRef *view)
{
    Note("view-window");
    return view->window;
}

PluginRegistrar *TestEngineHost::RegistrarForPlugin(EngineRef *, const char *pluginName)
{
    Note(std::string("registrar ") + pluginName);
    // The vector holds pointers, so registrars already handed out stay valid when it grows. Asking
    // twice for one name gives two registrars.
    m_registrars.push_back(new PluginRegistrar{this, pluginName});
    return m_registrars.back();
}

void TestEngineHost::SetNextFrameCallback(EngineRef *engine, std::function<void()> callback)
{
    Note("next-frame-callback");
    engine->nextFrame = std::move(callback);
}

// The frame is posted, not drawn here: DrawFrame runs when the message loop dispatches it, so a
// callback set in between still runs with that frame.
void TestEngineHost::ForceRedraw(ControllerRef *controller)
{
    Note("force-redraw");
    ::InvalidateRect(controller->view.window, nullptr, FALSE);
    ::PostMessageW(controller->view.window, kFrameMessage, 0, 0);
}

std::optional<LRESULT> TestEngineHost::OfferTopLevelMessage(ControllerRef *controller, HWND, UINT message, WPARAM,
                                                            LPARAM)
{
    if (!controller)
        Note("message offered to no controller");
    m_offered.push_back(message);
    // An empty result means not handled, which differs from a handled message whose result is 0.
    // The message is recorded above in either case.
    if (m_options.handledMessage && *m_options.handledMessage == message)
        return m_options.handledResult;
    return std::nullopt;
}

void TestEngineHost::ReloadSystemFonts(EngineRef *engine) { Note(engine ? "reload-system-fonts" : "reload-system-fonts of no engine"); }

UINT TestEngineHost::MonitorDpi(HMONITOR monitor)
{
    Note(monitor ? "monitor-dpi" : "monitor-dpi of no monitor");
    return m_options.dpi;
}

void TestEngineHost::ResyncOutputStreams() { Note("resync-output-streams"); }

void TestEngineHost::DestroyViewController(ControllerRef *controller)
{
    // The runner shuts the engine down while its window, and so the view, still exist.
    Note(::IsWindow(controller->view.window) ? "destroy-view-controller" : "destroy-view-controller of a destroyed view");
    ::DestroyWindow(controller->view.window);
    ::DestroyWindow(controller->parking);
    // Freed after both windows are gone, because the window procedure reaches the controller
    // through the view's user data.
    delete controller->engine;
    delete controller;
}

} // namespace vudar::runner::win32::testing
