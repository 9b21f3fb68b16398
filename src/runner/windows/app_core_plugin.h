#pragma once

#include "runner/windows/engine_host.h"

// The push runtime's app core plugin, linked into the program. Its two registration entries are
// the program's only exports: the C entry that the plugin registration calls, and the one that
// takes the registrar as the plugin's C++ side does.
extern "C" {
__declspec(dllexport) void FirebaseCorePluginCApiRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
__declspec(dllexport) void FirebaseCorePluginRegisterWithRegistrar(vudar::runner::win32::PluginRegistrar *registrar);
}
