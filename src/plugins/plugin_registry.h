#pragma once

#include <cstddef>
#include <span>

namespace vudar::plugins {

// One native plugin: its registration name and the step that installs its platform channels.
struct NativePlugin {
    const char *name;
    void (*registerPlugin)();
};

// Every plugin this build knows, by name. Registration order is the program's business.
std::span<const NativePlugin> nativePlugins();

// The plugin called `name`, or nullptr.
const NativePlugin *findNativePlugin(const char *name);

// Registers the plugin called `name`: 0 when it is registered; otherwise a one-line reason in
// `error` (at most errorSize bytes, NUL-terminated) and non-zero.
int registerNativePlugin(const char *name, char *error, std::size_t errorSize);

} // namespace vudar::plugins
