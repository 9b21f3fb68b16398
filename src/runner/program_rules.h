#pragma once

// What every build of the program shares, whichever toolkit draws its window: the window's
// title, place and size, what a failed start prints and returns, and the order of the native
// plugins. Plain C++ without Qt, because the Windows program includes it too.

#include <array>

namespace vudar::runner {

// In logical (96-DPI) units; each platform scales them for its monitor.
struct WindowOrigin {
    int x;
    int y;
};
struct WindowDimensions {
    int width;
    int height;
};

inline constexpr const char *kWindowTitle = "DEZUR UVODE";
inline constexpr WindowOrigin kWindowOrigin{10, 10};
inline constexpr WindowDimensions kWindowSize{1280, 720};

// Written on standard error, followed by a line end, when the view could not be created.
inline constexpr const char *kViewFailureText = "Failed to create view controller.";

inline constexpr int kExitClosed = 0;
inline constexpr int kExitStartFailed = 1;

// One native plugin in the fixed registration order (the application's own channels after the
// platform plugins); `windows` when the Windows program registers it as well.
struct NativePluginSlot {
    const char *name;
    bool windows;
};

inline constexpr std::array kNativePluginOrder = {
    NativePluginSlot{"app_links", true},
    NativePluginSlot{"camera", true},
    NativePluginSlot{"connectivity", true},
    NativePluginSlot{"file_selector", true},
    NativePluginSlot{"local_notifications", false},
    NativePluginSlot{"firebase_core", true},
    NativePluginSlot{"secure_storage", true},
    NativePluginSlot{"geolocation", true},
    NativePluginSlot{"url_launcher", true},
    NativePluginSlot{"attachments", false},
    NativePluginSlot{"voice_recording", false},
    NativePluginSlot{"desktop_appearance", false},
    NativePluginSlot{"management_pdf", false},
};

} // namespace vudar::runner
