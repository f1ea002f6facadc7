// Number text read from a file: decimal with point and exponent, or "&H"
// hexadecimal and "&O" octal, with the type suffixes; raises 6 and 13.
#pragma once

#include "services/single.h"
#include "services/text.h"

namespace trund {

Outcome<Single> parse_number_text(const Text& field);

}  // namespace trund
