// What an entry keeps of its file besides the bytes: its modification
// time (as a DOS time, and to the second in UTC in the extended timestamp
// field, as zip stores it) and its Unix permissions, so that an unzip
// restores the file no more readable or writable than it was.
#pragma once

#include <sys/stat.h>
#include <zip.h>

namespace trund::pkzip {

// True when libzip took them; its error is in the archive's.
bool set_entry_attributes(zip_t* archive, zip_uint64_t index, const struct stat& file);

}  // namespace trund::pkzip
