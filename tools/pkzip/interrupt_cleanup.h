// The temporary archive removed when a signal (Ctrl-C, a hang-up, a
// termination request) ends the archiver while it writes one, so that
// nothing but the old archive stays behind.
#pragma once

#include <string>

namespace trund::pkzip {

// From now on a signal removes path before the archiver ends by it.
void remove_on_interrupt(const std::string& path);
// The path is no longer removed by a signal.
void keep_after_interrupt();

}  // namespace trund::pkzip
