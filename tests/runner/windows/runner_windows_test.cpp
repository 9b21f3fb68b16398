// Tests of the Windows program under Wine: `runner_windows_test <group>` runs one group and
// closes with "N passed, N failed". The runner talks to a test engine host (test_engine_host.h);
// the program itself, vudar.exe beside this one, is started as a child and read back.

#include "runner/program_rules.h"
#include "runner/windows/command_line.h"
#include "runner/windows/host_main.h"
#include "runner/windows/host_window.h"
#include "runner/windows/system_theme.h"
#include "test_engine_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vudar::runner;
using namespace vudar::runner::win32;
using vudar::runner::win32::testing::TestEngineHost;
using vudar::runner::win32::testing::TestEngineOptions;

namespace {

// Runs one named group of checks and turns the totals into the exit code. A failed check is
// counted and printed, and the group goes on, so code that would use a missing result has to guard
// itself. Most groups open a HostWindow over a TestEngineHost in this process and compare the
// lines of its log; RunProgram starts vudar.exe instead and reads the same kind of log back from a
// file. Windows are found by class and title, and the window class is shared by the process, so
// cases keep their windows in blocks that end before the next case looks.
int g_passed = 0;
int g_failed = 0;
// Names the running case in failure messages; empty means none. Groups clear it at their end, or
// the label would stick to later checks.
std::string g_case;

// These overloads stand above CheckEqual because a template finds functions for types such as long
// long and std::string only if they are declared before it.
std::string Describe(const std::string &text) { return "\"" + text + "\""; }
std::string Describe(long long value) { return std::to_string(value); }
std::string Describe(const RECT &r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}
// RECT is a plain C struct without a comparison of its own, and CheckEqual needs one.
bool operator==(const RECT &a, const RECT &b) { return ::EqualRect(&a, &b) != FALSE; }

std::string Describe(const std::vector<std::string> &list)
{
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i ? ", " : "") + Describe(list[i]);
    return out + "]";
}

void Check(bool ok, const std::string &what, int line, const std::string &detail = {})
{
    if (ok) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAIL line %d%s%s: %s%s\n", line, g_case.empty() ? "" : " in ", g_case.c_str(), what.c_str(),
                detail.empty() ? "" : ("\n    " + detail).c_str());
}

template <typename A, typename B>
void CheckEqual(const A &actual, const B &expected, const char *what, int line)
{
    Check(actual == expected, what, line, "got " + Describe(actual) + ", expected " + Describe(expected));
}

#define CHECK(condition) Check((condition), #condition, __LINE__)
#define CHECK_EQ(actual, expected) CheckEqual((actual), (expected), #actual, __LINE__)
// Both sides are widened to signed 64 bits, so that mixes of DWORD, WORD, size_t and int compare
// by value and print through a single overload.
#define CHECK_INT(actual, expected) \
    CheckEqual(static_cast<long long>(actual), static_cast<long long>(expected), #actual, __LINE__)

// Runs every message the thread has, so that what the runner posted has happened.
void Pump()
{
    // PeekMessageW returns as soon as the queue is empty, so this does not block. A WM_QUIT is
    // taken out like other messages and does not end the loop.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The title tells windows of the same class apart, so tests open theirs under different titles.
// The result is null when there is no such window.
HWND RunnerWindow(const wchar_t *title) { return ::FindWindowW(kWindowClassName, title); }

bool ClassRegistered()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return ::GetClassInfoExW(::GetModuleHandleW(nullptr), kWindowClassName, &info) != FALSE;
}

RECT WindowRect(HWND window)
{
    RECT frame{};
    ::GetWindowRect(window, &frame);
    return frame;
}

// The child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child)
{
    // A RECT has the memory layout of two POINTs, so both corners are mapped in one call, from the
    // screen (null) to the parent. With a client area that begins at (18,40) on the screen, a
    // child from (18,40) to (100,90) becomes (0,0) to (82,50), which can be compared with
    // ClientRect directly.
    RECT frame = WindowRect(child);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT *>(&frame), 2);
    return frame;
}

RECT ClientRect(HWND window)
{
    RECT frame{};
    ::GetClientRect(window, &frame);
    return frame;
}

