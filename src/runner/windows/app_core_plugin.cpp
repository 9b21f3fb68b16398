#include "runner/windows/app_core_plugin.h"

// The push runtime does not start on the desktop, so its app core installs nothing: the
// application's calls to it fail as a missing plugin and it goes on without push messages.
void FirebaseCorePluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *) {}

void FirebaseCorePluginCApiRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar)
{
    FirebaseCorePluginRegisterWithRegistrar(registrar);
}
