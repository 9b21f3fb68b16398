#pragma once

#include "runner/windows/engine_host.h"

namespace vudar::runner::win32 {

// The program: opens the window over `host`'s engine and pumps the thread's messages until the
// window is closed. The exit code: 0 after a normal close, 1 when the window could not open.
int HostMain(EngineHost &host);

// Opens a new console and points the standard streams, the engine's too, at it.
void AttachDebugConsole(EngineHost &host);

} // namespace vudar::runner::win32
