// The registration entries of the seven plugin libraries, which this build does not have: each
// notes in its engine host's log that it ran, and with which plugin's registrar.

#include "runner/windows/native_plugins.h"
#include "test_engine_host.h"

using vudar::runner::win32::PluginRegistrar;

namespace {
void Registered(const char *plugin, PluginRegistrar *registrar)
{
    registrar->host->Note(std::string("entry ") + plugin + " with " + registrar->name);
}
} // namespace

void AppLinksPluginRegisterWithRegistrar(PluginRegistrar *registrar) { Registered("app_links", registrar); }
void CameraPluginRegisterWithRegistrar(PluginRegistrar *registrar) { Registered("camera", registrar); }
void ConnectivityPluginRegisterWithRegistrar(PluginRegistrar *registrar) { Registered("connectivity", registrar); }
void FileSelectorPluginRegisterWithRegistrar(PluginRegistrar *registrar) { Registered("file_selector", registrar); }
void SecureStoragePluginRegisterWithRegistrar(PluginRegistrar *registrar) { Registered("secure_storage", registrar); }
void GeolocationPluginRegisterWithRegistrar(PluginRegistrar *registrar) { Registered("geolocation", registrar); }
void UrlLauncherPluginRegisterWithRegistrar(PluginRegistrar *registrar) { Registered("url_launcher", registrar); }
