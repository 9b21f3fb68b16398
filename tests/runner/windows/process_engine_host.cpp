// The engine host of the program as this build links it. VUDAR_TEST_ENGINE names what it does
// ("fail-view", "close-on-first-frame", separated by commas); VUDAR_TEST_ENGINE_LOG is the
// file its log is appended to.

#include "test_engine_host.h"

#include <cstdlib>
#include <string>

namespace vudar::runner::win32 {

namespace {
std::wstring Environment(const wchar_t *name)
{
    const wchar_t *value = ::_wgetenv(name);
    return value ? value : L"";
}
} // namespace

EngineHost &ProcessEngineHost()
{
    static testing::TestEngineHost *host = [] {
        const std::wstring modes = L"," + Environment(L"VUDAR_TEST_ENGINE") + L",";
        testing::TestEngineOptions options;
        options.failView = modes.find(L",fail-view,") != std::wstring::npos;
        options.closeOnFirstFrame = modes.find(L",close-on-first-frame,") != std::wstring::npos;
        auto *created = new testing::TestEngineHost(options);
        created->SetLogFile(Environment(L"VUDAR_TEST_ENGINE_LOG"));
        return created;
    }();
    return *host;
}

} // namespace vudar::runner::win32
