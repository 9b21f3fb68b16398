#pragma once

// A name and a greeting that watches it: the smallest graph a view's state can watch, for the
// tests of how states reach and let go of their container.

#include "runtime/provider.h"
#include "support/provider_test_support.h"

#include <QString>

#include <memory>

namespace vudar::testing {

inline const rt::NotifierProvider<Input<QString>> nameProvider{[] { return std::make_shared<Input<QString>>(QStringLiteral("bạn")); }};
// Released once nothing watches it, which shows when a state has let go of its container.
inline const auto greetingProvider = rt::Provider<QString>([](rt::Ref &ref) {
                                         return QStringLiteral("Xin chào, %1").arg(ref.watch(nameProvider));
                                     }).autoDispose();

inline rt::ProviderOverride nameIs(QString name)
{
    return rt::overrideWith(nameProvider, [name] { return std::make_shared<Input<QString>>(name); });
}

} // namespace vudar::testing