bool Has(const std::vector<std::string> &log, const std::string &line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

bool HasPrefix(const std::vector<std::string> &log, const std::string &prefix)
{
    // rfind with position 0 can match at the start of the line and nowhere else, so it is a plain
    // prefix test.
    return std::any_of(log.begin(), log.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
}

// The lines of `log` that start with one of `prefixes`, in order.
std::vector<std::string> Lines(const std::vector<std::string> &log, std::initializer_list<const char *> prefixes)
{
    std::vector<std::string> kept;
    for (const auto &line : log) {
        for (const char *prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                // A line that fits two prefixes is kept once. Matching at the start also means
                // that "frame" does not pick up "after first frame ...".
                break;
            }
        }
    }
    return kept;
}

bool Offered(const TestEngineHost &host, UINT message)
{
    return std::find(host.Offered().begin(), host.Offered().end(), message) != host.Offered().end();
}

std::wstring ProgramDirectory()
{
    // The directory comes from this test's own path, since vudar.exe lies beside it:
    // "C:\t\runner_windows_test.exe" gives "C:\t", without the last backslash.
    wchar_t path[MAX_PATH];
    const DWORD size = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory(path, size);
    return directory.substr(0, directory.find_last_of(L'\\'));
}

std::wstring ProgramPath() { return ProgramDirectory() + L"\\vudar.exe"; }

EngineProject Project() { return BuildEngineProject(L"data"); }

// ---- The program started as a child ----

struct ChildRun {
    // Stays at this value when the program could not be started.
    DWORD exitCode = 0xFFFFFFFF;
    std::string standardError;
    std::vector<std::string> log;
};

std::vector<std::string> ReadLines(const std::wstring &path)
{
    // A file that does not exist gives an empty list, as for a child that logged nothing. Lines
    // end at '\n'; text after the last one is dropped, and a '\r' would stay in its line.
    std::vector<std::string> lines;
    FILE *file = ::_wfopen(path.c_str(), L"rb");
    if (!file)
        return lines;
    std::string line;
    // c is an int so that EOF stays distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    std::fclose(file);
    return lines;
}

// vudar.exe with `arguments` after its path, its engine host doing `modes`.
ChildRun RunProgram(const std::wstring &arguments, const wchar_t *modes)
{
    // The child inherits this process's environment, which is how modes and the log path reach its
    // engine host. Both variables are removed again after the run, so they do not carry over to a
    // later one.
    ChildRun run;
    wchar_t tempDir[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tempDir);
    // GetTempFileNameW creates the file to reserve its name. It is deleted at once, so that
    // whatever is read later was written by the child.
    wchar_t logPath[MAX_PATH];
    ::GetTempFileNameW(tempDir, L"vud", 0, logPath);
    ::DeleteFileW(logPath);
    ::SetEnvironmentVariableW(L"VUDAR_TEST_ENGINE", modes);
    ::SetEnvironmentVariableW(L"VUDAR_TEST_ENGINE_LOG", logPath);

    // The handles are made inheritable for the child, then the read end is taken out again, as the
    // child has no use for it. This process closes its copy of the write end after the start;
    // while that copy was open, the reading loop below would not see the end of the pipe.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ::CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    // The path is quoted because it may contain spaces. The arguments are added as they are, so
    // quoting within them is up to the caller. CreateProcessW may write into its command line,
    // hence a string of our own and not a constant.
    std::wstring commandLine = L"\"" + ProgramPath() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                    &process);
    // Once seen under Wine on a loaded machine, right after the prefix was made: a start that
    // failed before the program ran. What is tested is the program, so it is started once more.
    if (!started) {
        std::printf("note: starting vudar.exe failed with error %lu; starting it again\n", ::GetLastError());
        started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                   &process);
    }
    ::CloseHandle(writeEnd);
    ::CloseHandle(nul);
    Check(started != FALSE, "vudar.exe started", __LINE__, "CreateProcessW error " + std::to_string(::GetLastError()));
    if (started) {
        // The pipe is read to its end before the process is waited for. In the other order, a
        // child that writes more than the pipe holds would block with nobody reading, and the wait
        // would not return.
        char buffer[512];
        DWORD got = 0;
        while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.standardError.append(buffer, got);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::GetExitCodeProcess(process.hProcess, &run.exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(readEnd);
    ::SetEnvironmentVariableW(L"VUDAR_TEST_ENGINE", nullptr);
    ::SetEnvironmentVariableW(L"VUDAR_TEST_ENGINE_LOG", nullptr);
    // Read after the child has ended, so the log is complete.
    run.log = ReadLines(logPath);
    ::DeleteFileW(logPath);
    return run;
}

// The expected UTF-8 goes through the same Hex as the program's log, so the comparison is byte for
// byte and a failure prints in a readable form.
std::vector<std::string> ArgumentLines(const std::vector<std::string> &arguments)
{
    std::vector<std::string> lines;
    for (const auto &argument : arguments)
        lines.push_back("argument " + testing::Hex(argument));
    return lines;
}

// ---- Groups ----

void TestArguments()
{
    struct Case {
        const char *name;
        std::wstring commandLineTail;
        std::vector<std::string> expected;
    };
    // Tails are UTF-16 and expectations UTF-8 bytes: U+1EC5 becomes E1 BB 85. An argument that is
    // not valid UTF-16 arrives as an empty one and is not dropped, so four words still give four
    // arguments and the later ones keep their places.
    const std::vector<Case> cases = {
        {"no arguments", L"", {}},
        {"ASCII", L"alpha --flag=1 \"two words\"", {"alpha", "--flag=1", "two words"}},
        {"Vietnamese", L"Nguy\u1EC5n \"Tr\u1EA7n Th\u1ECB \u00C1nh\" zovirileads://auth?m\u00E3=\u0111",
         {"Nguy\xE1\xBB\x85n", "Tr\xE1\xBA\xA7n Th\xE1\xBB\x8B \xC3\x81nh", "zovirileads://auth?m\xC3\xA3=\xC4\x91"}},
        {"an unpaired surrogate", L"before bad\xD800 after \xDC00", {"before", "", "after", ""}},
    };
    for (const Case &c : cases) {
        g_case = c.name;
        const ChildRun run = RunProgram(c.commandLineTail, L"close-on-first-frame");
        CHECK_INT(run.exitCode, kExitClosed);
        CHECK_EQ(Lines(run.log, {"argument "}), ArgumentLines(c.expected));
        CHECK(Has(run.log, "create-engine"));
    }
    g_case.clear();

    // The project the engine starts from, in the program's data folder.
    const ChildRun run = RunProgram(L"", L"close-on-first-frame");
    CHECK(Has(run.log, "project assets=data\\assets icu=data\\icudtl.dat aot=data\\app.so entry="));

    struct Conversion {
        const char *name;
        std::wstring text;
        std::size_t expectedSize;
        std::string expectedStart;
    };
    // Sizes are in UTF-8 bytes: the Vietnamese text has ten characters, two of them of three
    // bytes, so 8 + 6 = 14. The cut pair starts at unit 32,767, so the limit keeps its first half
    // alone and the whole result is empty. In the last text the literal is split because "\xD800b"
    // would be read as one longer escape.
    const std::vector<Conversion> conversions = {
        {"empty", L"", 0, ""},
        {"Vietnamese", L"Ti\u1EBFng Vi\u1EC7t", 14, "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"},
        {"32,767 units", std::wstring(kMaxConvertedUnits, L'a'), 32767, "aaa"},
        {"32,768 units, cut", std::wstring(kMaxConvertedUnits + 1, L'b'), 32767, "bbb"},
        // The cut falls inside a surrogate pair: what is left is not valid UTF-16.
        {"a pair cut in two", std::wstring(kMaxConvertedUnits - 1, L'c') + L"\U0001F600", 0, ""},
        {"an unpaired surrogate", L"a\xD800" L"b", 0, ""},
    };
    for (const Conversion &c : conversions) {
        g_case = std::string("WideToUtf8 of ") + c.name;
        const std::string utf8 = WideToUtf8(c.text.c_str());
        CHECK_INT(utf8.size(), c.expectedSize);
        // Comparing just the start keeps a failure on the 32,767-byte texts from printing them in
        // full.
        CHECK_EQ(utf8.substr(0, c.expectedStart.size()), c.expectedStart);
    }
    g_case = "WideToUtf8 of no text";
    CHECK_EQ(WideToUtf8(nullptr), std::string());
    g_case.clear();
}

void TestDpi()
{
    struct Case {
        UINT dpi;
        RECT expected;
    };
    // Origin and size scale by dpi / 96 and lose their fraction. At 120 DPI, 10 becomes 12.5 and
    // then 12, and 1280x720 becomes 1600x900, so the right edge is 12 + 1600 = 1612. At 168 DPI,
    // 17.5 becomes 17.
    const std::vector<Case> cases = {
        {96, {10, 10, 10 + 1280, 10 + 720}},
        {120, {12, 12, 12 + 1600, 12 + 900}},
        {144, {15, 15, 15 + 1920, 15 + 1080}},
        {168, {17, 17, 17 + 2240, 17 + 1260}},
    };
    for (const Case &c : cases) {
        g_case = std::to_string(c.dpi) + " DPI";
        TestEngineOptions options;
        options.dpi = c.dpi;
        // The window refers to the host and is declared after it, so it is destroyed first, while
        // the host is still there to log the shutdown. Other blocks keep the same order.
        TestEngineHost host(options);
        HostWindow window(host, Project());
        CHECK(window.Open(L"DPI", kWindowOrigin, kWindowSize));
        HWND handle = RunnerWindow(L"DPI");
        CHECK(handle != nullptr);
        CHECK_EQ(WindowRect(handle), c.expected);
        CHECK(Has(host.Log(), "monitor-dpi"));
        // The engine's first surface is the window's client area.
        const RECT client = ClientRect(handle);
        CHECK(Has(host.Log(), "create-view-controller " + std::to_string(client.right) + "x" + std::to_string(client.bottom)));
    }
    g_case.clear();
}

struct AttributeCall {
    HWND window;
    DWORD attribute;
    BOOL value;
    DWORD size;
};
std::vector<AttributeCall> g_attributeCalls;

HRESULT RecordAttribute(HWND window, DWORD attribute, const void *value, DWORD size)
{
    // The value is read only when the size says that it is a BOOL; -1 marks another size and
    // equals neither TRUE nor FALSE.
    g_attributeCalls.push_back({window, attribute, size == sizeof(BOOL) ? *static_cast<const BOOL *>(value) : -1, size});
    return S_OK;
}

const wchar_t *kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Sets the app theme value: `type` with `data`, or removes it when `data` is null.
void SetThemeValue(DWORD type, const void *data, DWORD size)
{
    // RegCreateKeyExW opens the key or makes it, so the test also works under a user who has no
    // theme settings yet.
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (data)
        ::RegSetValueExW(key, L"AppsUseLightTheme", 0, type, static_cast<const BYTE *>(data), size);
    else
        ::RegDeleteValueW(key, L"AppsUseLightTheme");
    ::RegCloseKey(key);
}

void SetThemeDword(DWORD value) { SetThemeValue(REG_DWORD, &value, sizeof value); }

void TestTheme()
{
    // From here to the end of the group attribute calls are recorded and do not reach the system.
    // The earlier setter is put back at the end, after the last window is gone.
    const WindowAttributeSetter previous = ReplaceWindowAttributeSetter(RecordAttribute);
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"theme", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);

    const DWORD zero = 0;
    const DWORD one = 1;
    const DWORD two = 2;
    const unsigned long long wideZero = 0;
    const wchar_t textZero[] = L"0";
    const WORD shortZero = 0;
    struct Case {
        const char *name;
        DWORD type;
        const void *data;
        DWORD size;
        bool applies;
        BOOL dark;
    };
    // A value counts only as a REG_DWORD of four bytes: 0 means dark, and 1 and 2 both mean light.
    // For the rest no attribute is set at all. The binary row holds the same four zero bytes as
    // the first, so its type alone decides, and in the last row the size does.
    const std::vector<Case> cases = {
        {"0: dark", REG_DWORD, &zero, 4, true, TRUE},
        {"1: light", REG_DWORD, &one, 4, true, FALSE},
        {"2: light", REG_DWORD, &two, 4, true, FALSE},
        {"missing", REG_NONE, nullptr, 0, false, FALSE},
        {"a text", REG_SZ, textZero, sizeof textZero, false, FALSE},
        {"a QWORD", REG_QWORD, &wideZero, 8, false, FALSE},
        {"four bytes of binary", REG_BINARY, &zero, 4, false, FALSE},
        {"a DWORD of two bytes", REG_DWORD, &shortZero, 2, false, FALSE},
    };
    for (const Case &c : cases) {
        g_case = std::string("theme value ") + c.name;
        SetThemeValue(c.type, c.data, c.size);
        g_attributeCalls.clear();
        ApplySystemTheme(plain);
        CHECK_INT(g_attributeCalls.size(), c.applies ? 1 : 0);
        // The count was checked above, but a failed check does not stop the test, so front() is
        // guarded here.
        if (c.applies && g_attributeCalls.size() == 1) {
            const AttributeCall &call = g_attributeCalls.front();
            CHECK(call.window == plain);
            CHECK_INT(call.attribute, 20);
            CHECK_INT(call.size, 4);
            CHECK_INT(call.value, c.dark);
        }
    }
    ::DestroyWindow(plain);

    g_case = "colourisation change";
    // The registry says dark before the window opens and light before the message is sent. The two
    // recorded calls, TRUE and then FALSE, thus show that the value is read anew on each change.
    SetThemeDword(0);
    g_attributeCalls.clear();
    {
        TestEngineHost host;
        HostWindow window(host, Project());
        CHECK(window.Open(L"Theme", kWindowOrigin, kWindowSize));
        HWND handle = RunnerWindow(L"Theme");
        // Opening applies the theme once.
        CHECK_INT(g_attributeCalls.size(), 1);
        SetThemeDword(1);
        CHECK_INT(::SendMessageW(handle, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
        // The engine is offered the message as well, and as it does not take it over, the runner
        // still applies the theme.
        CHECK(Offered(host, WM_DWMCOLORIZATIONCOLORCHANGED));
        CHECK_INT(g_attributeCalls.size(), 2);
        if (g_attributeCalls.size() == 2) {
            CHECK(g_attributeCalls[0].window == handle && g_attributeCalls[0].value == TRUE);
            CHECK(g_attributeCalls[1].window == handle && g_attributeCalls[1].value == FALSE);
        }
        // With the value gone the window keeps the look it has: the count stays at 2.
        SetThemeValue(REG_NONE, nullptr, 0);
        ::SendMessageW(handle, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        CHECK_INT(g_attributeCalls.size(), 2);
    }
    g_case.clear();
    ReplaceWindowAttributeSetter(previous);
}

void TestLifecycle()
{
    g_case = "open, first frame";
    {
        TestEngineHost host;
        HostWindow window(host, Project());
        CHECK(window.Open(L"Life", kWindowOrigin, kWindowSize));
        HWND handle = RunnerWindow(L"Life");
        HWND view = host.LastViewWindow();
        // The window stays hidden until a frame exists. The frame comes through the message queue,
        // so nothing is drawn or shown before Pump runs.
        CHECK(!::IsWindowVisible(handle));
        CHECK(::GetParent(view) == handle);
        CHECK_EQ(ChildRect(view), ClientRect(handle));
        // The redraw is asked for after the callback is set, so the first frame finds it.
        const auto before = Lines(host.Log(), {"view-window", "next-frame-callback", "force-redraw", "frame"});
        CHECK_EQ(before, (std::vector<std::string>{"view-window", "next-frame-callback", "force-redraw"}));
        Pump();
        CHECK(::IsWindowVisible(handle));
        CHECK_EQ(Lines(host.Log(), {"frame", "after first frame"}),
                 (std::vector<std::string>{"frame hidden",
                                           "after first frame visible title=Life at 10,10 size 1280x720"}));

        g_case = "size";
        ::SetWindowPos(handle, nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CHECK(Offered(host, WM_SIZE));
        CHECK_INT(WindowRect(handle).right - WindowRect(handle).left, 900);
        CHECK_EQ(ChildRect(view), ClientRect(handle));

        g_case = "activate";
        ::SetFocus(handle);
        // The focus is put on the outer window first, so that finding it on the view afterwards is
        // the work of WM_ACTIVATE.
        CHECK(::GetFocus() == handle);
        CHECK_INT(::SendMessageW(handle, WM_ACTIVATE, WA_ACTIVE, 0), 0);
        CHECK(::GetFocus() == view);

        g_case = "DPI change";
        // The suggested rectangle is taken as it stands, position included: (40,30) to (1640,930).
        // The view then follows to the new client area.
        RECT suggested{40, 30, 40 + 1600, 30 + 900};
        CHECK_INT(::SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)), 0);
        CHECK_EQ(WindowRect(handle), suggested);
        CHECK_EQ(ChildRect(view), ClientRect(handle));

        g_case = "font change";
        ::SendMessageW(handle, WM_FONTCHANGE, 0, 0);
        CHECK(Offered(host, WM_FONTCHANGE));
        CHECK(Has(host.Log(), "reload-system-fonts"));
    }
    g_case = "the window object gone";
    // The block above has ended, and the only window with it, so the class must be unregistered
    // too.
    CHECK(!ClassRegistered());

    g_case = "the engine takes a message over";
    {
        TestEngineOptions options;
        options.handledMessage = WM_SIZE;
        // The unusual result 77 lets the check below tell the engine's answer from the 0 the
        // runner returns elsewhere.
        options.handledResult = 77;
        TestEngineHost host(options);
        HostWindow window(host, Project());
        CHECK(window.Open(L"Taken", kWindowOrigin, kWindowSize));
        HWND handle = RunnerWindow(L"Taken");
        const RECT viewBefore = ChildRect(host.LastViewWindow());
        // Sent directly, this message does not resize the window; it only shows whose result comes
        // back.
        CHECK_INT(::SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200)), 77);
        ::SetWindowPos(handle, nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CHECK_EQ(ChildRect(host.LastViewWindow()), viewBefore);
        // Makes sure that the window really changed size, since an unchanged view would otherwise
        // prove nothing.
        CHECK(!(ChildRect(host.LastViewWindow()) == ClientRect(handle)));
    }
    {
        TestEngineOptions options;
        options.handledMessage = WM_FONTCHANGE;
        TestEngineHost host(options);
        HostWindow window(host, Project());
        CHECK(window.Open(L"Fonts", kWindowOrigin, kWindowSize));
        ::SendMessageW(RunnerWindow(L"Fonts"), WM_FONTCHANGE, 0, 0);
        CHECK(Offered(host, WM_FONTCHANGE));
        CHECK(!Has(host.Log(), "reload-system-fonts"));
    }

    g_case = "a view controller that cannot be made";
    {
        TestEngineOptions options;
        options.failView = true;
        TestEngineHost host(options);
        // Held by pointer so that the test can destroy the window in the middle of the block and
        // then look at what is left.
        auto window = std::make_unique<HostWindow>(host, Project());
        CHECK(!window->Open(L"Failed", kWindowOrigin, kWindowSize));
        HWND handle = RunnerWindow(L"Failed");
        // Open fails after the window has been created. It exists but stays hidden, and plugins
        // and the frame callback are not set up.
        CHECK(handle != nullptr);
        Pump();
        CHECK(!::IsWindowVisible(handle));
        CHECK(!HasPrefix(host.Log(), "registrar"));
        CHECK(!HasPrefix(host.Log(), "next-frame-callback"));
        // Messages that still come reach no engine.
        ::SendMessageW(handle, WM_FONTCHANGE, 0, 0);
        // Destroying the window sends it more messages. The log is checked after that, so the
        // checks cover the whole life of the window, its end included.
        window.reset();
        CHECK(host.Offered().empty());
        CHECK(!HasPrefix(host.Log(), "reload-system-fonts"));
        CHECK(!HasPrefix(host.Log(), "message offered to no controller"));
        CHECK(RunnerWindow(L"Failed") == nullptr);
        CHECK(!ClassRegistered());
    }

    g_case = "the class goes with the last window";
    {
        TestEngineHost host;
        auto first = std::make_unique<HostWindow>(host, Project());
        auto second = std::make_unique<HostWindow>(host, Project());
        CHECK(first->Open(L"First", kWindowOrigin, kWindowSize));
        CHECK(second->Open(L"Second", kWindowOrigin, kWindowSize));
        ::DestroyWindow(RunnerWindow(L"First"));
        // The window is destroyed from outside before its object is, so reset meets a handle that
        // is already gone. The class has to survive that, as the second window still uses it.
        CHECK(RunnerWindow(L"First") == nullptr);
        first.reset();
        CHECK(ClassRegistered());
        CHECK(RunnerWindow(L"Second") != nullptr);
        second.reset();
        CHECK(!ClassRegistered());
        CHECK_INT(ActiveWindowCount, 0);
    }

    g_case = "a normal close";
    {
        TestEngineOptions options;
        // HostMain returns only after its window has closed, so the engine has to close it for the
        // test to go on.
        options.closeOnFirstFrame = true;
        TestEngineHost host(options);
        CHECK_INT(HostMain(host), kExitClosed);
        // The engine is shut down while the window is destroyed, after it was shown.
        CHECK_EQ(Lines(host.Log(), {"after first frame", "destroy-view-controller"}),
                 (std::vector<std::string>{"after first frame visible title=DEZUR UVODE at 10,10 size 1280x720",
                                           "destroy-view-controller"}));
        CHECK(Offered(host, WM_CLOSE));
        CHECK(Offered(host, WM_DESTROY));
        CHECK(!ClassRegistered());
        CHECK(RunnerWindow(L"DEZUR UVODE") == nullptr);
    }
    {
        TestEngineOptions options;
        options.failView = true;
        TestEngineHost host(options);
        CHECK_INT(HostMain(host), kExitStartFailed);
        CHECK(!HasPrefix(host.Log(), "frame"));
        CHECK(!ClassRegistered());
    }

    g_case = "the program, closed";
    {
        // The same two outcomes again, now through the real process: its exit code and what it
        // writes to standard error.
        const ChildRun run = RunProgram(L"", L"close-on-first-frame");
        CHECK_INT(run.exitCode, kExitClosed);
        CHECK_EQ(run.standardError, std::string());
        CHECK_EQ(Lines(run.log, {"frame", "after first frame", "destroy-view-controller"}),
                 (std::vector<std::string>{"frame hidden",
                                           "after first frame visible title=DEZUR UVODE at 10,10 size 1280x720",
                                           "destroy-view-controller"}));
    }
    g_case = "the program, no view controller";
    {
        const ChildRun run = RunProgram(L"", L"fail-view");
        CHECK_INT(run.exitCode, kExitStartFailed);
        // The pipe delivers the bytes as written, so the line end is compared as CR LF.
        CHECK_EQ(run.standardError, std::string(kViewFailureText) + "\r\n");
        CHECK(HasPrefix(run.log, "create-view-controller"));
        CHECK(!HasPrefix(run.log, "frame"));
    }
    g_case.clear();
}

void TestPlugins()
{
    TestEngineHost host;
    HostWindow window(host, Project());
    CHECK(window.Open(L"Plugins", kWindowOrigin, kWindowSize));
    // The list is compared as a whole, so a plugin that is missing, added or moved fails the
    // check. firebase_core is given a registrar but has no entry line.
    CHECK_EQ(Lines(host.Log(), {"registrar ", "entry "}), (std::vector<std::string>{
                                                              "registrar app_links",
                                                              "entry app_links with app_links",
                                                              "registrar camera",
                                                              "entry camera with camera",
                                                              "registrar connectivity",
                                                              "entry connectivity with connectivity",
                                                              "registrar file_selector",
                                                              "entry file_selector with file_selector",
                                                              "registrar firebase_core",
                                                              "registrar secure_storage",
                                                              "entry secure_storage with secure_storage",
                                                              "registrar geolocation",
                                                              "entry geolocation with geolocation",
                                                              "registrar url_launcher",
                                                              "entry url_launcher with url_launcher",
                                                          }));
    // After the engine and its view exist, before the view is attached.
    const auto order = Lines(host.Log(), {"controller-view", "registrar app_links", "registrar url_launcher", "view-window"});
    CHECK_EQ(order, (std::vector<std::string>{"controller-view", "registrar app_links", "registrar url_launcher", "view-window"}));
}

// ---- The built program's resources ----

std::wstring VersionString(const std::vector<BYTE> &block, const wchar_t *name)
{
    void *value = nullptr;
    UINT size = 0;
    // The block is addressed by language and code page in hexadecimal: 0409, and 04e4, which is
    // 1252. These are the two numbers that TestResources checks in the translation table, and the
    // strings are found under no other pair.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!::VerQueryValueW(block.data(), path.c_str(), &value, &size) || !value)
        return L"(none)";
    // VerQueryValueW returns a pointer into the block; the conversion to std::wstring copies the
    // text out.
    return static_cast<const wchar_t *>(value);
}

void TestResources()
{
    const std::wstring program = ProgramPath();
    // Maps the program as data, so its resources can be read without running its code.
    HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    CHECK(module != nullptr);
    if (!module)
        return;

    g_case = "icon group 101";
    HRSRC groupResource = ::FindResourceW(module, MAKEINTRESOURCEW(kAppIconResource), RT_GROUP_ICON);
    CHECK(groupResource != nullptr);
    if (groupResource) {
        const auto *group = static_cast<const BYTE *>(::LockResource(::LoadResource(module, groupResource)));
        // The group starts with a header of 6 bytes, with the count at offset 4, followed by
        // entries of 14 bytes. The third entry (i = 2) thus begins at 6 + 28 = 34.
        const WORD count = *reinterpret_cast<const WORD *>(group + 4);
        std::vector<std::string> images;
        for (WORD i = 0; i < count; ++i) {
            const BYTE *entry = group + 6 + i * 14;
            // One byte cannot hold 256, so the format writes that size as 0. The height below is
            // read in the same way.
            const int width = entry[0] ? entry[0] : 256;
            const int bits = *reinterpret_cast<const WORD *>(entry + 6);
            const WORD id = *reinterpret_cast<const WORD *>(entry + 12);
            images.push_back(std::to_string(width) + "x" + std::to_string(entry[1] ? entry[1] : 256) + "@" +
                             std::to_string(bits));

            // Each image is what its entry says, and the system can make an icon of it.
            HRSRC imageResource = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
            CHECK(imageResource != nullptr);
            // The image is already in the list, so skipping the rest keeps the comparison of the
            // whole group meaningful.
            if (!imageResource)
                continue;
            auto *data = static_cast<BYTE *>(::LockResource(::LoadResource(module, imageResource)));
            const DWORD size = ::SizeofResource(module, imageResource);
            // The 256-pixel image is stored as a PNG, the smaller ones as bitmaps. In an icon's
            // bitmap the header counts the colour part and the mask below it, so a 48-pixel image
            // has a biHeight of 96.
            if (width == 256) {
                CHECK(size > 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0);
            } else {
                const auto *header = reinterpret_cast<const BITMAPINFOHEADER *>(data);
                CHECK_INT(header->biWidth, width);
                CHECK_INT(header->biHeight, 2 * width);
                CHECK_INT(header->biBitCount, bits);
            }
            HICON icon = ::CreateIconFromResourceEx(data, size, TRUE, 0x00030000, width, width, LR_DEFAULTCOLOR);
            Check(icon != nullptr, "icon " + images.back() + " is made", __LINE__);
            if (icon)
                ::DestroyIcon(icon);
        }
        CHECK_EQ(images, (std::vector<std::string>{"256x256@32", "48x48@4", "48x48@8", "48x48@32", "32x32@4", "32x32@8",
                                                   "32x32@32", "16x16@4", "16x16@8", "16x16@32"}));
    }

    g_case = "manifest";
    HRSRC manifestResource = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    CHECK(manifestResource != nullptr);
    if (manifestResource) {
        // A resource has no terminating zero, so the length has to come from SizeofResource.
        const std::string manifest(static_cast<const char *>(::LockResource(::LoadResource(module, manifestResource))),
                                   ::SizeofResource(module, manifestResource));
        for (const char *part : {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
                                 ">PerMonitorV2</dpiAwareness>",
                                 "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
            Check(manifest.find(part) != std::string::npos, std::string("manifest holds ") + part, __LINE__);
    }
    ::FreeLibrary(module);

    g_case = "version block";
    DWORD ignored = 0;
    // A program without version information gives a size of 0 and an empty block; the check then
    // fails before the block is used, and the group ends.
    std::vector<BYTE> block(::GetFileVersionInfoSizeW(program.c_str(), &ignored));
    CHECK(!block.empty() && ::GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    if (block.empty())
        return;
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    CHECK(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize) && fixed);
    if (fixed) {
        CHECK_INT(fixed->dwFileVersionMS, MAKELONG(1, 1));
        CHECK_INT(fixed->dwFileVersionLS, MAKELONG(63, 22));
        CHECK_INT(fixed->dwProductVersionMS, MAKELONG(1, 1));
        CHECK_INT(fixed->dwProductVersionLS, MAKELONG(63, 22));
    }
    WORD *translation = nullptr;
    UINT translationSize = 0;
    CHECK(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                           &translationSize) && translationSize == 4);
    // Four bytes are one pair of WORDs, language first and code page second.
    if (translation && translationSize == 4) {
        CHECK_INT(translation[0], 0x409);
        CHECK_INT(translation[1], 1252);
    }
    const std::map<std::wstring, std::wstring> expected = {
        {L"FileVersion", L"1.1.22+63"},      {L"ProductVersion", L"1.1.22+63"},
        {L"FileDescription", L"vudar"},      {L"InternalName", L"vudar"},
        {L"ProductName", L"vudar"},          {L"OriginalFilename", L"rizud.avi"},
        {L"CompanyName", L"Zoviri"},
        {L"LegalCopyright", L"Copyright (C) Zoviri. All rights reserved."},
    };
    for (const auto &[name, value] : expected) {
        g_case = "version field " + WideToUtf8(name.c_str());
        // Both sides are converted to UTF-8 because Describe has no overload for wide strings. A
        // field that is absent shows up as "(none)".
        CHECK_EQ(WideToUtf8(VersionString(block, name.c_str()).c_str()), WideToUtf8(value.c_str()));
    }
    g_case.clear();
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::map<std::wstring, std::function<void()>> groups = {
        {L"arguments", TestArguments}, {L"dpi", TestDpi},         {L"theme", TestTheme},
        {L"lifecycle", TestLifecycle}, {L"plugins", TestPlugins}, {L"resources", TestResources},
    };
    // Exactly one known group name is accepted. Exit code 2 sets a wrong call apart from failed
    // checks, which give 1.
    if (argc != 2 || !groups.count(argv[1])) {
        std::fputs("usage: runner_windows_test arguments|dpi|theme|lifecycle|plugins|resources\n", stderr);
        return 2;
    }
    groups.at(argv[1])();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    // A run in which nothing passed is a failure even without a failed check, so a group that
    // checked nothing cannot look like a success.
    return g_failed == 0 && g_passed > 0 ? 0 : 1;
}
