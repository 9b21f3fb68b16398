#pragma once

// The one way the runner reaches the UI engine. The engine host library of the real package
// implements it over its own engine; the tests implement it with a small window of their own.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vudar::runner::win32 {

// Opaque to the runner; each engine host defines them.
struct EngineRef;
struct ViewRef;
struct ControllerRef;
struct PluginRegistrar;

// What the engine starts from. Built by BuildEngineProject; every setting not named here is
// left to the engine's defaults.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring aotLibraryPath;
    // Empty: the application library's default entry function.
    std::string entryPoint;
    // UTF-8, in order, without the program path.
    std::vector<std::string> entryPointArguments;
};

// The engine's own name for its asset folder inside the project directory.
inline constexpr const wchar_t *kEngineAssetFolder = L"assets";

// The project in `directory` (relative: the engine resolves it beside the program).
EngineProject BuildEngineProject(const std::wstring &directory);

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Null when no engine can be made of the project.
    virtual EngineRef *CreateEngine(const EngineProject &project) = 0;
    // Takes over the engine, also when it fails; null then.
    virtual ControllerRef *CreateViewController(int width, int height, EngineRef *engine) = 0;
    virtual EngineRef *ControllerEngine(ControllerRef *controller) = 0;
    virtual ViewRef *ControllerView(ControllerRef *controller) = 0;
    virtual HWND ViewWindow(ViewRef *view) = 0;
    virtual PluginRegistrar *RegistrarForPlugin(EngineRef *engine, const char *pluginName) = 0;
    // Called once, after the next frame the engine draws.
    virtual void SetNextFrameCallback(EngineRef *engine, std::function<void()> callback) = 0;
    virtual void ForceRedraw(ControllerRef *controller) = 0;
    // The engine's result when it handled the message; nothing when the window should.
    virtual std::optional<LRESULT> OfferTopLevelMessage(ControllerRef *controller, HWND window, UINT message,
                                                        WPARAM wparam, LPARAM lparam) = 0;
    virtual void ReloadSystemFonts(EngineRef *engine) = 0;
    virtual UINT MonitorDpi(HMONITOR monitor) = 0;
    // After the process's standard streams were reopened, so the engine writes to them too.
    virtual void ResyncOutputStreams() = 0;
    // Destroys the view and shuts its engine down.
    virtual void DestroyViewController(ControllerRef *controller) = 0;
};

// The engine host this program is linked with.
EngineHost &ProcessEngineHost();

} // namespace vudar::runner::win32
