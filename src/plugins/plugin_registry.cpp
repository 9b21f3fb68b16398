/*
 * Maps plugin names to the functions that install their channels and runs one of them on request.
 * Exceptions from such a function end here and become a return code with a text in the caller's
 * buffer. Nothing records what has been registered, so asking twice for a name runs its function
 * twice.
 */
#include "plugins/plugin_registry.h"

#include "plugins/app_links_plugin.h"
#include "plugins/attendance_camera_channel.h"
#include "plugins/attachments_channel.h"
#include "plugins/desktop_appearance.h"
#include "plugins/desktop_notifications.h"
#include "plugins/keychain_secure_storage.h"
#include "plugins/management_pdf_channel.h"
#include "plugins/notification_action_worker_channel.h"
#include "plugins/voice_recording_channel.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>

namespace vudar::plugins {

namespace {
void writeError(char *error, std::size_t size, const char *text)
{
    // The text is cut to fit and still terminated: with size 4, "unknown plugin" arrives as "unk".
    // Without a buffer the reason is dropped and only the return code tells of the failure.
    if (error && size > 0)
        std::snprintf(error, size, "%s", text);
}

// Plugins whose platform side has no implementation in this build yet install nothing, so
// calls to their channels fail with MissingPluginException.
void nothingToRegister() {}

// Names must stay unique, because the lookup stops at the first match. An entry with
// nothingToRegister still registers with result 0, unlike a name that is not in the table.
const std::array kPlugins = {
    NativePlugin{"app_links", registerAppLinks},
    NativePlugin{"camera", registerAttendanceCameraChannel},
    NativePlugin{"connectivity", nothingToRegister},
    NativePlugin{"file_selector", nothingToRegister},
    NativePlugin{"local_notifications", registerDesktopNotifications},
    NativePlugin{"firebase_core", nothingToRegister},
    NativePlugin{"secure_storage", registerKeychainSecureStorage},
    NativePlugin{"geolocation", nothingToRegister},
    NativePlugin{"url_launcher", nothingToRegister},
    NativePlugin{"attachments", registerAttachmentsChannel},
    NativePlugin{"voice_recording", registerVoiceRecordingChannel},
    NativePlugin{"desktop_appearance", registerDesktopAppearance},
    NativePlugin{"management_pdf", registerManagementPdfChannel},
    // Registered only by the program's headless mode, which carries out one notification action.
    NativePlugin{"notification_action_worker", registerNotificationActionWorkerChannel},
};
} // namespace

std::span<const NativePlugin> nativePlugins() { return kPlugins; }

const NativePlugin *findNativePlugin(const char *name)
{
    for (const auto &p : kPlugins) {
        // Compares the characters, since the caller's pointer is its own; it must not be null. The
        // entry returned lives as long as the program.
        if (std::strcmp(p.name, name) == 0)
            return &p;
    }
    return nullptr;
}

int registerNativePlugin(const char *name, char *error, std::size_t errorSize)
{
    const auto *plugin = findNativePlugin(name);
    if (!plugin) {
        writeError(error, errorSize, "unknown plugin");
        return 1;
    }
    try {
        plugin->registerPlugin();
        return 0;
    } catch (const std::exception &e) {
        // Both handlers fall through to the final return 1.
        writeError(error, errorSize, e.what());
    } catch (...) {
        writeError(error, errorSize, "unknown error");
    }
    return 1;
}

} // namespace vudar::plugins
