// The simulated PC's clock: a queue of readings, each taken once, then the
// last one again.
#pragma once

#include <deque>

#include "services/platform/platform.h"

namespace trund::sim {

class SimClock final : public platform::Clock {
 public:
  platform::DosDate today{1996, 6, 14};
  std::deque<platform::DosTime> readings{{9, 5, 30, 20}};
  int time_reads = 0;

  platform::DosDate date() override { return today; }
  platform::DosTime time() override {
    ++time_reads;
    const platform::DosTime now = readings.front();
    if (readings.size() > 1) readings.pop_front();
    return now;
  }
};

}  // namespace trund::sim
