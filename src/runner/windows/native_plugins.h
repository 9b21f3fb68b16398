#pragma once

#include "runner/windows/engine_host.h"

extern "C" {
// Registration entries of the plugin libraries the program links against.
void AppLinksPluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
void CameraPluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
void ConnectivityPluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
void FileSelectorPluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
void SecureStoragePluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
void GeolocationPluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
void UrlLauncherPluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
}

namespace vudar::runner::win32 {

// Registers every native plugin of the Windows program with `engine`, in the fixed order.
void RegisterNativePlugins(EngineHost &host, EngineRef *engine);

} // namespace vudar::runner::win32
