#pragma once

#include <string>
#include <vector>

namespace vudar::runner::win32 {

// The longest text WideToUtf8 converts, in UTF-16 units: what a whole command line can hold.
inline constexpr int kMaxConvertedUnits = 32767;

// UTF-8 of `text` up to its terminating zero, cut after kMaxConvertedUnits units. Empty for a
// missing text and for one that is not valid UTF-16 (an unpaired surrogate).
std::string WideToUtf8(const wchar_t *text);

// The process's arguments after the program path, as UTF-8 and in order, read again from the
// system's command line. An argument that cannot be converted stays as an empty string.
std::vector<std::string> CollectCommandLineArguments();

// UTF-16 of UTF-8 `text`; for our own fixed texts.
std::wstring Utf8ToWide(const char *text);

} // namespace vudar::runner::win32
