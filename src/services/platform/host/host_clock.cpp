/*
 * Breaks the host's real-time clock down to local time and fills the DOS fields from it; date()
 * and time() each take their own reading.
 */
#include "services/platform/host/host_clock.h"

#include <ctime>

namespace trund::host {

namespace {

struct LocalNow {
  std::tm fields;
  long nanoseconds;
};

LocalNow local_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalNow local{};
  localtime_r(&now.tv_sec, &local.fields);
  local.nanoseconds = now.tv_nsec;
  return local;
}

}  // namespace

platform::DosDate HostClock::date() {
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become year 2024, month 1.
  const std::tm fields = local_now().fields;
  return {static_cast<std::uint16_t>(fields.tm_year + 1900), static_cast<std::uint8_t>(fields.tm_mon + 1),
          static_cast<std::uint8_t>(fields.tm_mday)};
}

platform::DosTime HostClock::time() {
  const LocalNow now = local_now();
  // A leap second reads as second 59, as DOS has no second 60.
  const int second = now.fields.tm_sec > 59 ? 59 : now.fields.tm_sec;
  // The division cuts and does not round: 999,999,999 nanoseconds give 99, so hundredths stay
  // within 0 to 99.
  return {static_cast<std::uint8_t>(now.fields.tm_hour), static_cast<std::uint8_t>(now.fields.tm_min),
          static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(now.nanoseconds / 10'000'000)};
}

}  // namespace trund::host
