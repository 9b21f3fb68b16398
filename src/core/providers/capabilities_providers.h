#pragma once

#include "core/models/mobile_capabilities.h"
#include "runtime/provider.h"

#include <QCoroTask>

#include <optional>

namespace vudar {

namespace build {
QCoro::Task<MobileCapabilities> mobileCapabilities(rt::Ref ref);
} // namespace build

// What the server says the signed-in user may use. Without a signed-in session of the active
// principal these are the empty capabilities, and nothing is asked.
inline const rt::FutureProvider<MobileCapabilities> mobileCapabilitiesProvider{build::mobileCapabilities};

// The loaded capabilities; none while they load (a reload included) or after a failure, which
// screens read as "not known yet".
inline const rt::Provider<std::optional<MobileCapabilities>> verifiedCapabilitiesProvider{
    [](rt::Ref &ref) -> std::optional<MobileCapabilities> {
        const rt::AsyncValue<MobileCapabilities> state = ref.watch(mobileCapabilitiesProvider);
        if (!state.hasData())
            return std::nullopt;
        return state.value();
    }};

} // namespace vudar
