// The note the archiver leaves on a file it has added to an archive, so
// that a del run next in the same process group (trund runs the archiver,
// then del) removes the file only while it is still what was archived.
// Without it, a line appended between the two commands would be in no
// archive and gone with the file.
#pragma once

#include <sys/stat.h>

#include <string>

namespace trund::stand_in {

// Notes on the open file that it was archived with the size and
// modification time in `archived`, for this process group. Where the file
// system keeps no extended attributes, or the file may not be changed, no
// note is taken.
void note_archived(int descriptor, const struct stat& archived);

enum class SinceArchived {
  no_note,    // not archived by this process group (or no note could be kept)
  unchanged,  // still the size and modification time it was archived with
  changed,    // written since it was archived
};

// What the open file is since this process group archived it.
SinceArchived since_archived(int descriptor);

}  // namespace trund::stand_in
