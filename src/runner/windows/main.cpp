// The Windows program. Its parameters are not used: the command line is read again, as UTF-16.

#include "runner/windows/host_main.h"

#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    return vudar::runner::win32::HostMain(vudar::runner::win32::ProcessEngineHost());
}
