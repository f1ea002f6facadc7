// What del asks of the host while it removes what was archived: the
// record, the open file, a lease, the programs that hold the file, and
// the steps of a removal. The rules (remove_archived.h) decide; the host
// only carries out and answers, so that the rules are tested on a table
// of situations without real writers (host_rotation.h is the real one).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/archive_record.h"

namespace trund::stand_in {

struct FileFacts {
  std::uint64_t device;
  std::uint64_t inode;
  std::uint64_t size;
  std::uint64_t block_size;  // the unit in which a head can be removed in place
};

// A read lease: while it is held, the kernel keeps any open for writing
// (and any truncation) waiting, and tells the holder.
enum class LeaseAnswer {
  held,
  writers_have_it,  // some program has the file open for writing
  refused,          // only the file's owner (or CAP_LEASE) may hold one
  not_supported,    // the file system grants none
};

// A program that has the file open (or mapped).
struct Holder {
  long pid;
  std::string program;
  bool writes;   // open for writing, or mapped shared and writable
  bool appends;  // every descriptor it writes through has O_APPEND
};

// Why the look in /proc may miss programs that have the file open.
enum class Unseen {
  none,            // every process could be looked into
  other_users,     // some processes' descriptors cannot be read
  pid_namespace,   // this is not the first PID namespace: outside it nothing shows
  hidden_by_mount, // /proc is mounted with hidepid: other users' processes do not show
};

struct Holders {
  Unseen unseen;
  std::vector<Holder> found;
};

// What a host step answered: done, or why not (in DOS words).
struct Step {
  bool done;
  std::string why;
};

enum class Leased { file, tail_copy };

enum class Wait { for_lookups, for_a_writer };

// How often a lease is tried before writers count as holding the file:
// one that holds it a moment per line, or opens it while it is removed.
inline constexpr int lease_tries = 10;
// A writer that opens the file for one line is done within this: the
// pause between two tries.
inline constexpr std::chrono::milliseconds one_line_time{1};

class RotationHost {
 public:
  virtual ~RotationHost() = default;

  // The lock on the file that the archiver of this run left (held until
  // del ends), or why there is none.
  virtual Step take_lock() = 0;
  // The record of this run for the file, removed as it is read.
  virtual std::optional<ArchivedHead> take_record() = 0;
  // The open file, and what its name leads to now (none: nothing).
  virtual FileFacts opened() = 0;
  virtual std::optional<FileFacts> named() = 0;
  virtual std::optional<std::uint32_t> head_crc(std::uint64_t size) = 0;

  virtual LeaseAnswer take_lease() = 0;
  // Lets a writer that waits on the lease go on.
  virtual void give_back_lease() = 0;
  // An open for writing waits on the lease of the file or of the copy.
  virtual bool open_waiting(Leased which) = 0;
  virtual Holders holders() = 0;

  // Removes the first length bytes in place (length: whole blocks).
  // not done with why empty: the file system cannot.
  virtual Step collapse_head(std::uint64_t length) = 0;

  // The file under a hidden name in its directory: its name moved there,
  // or (keep_name) a second name for it.
  virtual Step set_aside(bool keep_name) = 0;
  // The hidden name back as the file's name: over the tail copy when it
  // was installed, else only while the name is free.
  virtual Step bring_back() = 0;
  virtual void drop_aside() = 0;
  virtual std::string aside_path() = 0;

  // A new file beside it holding the bytes from `from` on, with the
  // file's mode and owner, leased so that nobody else opens it; installed
  // under the file's name; dropped (removed unless installed, its lease
  // given back).
  virtual Step copy_tail(std::uint64_t from) = 0;
  virtual Step install_copy() = 0;
  // After the copy was installed, writers that found the old file by its
  // name just before wait on its lease: they are let go on, waited for,
  // and what they wrote is added to the copy, which nobody else writes to
  // meanwhile (its own lease). Not done when the old file stays open for
  // writing.
  virtual Step catch_up() = 0;
  // The installed copy and its name on the disk, before the old file may
  // go.
  virtual Step sync_copy() = 0;
  virtual void drop_copy() = 0;

  // Waits long enough for an open that found the file by its name just
  // before the name was changed to reach the lease (for_lookups), or for
  // a writer that opens the file for one line to be done (for_a_writer).
  virtual void pause(Wait why) = 0;
  // The same pause, counted from before `meanwhile`, which is done first:
  // work that takes part of the pause instead of adding to it.
  virtual void pause_doing(Wait why, const std::function<void()>& meanwhile) = 0;
};

}  // namespace trund::stand_in
