// Temporary archives that archivers killed while they wrote (SIGKILL, a
// crash) left in an archive directory. While an archiver holds the
// directory's lock, no other one writes there, so every temporary archive
// in it is one of an archiver that has ended: it holds only the entries of
// the old archive, which is intact, and a file that was not removed.
#pragma once

#include <string>

namespace trund::pkzip {

// Removes them from the locked directory: the archiver's own temporary
// names (`leaf`.XXXXXX) and those of other ZIP archives there
// (NAME.ZIP.XXXXXX), each a regular file of this user with mode 0600.
void remove_stale_temporaries(int directory, const std::string& leaf);

}  // namespace trund::pkzip
