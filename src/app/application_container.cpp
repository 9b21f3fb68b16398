/*
 * Builds the process's provider container from a fixed list of overrides plus those of an optional
 * registered factory. The setter fills the slot that the builder reads, so it has to run first: a
 * container already built does not change.
 */
#include "app/application_container.h"

#include "core/providers/startup_providers.h"
#include "core/storage/secure_token_store.h"
#include "features/management/organization/branch_kpi_state.h"

namespace vudar::app {

namespace {

std::function<std::vector<rt::ProviderOverride>()> &additional()
{
    static std::function<std::vector<rt::ProviderOverride>()> make;
    return make;
}

} // namespace

void setAdditionalOverrides(std::function<std::vector<rt::ProviderOverride>()> make)
{
    additional() = std::move(make);
}

std::unique_ptr<rt::ProviderContainer> makeApplicationContainer()
{
    std::vector<rt::ProviderOverride> overrides{
        rt::overrideWithValue(appConfigProvider, AppConfig::fromEnvironment(BackendProfile::company)),
        rt::overrideWithValue(secureTokenStoreProvider, SecureTokenStore(SecureStorage::platform(), BackendProfile::company)),
        kpiManagementScreensOverride(),
    };
    // An empty std::function would throw when called. The factory runs anew for each container,
    // and its overrides go last so that they win.
    if (additional())
        for (rt::ProviderOverride &o : additional()())
            overrides.push_back(std::move(o));
    return std::make_unique<rt::ProviderContainer>(std::move(overrides), rt::RetryPolicy::noAutomaticRetry);
}

} // namespace vudar::app
