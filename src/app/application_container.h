#pragma once

#include "runtime/provider.h"

#include <functional>
#include <memory>
#include <vector>

namespace vudar::app {

// The one provider container of the interactive process: the company profile's configuration and
// token store over the platform's secure storage; every other provider is the graph's own.
std::unique_ptr<rt::ProviderContainer> makeApplicationContainer();

// Overrides that the program's surroundings put over those of the container made next (later
// ones win): tests and benchmarks point what would reach the network at loopback. None by default.
void setAdditionalOverrides(std::function<std::vector<rt::ProviderOverride>()> make);

} // namespace vudar::app
