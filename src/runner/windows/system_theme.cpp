/*
 * Reads the user's light or dark app setting from the registry and passes it to the window manager
 * through a replaceable function pointer. That pointer is shared by the whole process, so a
 * replacement affects later calls for every window.
 */
#include "runner/windows/system_theme.h"

#include <dwmapi.h>

namespace vudar::runner::win32 {

namespace {

HRESULT SetWithWindowManager(HWND window, DWORD attribute, const void *value, DWORD size)
{
    return ::DwmSetWindowAttribute(window, attribute, value, size);
}

WindowAttributeSetter g_setAttribute = SetWithWindowManager;

} // namespace

void ApplySystemTheme(HWND window)
{
    // Also the buffer's capacity on input; the call overwrites it with the length read.
    DWORD light = 0;
    DWORD size = sizeof light;
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                          L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    // A DWORD value of another length is malformed, not a theme.
    if (status != ERROR_SUCCESS || size != sizeof light)
        return;
    // A value of 1 gives FALSE, which is still sent, so a window that was dark turns light again.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    g_setAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof dark);
}

WindowAttributeSetter ReplaceWindowAttributeSetter(WindowAttributeSetter setter)
{
    const WindowAttributeSetter previous = g_setAttribute;
    g_setAttribute = setter;
    return previous;
}

} // namespace vudar::runner::win32
