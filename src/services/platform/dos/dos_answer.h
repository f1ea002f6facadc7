// An INT 21h call made and its registers read as the seam's answer: the
// value, the DOS error code (carry set, code in AX), or the critical error
// that abandoned the call.
#pragma once

#include "services/platform/dos/dos_calls.h"
#include "services/platform/platform.h"

namespace trund::dos {

// Makes the call; answers the critical error when one abandoned it, else
// the DOS error when the carry flag is set, else nothing: the caller reads
// its value from the registers.
inline std::optional<platform::Answer<platform::Done>> call(Registers& r) {
  if (dos_int21(&r) != 0) {
    return platform::CriticalError{static_cast<std::uint8_t>(dos_critical_ax >> 8), dos_critical_attribute,
                                   dos_critical_di};
  }
  if (r.carry()) return platform::DosError{r.ax()};
  return std::nullopt;
}

// The same, with the value taken from the registers by `value`.
template <typename T, typename Read>
platform::Answer<T> answer(Registers& r, Read value) {
  if (const auto failed = call(r)) {
    if (const auto* critical = std::get_if<platform::CriticalError>(&*failed)) return *critical;
    return std::get<platform::DosError>(*failed);
  }
  return value(r);
}

}  // namespace trund::dos
