#include "runner/windows/host_main.h"

#include "runner/program_rules.h"
#include "runner/windows/command_line.h"
#include "runner/windows/host_window.h"

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#include <memory>

namespace vudar::runner::win32 {

void AttachDebugConsole(EngineHost &host)
{
    if (!::AllocConsole())
        return;
    if (!std::freopen("CONOUT$", "w", stdout))
        ::_dup2(::_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr))
        ::_dup2(::_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    host.ResyncOutputStreams();
}

int HostMain(EngineHost &host)
{
    // Output goes to the console of whoever started the program; under a debugger without one,
    // to a console of its own; otherwise nowhere.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        AttachDebugConsole(host);

    // For the plugins that use COM on this thread. Nothing here depends on it succeeding.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = BuildEngineProject(L"data");
    project.entryPointArguments = CollectCommandLineArguments();

    auto window = std::make_unique<HostWindow>(host, project);
    if (!window->Open(Utf8ToWide(kWindowTitle), kWindowOrigin, kWindowSize)) {
        window.reset();
        return kExitStartFailed;
    }
    window->SetQuitOnClose(true);

    MSG message;
    // Above zero until the quit message; an error ends the loop too instead of spinning.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    window.reset();
    return kExitClosed;
}

} // namespace vudar::runner::win32
