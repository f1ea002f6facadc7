/*
 * Reads date and time with separate INT 21h calls and keeps nothing between them, so a pair can
 * straddle midnight.
 */
#include "services/platform/dos/dos_clock.h"

#include "services/platform/dos/dos_calls.h"

namespace trund::dos {

platform::DosDate DosClock::date() {
  Registers r;
  r.eax = with_ah(0x2A);
  dos_int21(&r);
  return platform::DosDate{r.cx(), r.dh(), r.dl()};
}

platform::DosTime DosClock::time() {
  Registers r;
  r.eax = with_ah(0x2C);
  dos_int21(&r);
  return platform::DosTime{r.ch(), r.cl(), r.dh(), r.dl()};
}

}  // namespace trund::dos
