/*
 * Creates test containers and drains the event queue.
 */
#include "support/provider_test_support.h"

namespace vudar::testing {

rt::ProviderContainer makeTestContainer(std::vector<rt::ProviderOverride> overrides)
{
    return rt::ProviderContainer(std::move(overrides));
}

void pumpEvents(int turns)
{
    for (int i = 0; i < turns; ++i) {
        // Work posted during one turn may have to wait for the next.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace vudar::testing
