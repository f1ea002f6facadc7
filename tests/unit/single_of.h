// Singles written as the host's floats in test tables, and shown as floats
// when an expectation fails.
#pragma once

#include <bit>
#include <cstdint>
#include <ostream>

#include "services/single.h"

namespace trund {

inline Single single_of(float value) { return Single::from_bits(std::bit_cast<std::uint32_t>(value)); }
inline float float_of(Single value) { return std::bit_cast<float>(value.bits()); }

inline void PrintTo(Single value, std::ostream* out) {
  *out << float_of(value) << " (bits 0x" << std::hex << value.bits() << std::dec << ")";
}

}  // namespace trund
