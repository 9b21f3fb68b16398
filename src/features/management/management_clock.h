#pragma once

#include "runtime/clock.h"
#include "runtime/provider.h"

#include <memory>

namespace vudar {

// The management screens' time: the search pause of the lists and the forms' today. Tests move
// a manual clock instead.
inline const rt::Provider<std::shared_ptr<rt::Clock>> managementClockProvider{[](rt::Ref &) { return rt::Clock::system(); }};

} // namespace vudar
