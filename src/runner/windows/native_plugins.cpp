/*
 * Registers the native plugins by walking the shared kNativePluginOrder and looking up each
 * Windows slot in a local table by name. The slots fix the order and the table only supplies the
 * function to call, so rearranging the table changes nothing at run time. A compile-time check
 * keeps the two in step, which lets registration use a lookup result without testing it.
 */
#include "runner/windows/native_plugins.h"

#include "runner/program_rules.h"
#include "runner/windows/app_core_plugin.h"

#include <array>
#include <cstring>
#include <string_view>

namespace vudar::runner::win32 {

namespace {

struct PluginEntry {
    const char *name;
    void (*registerWithRegistrar)(PluginRegistrar *);
};

// What registers each plugin of the shared order here; the order itself is the shared one.
constexpr std::array kEntries = {
    PluginEntry{"app_links", AppLinksPluginRegisterWithRegistrar},
    PluginEntry{"camera", CameraPluginRegisterWithRegistrar},
    PluginEntry{"connectivity", ConnectivityPluginRegisterWithRegistrar},
    PluginEntry{"file_selector", FileSelectorPluginRegisterWithRegistrar},
    PluginEntry{"firebase_core", FirebaseCorePluginCApiRegisterWithRegistrar},
    PluginEntry{"secure_storage", SecureStoragePluginRegisterWithRegistrar},
    PluginEntry{"geolocation", GeolocationPluginRegisterWithRegistrar},
    PluginEntry{"url_launcher", UrlLauncherPluginRegisterWithRegistrar},
};

constexpr const PluginEntry *EntryFor(std::string_view name)
{
    for (const auto &entry : kEntries) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

constexpr bool EveryWindowsPluginHasAnEntry()
{
    // Finding an entry for each Windows slot is only half the check; the equal count also catches
    // a table entry that no slot uses. With the eight entries here, dropping one Windows slot
    // gives 7 against 8 and stops the build.
    std::size_t windowsPlugins = 0;
    for (const auto &slot : kNativePluginOrder) {
        if (!slot.windows)
            continue;
        ++windowsPlugins;
        if (!EntryFor(slot.name))
            return false;
    }
    return windowsPlugins == kEntries.size();
}
static_assert(EveryWindowsPluginHasAnEntry(), "each plugin of the Windows program needs exactly one entry");

} // namespace

void RegisterNativePlugins(EngineHost &host, EngineRef *engine)
{
    for (const auto &slot : kNativePluginOrder) {
        // The static_assert above rules out a null entry here.
        if (slot.windows)
            EntryFor(slot.name)->registerWithRegistrar(host.RegistrarForPlugin(engine, slot.name));
    }
}

} // namespace vudar::runner::win32
