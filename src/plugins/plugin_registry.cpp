#include "plugins/plugin_registry.h"

#include "plugins/attachments_channel.h"
#include "plugins/keychain_secure_storage.h"
#include "plugins/voice_recording_channel.h"

#include <array>
#include <cstring>

namespace vudar::plugins {

namespace {
// Plugins whose platform side has no implementation in this build yet install nothing, so
// calls to their channels fail with MissingPluginException.
void nothingToRegister() {}

const std::array kPlugins = {
    NativePlugin{"app_links", nothingToRegister},
    NativePlugin{"camera", nothingToRegister},
    NativePlugin{"connectivity", nothingToRegister},
    NativePlugin{"file_selector", nothingToRegister},
    NativePlugin{"firebase_core", nothingToRegister},
    NativePlugin{"secure_storage", registerKeychainSecureStorage},
    NativePlugin{"geolocation", nothingToRegister},
    NativePlugin{"url_launcher", nothingToRegister},
    NativePlugin{"attachments", registerAttachmentsChannel},
    NativePlugin{"voice_recording", registerVoiceRecordingChannel},
};
} // namespace

std::span<const NativePlugin> nativePlugins() { return kPlugins; }

const NativePlugin *findNativePlugin(const char *name)
{
    for (const auto &p : kPlugins) {
        if (std::strcmp(p.name, name) == 0)
            return &p;
    }
    return nullptr;
}

} // namespace vudar::plugins
