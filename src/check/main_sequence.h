// The program's main sequence with its two failure regions.
#pragma once

#include "services/services.h"

namespace trund::check {

Outcome<> main_sequence(Services& services);

}  // namespace trund::check
