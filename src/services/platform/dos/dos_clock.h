// The clock as DOS gives it (INT 21h functions 2Ah and 2Ch).
#pragma once

#include "services/platform/platform.h"

namespace trund::dos {

class DosClock final : public platform::Clock {
 public:
  platform::DosDate date() override;
  platform::DosTime time() override;
};

}  // namespace trund::dos
