// The host clock: local date and time, hundredths from the sub-second part.
#pragma once

#include "services/platform/platform.h"

namespace trund::host {

class HostClock final : public platform::Clock {
 public:
  platform::DosDate date() override;
  platform::DosTime time() override;
};

}  // namespace trund::host
