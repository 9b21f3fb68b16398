#pragma once

#include <windows.h>

namespace vudar::runner::win32 {

// The window manager's attribute that gives a window a dark title bar
// (DWMWA_USE_IMMERSIVE_DARK_MODE, newer than the SDK headers this builds with).
inline constexpr DWORD kImmersiveDarkModeAttribute = 20;

// Gives the title bar of `window` the user's app theme: dark exactly when the registry's
// "AppsUseLightTheme" is a DWORD of 0. Changes nothing when the value cannot be read as one.
void ApplySystemTheme(HWND window);

// Where ApplySystemTheme sets the attribute: the window manager unless replaced. Returns the
// one it replaces.
using WindowAttributeSetter = HRESULT (*)(HWND window, DWORD attribute, const void *value, DWORD size);
WindowAttributeSetter ReplaceWindowAttributeSetter(WindowAttributeSetter setter);

} // namespace vudar::runner::win32
