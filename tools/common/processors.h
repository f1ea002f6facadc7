// How many processors this process may run on.
#pragma once

namespace trund::stand_in {

// The processors of the affinity mask, at least 1.
unsigned usable_processors();

}  // namespace trund::stand_in
