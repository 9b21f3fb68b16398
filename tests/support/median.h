// What the benchmarks report of their runs.
#pragma once

#include <algorithm>
#include <vector>

namespace vudar::testing {

// The middle value (the upper one of an even count); `values` must not be empty.
template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace vudar::testing
