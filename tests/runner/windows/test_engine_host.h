#pragma once

// An engine host for the tests of the Windows program: its view is a child window that it
// paints, its "frames" are drawn when the runner asks for a redraw, and it logs every call.

#include "runner/windows/engine_host.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vudar::runner::win32 {

namespace testing {
class TestEngineHost;
}

struct EngineRef {
    EngineProject project;
    std::function<void()> nextFrame;
};
struct ViewRef {
    HWND window = nullptr;
};
struct ControllerRef {
    testing::TestEngineHost *host = nullptr;
    EngineRef *engine = nullptr;
    ViewRef view;
    // Holds the view until the runner gives it its window.
    HWND parking = nullptr;
};
struct PluginRegistrar {
    testing::TestEngineHost *host = nullptr;
    std::string name;
};

namespace testing {

struct TestEngineOptions {
    UINT dpi = 96;
    bool failView = false;
    // Closes the top-level window once the first frame has been shown, as a user would.
    bool closeOnFirstFrame = false;
    // A message the engine takes over, answering `handledResult`.
    std::optional<UINT> handledMessage;
    LRESULT handledResult = 0;
};

class TestEngineHost final : public EngineHost {
public:
    explicit TestEngineHost(TestEngineOptions options = {});
    ~TestEngineHost() override;

    // Every line is also appended to `path` when one is given.
    void SetLogFile(std::wstring path);
    void Note(const std::string &line);
    const std::vector<std::string> &Log() const { return m_log; }
    // Every top-level message offered, in order.
    const std::vector<UINT> &Offered() const { return m_offered; }
    HWND LastViewWindow() const { return m_lastView; }

    // Draws a frame of the controller's view: its engine's pending next-frame callback runs after it.
    void DrawFrame(ControllerRef &controller);

    EngineRef *CreateEngine(const EngineProject &project) override;
    ControllerRef *CreateViewController(int width, int height, EngineRef *engine) override;
    EngineRef *ControllerEngine(ControllerRef *controller) override;
    ViewRef *ControllerView(ControllerRef *controller) override;
    HWND ViewWindow(ViewRef *view) override;
    PluginRegistrar *RegistrarForPlugin(EngineRef *engine, const char *pluginName) override;
    void SetNextFrameCallback(EngineRef *engine, std::function<void()> callback) override;
    void ForceRedraw(ControllerRef *controller) override;
    std::optional<LRESULT> OfferTopLevelMessage(ControllerRef *controller, HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) override;
    void ReloadSystemFonts(EngineRef *engine) override;
    UINT MonitorDpi(HMONITOR monitor) override;
    void ResyncOutputStreams() override;
    void DestroyViewController(ControllerRef *controller) override;

private:
    TestEngineOptions m_options;
    std::wstring m_logFile;
    std::vector<std::string> m_log;
    std::vector<UINT> m_offered;
    std::vector<PluginRegistrar *> m_registrars;
    HWND m_lastView = nullptr;
};

// Lower-case hexadecimal of `bytes`, so that any argument survives a line of the log.
std::string Hex(const std::string &bytes);

} // namespace testing
} // namespace vudar::runner::win32
