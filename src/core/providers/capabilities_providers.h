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

// The verified capabilities as screens and feeds that must not flicker read them: the last ones
// verified while the same principal and credential generation reload them (on a return to the
// window, a regained network, a permission event), so equal grants rebuild nothing and other
// grants rebuild once. None at once for another principal or generation, and once the server refuses
// the reload (401, 403); a reload lost to the network or a failing server keeps them. Whoever must
// know that the reload has settled reads verifiedCapabilitiesProvider.
class SettledCapabilities : public rt::ProviderNotifier<std::optional<MobileCapabilities>> {
protected:
    std::optional<MobileCapabilities> build(rt::Ref &ref) override;

private:
    struct Owner {
        std::optional<QString> principal;
        std::optional<QString> generation;
        bool operator==(const Owner &) const = default;
    };

    std::optional<MobileCapabilities> m_last;
    std::optional<Owner> m_owner;
};

inline const rt::NotifierProvider<SettledCapabilities> settledCapabilitiesProvider;

} // namespace vudar
