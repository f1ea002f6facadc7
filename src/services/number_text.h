// The text form of a Single: the sign position, then at most seven
// significant digits in fixed or exponent form, worked out on the exact
// value of the Single.
#pragma once

#include "services/single.h"
#include "services/text.h"

namespace trund {

// Raises what making its Text raises.
Outcome<Text> number_text(Single value);

}  // namespace trund
