// The temporary archive removed when a signal (Ctrl-C, a hang-up, a
// termination request) ends the archiver while it writes one, so that
// nothing but the old archive stays behind.
#pragma once

#include <string>

namespace trund::pkzip {

// Creates a new file from pattern as mkostemp does (pattern gets the
// name) and answers its descriptor, or -1 with errno. Until
// keep_after_interrupt, a signal removes it before the archiver ends by
// that signal.
int create_temporary_file(std::string& pattern);
// The temporary file is no longer removed by a signal.
void keep_after_interrupt();

}  // namespace trund::pkzip
