// What the benchmarks report of their runs.
#pragma once

#include <QElapsedTimer>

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

// The median time of `rounds` runs, in milliseconds.
template <typename F>
double medianMs(int rounds, F run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace vudar::testing
