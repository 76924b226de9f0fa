#pragma once

#include <algorithm>

namespace bench {

// The middle value of a set of timings (the upper middle for an even count).
template <typename Container>
auto median(Container values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
