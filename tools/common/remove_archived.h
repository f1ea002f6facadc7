// What del may remove of a file and how, so that nothing that is in no
// archive is lost and no writer ends up writing into a removed file.
//
// - With the archiver's record of this run, only what was archived is
//   removed: the file must still be that file (device, inode), at least
//   as long, with the same first bytes (CRC-32).
// - No program has it open for writing (a read lease is held, so none
//   can open it for writing unseen): an unchanged file is removed; a
//   grown one is replaced by a copy of its tail, the old one kept under a
//   second name until no open is seen waiting on it.
// - Programs have it open for writing, or no lease can be had: the
//   archived head is removed in place when every program that has it
//   open for writing was seen and appends, and what was archived ends on
//   a whole unit of the file system short of the file's end.
// - Otherwise the file is kept, with one line saying why and what to do.
// Without a record (a file no archiver of this run added) nothing is
// removed: what is in no archive is never lost. Nor without the lock on
// the file that the archiver held from its snapshot on and left for del
// (watched_file_lock.h): no other run can have changed the file since.
#pragma once

#include <string>

#include "common/rotation_host.h"

namespace trund::stand_in {

struct Removal {
  enum class Kind {
    removed,       // the file is gone
    head_removed,  // what was archived is gone, what was written since stays
    kept,          // nothing was removed
  };
  Kind kind;
  std::string message;  // for kept: why, and what the user can do
};

Removal remove_archived(RotationHost& host);

// How much of a file of `size` bytes the archiver takes: all of it, or,
// when programs may hold it open for writing (del then cuts its head in
// place, in whole units of `unit` bytes and short of its end), the most
// that such a cut can take, so that the cut takes exactly what was
// archived and the entries of the file join without a seam. A file that
// holds less than one unit beyond its last byte is taken whole.
std::uint64_t archived_part(std::uint64_t size, std::uint64_t unit, bool writers_may_hold);

// What del says of a file that no archiver of this run added.
extern const char* const not_known_to_be_archived;

}  // namespace trund::stand_in
