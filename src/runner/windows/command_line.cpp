/*
 * Converts text between the system's UTF-16 and the program's UTF-8; both directions ask for the
 * size first and then fill a string of that size.
 */
#include "runner/windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace vudar::runner::win32 {

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    const int units = static_cast<int>(::wcsnlen(text, kMaxConvertedUnits));
    // The flag makes an unpaired surrogate fail with 0 instead of turning into a replacement
    // character; a length of 0 fails too, so empty text takes the same return.
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, utf8.data(), size, nullptr, nullptr) == 0)
        return {};
    return utf8;
}

std::vector<std::string> CollectCommandLineArguments()
{
    int count = 0;
    wchar_t **arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(WideToUtf8(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

std::wstring Utf8ToWide(const char *text)
{
    // The length -1 counts the terminating zero: "abc" gives 4, empty text 1, invalid UTF-8 0.
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size) - 1);
    return wide;
}

} // namespace vudar::runner::win32
