// Adding one file to an archive as one complete step: the archive on disk
// is either the old one or the old one with the new entry, checked.
#pragma once

#include <cstdint>
#include <string>

#include "common/watched_file_lock.h"
#include "pkzip/parallel_deflate.h"
#include "pkzip/progress.h"

namespace trund::pkzip {

struct FileToAdd {
  std::string host_path;
  std::string entry_name;  // the name wanted in the archive
  std::string shown_name;  // the name messages give
  std::string comment;     // the entry's comment: which host file it came from
};

struct AddOutcome {
  enum class Kind {
    added,
    file_not_added,     // the file could not be read or changed; the archive stays
    archive_not_written  // the archive could not be read or written; it stays
  };
  Kind kind;
  std::string message;  // for a failure: why
};

// archive_path: the host path of the archive, existing or not;
// archive_shown: its name for messages. The file is locked against other
// runs from its snapshot on; when it is added, its lock goes to
// left_locks, for del.
AddOutcome add_file(const std::string& archive_path, const std::string& archive_shown, const FileToAdd& file,
                    const DeflateSettings& settings, Progress& progress, stand_in::LeftLocks& left_locks);

}  // namespace trund::pkzip
