// Single: an IEEE 754 single-precision value.
#pragma once

#include <limits>

namespace trund {

using Single = float;
static_assert(std::numeric_limits<Single>::is_iec559 && sizeof(Single) == 4);

}  // namespace trund
