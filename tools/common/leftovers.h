// The hidden files del makes beside a watched file while it rotates it:
// the old file under a second name (".trund-old-RUN-N-XXXXXXXX", N the
// bytes of it that were archived) and the copy of its tail before it is
// renamed over the name (".trund-new-RUN-XXXXXXXX"). A del that is killed
// leaves them behind; a later archiver of the file removes them, but only
// once their run has ended and only when what they hold is in an archive
// or in the file.
#pragma once

#include <cstdint>
#include <string>

namespace trund::stand_in {

// The hidden name, in directory, for the old file of which `archived`
// bytes were archived, or for the copy of its tail.
std::string hidden_old_name(const std::string& directory, std::uint64_t archived);
std::string hidden_copy_name(const std::string& directory);

// Removes what killed dels left beside the file at host_path (open at
// descriptor, locked against other runs): a copy whose run has ended; an
// old file whose run has ended and that holds nothing beyond what was
// archived and what the file now begins with (or is the file itself,
// under a second name). An old file that holds more (a writer reached it
// after del was killed) is kept.
void remove_leftovers(const std::string& host_path, int descriptor);

}  // namespace trund::stand_in
