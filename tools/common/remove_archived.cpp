#include "common/remove_archived.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace trund::stand_in {
namespace {

constexpr const char* next_run = "; kept for the next run";

// How often /proc is looked into for a writer that the lease tells of.
constexpr int looks = 5;

Removal kept(std::string message) { return {Removal::Kind::kept, std::move(message)}; }

bool same_file(const FileFacts& a, const FileFacts& b) { return a.device == b.device && a.inode == b.inode; }

// "File changed since it was archived (why)".
std::string changed_since_archived(std::string_view why) {
  return "File changed since it was archived (" + std::string(why) + ")";
}

constexpr std::string_view rewritten_head = "its archived part was rewritten";

// Why the file (the open one, and the one its name leads to) is no
// longer the one that was archived, or shorter, if so.
std::optional<std::string> not_the_archived_file(RotationHost& host, const ArchivedHead& head) {
  const FileFacts file = host.opened();
  const auto named = host.named();
  if (file.device != head.device || file.inode != head.inode || !named || !same_file(*named, file)) {
    return changed_since_archived("another file has its name now") + next_run;
  }
  if (file.size < head.size) return changed_since_archived("it is shorter now") + next_run;
  return std::nullopt;
}

// Why the archived part is no longer what was archived, if so: its bytes
// read again give another CRC-32.
std::optional<std::string> head_rewritten(RotationHost& host, const ArchivedHead& head) {
  if (host.head_crc(head.size) != head.crc) return changed_since_archived(rewritten_head) + next_run;
  return std::nullopt;
}

// The steps below answer none when a writer opened the file meanwhile and
// the file is as it was: a later try may succeed.

// A head of up to this many bytes, read again on every processor from
// the page cache, takes a small part of the pause (a few ms for 32 MiB);
// a longer one is read before the name moves, so that the name is away
// for no longer than the pause.
constexpr std::uint64_t read_during_pause = std::uint64_t{32} << 20;

std::optional<Removal> remove_whole(RotationHost& host, const ArchivedHead& head, bool read_in_pause) {
  if (host.open_waiting(Leased::file)) return std::nullopt;
  if (const Step step = host.set_aside(false); !step.done) return kept(step.why);
  // Under the lease nothing can change the head while it is read in the
  // pause, and the file goes only after the pause, once the sum is known.
  std::optional<std::string> rewritten;
  host.pause_doing(Wait::for_lookups, [&] {
    if (read_in_pause) rewritten = head_rewritten(host, head);
  });
  if (rewritten) {
    if (host.bring_back().done) return kept(*rewritten);
    return kept(changed_since_archived(rewritten_head) + ", and a new file took its name meanwhile; kept as " +
                host.aside_path());
  }
  if (host.open_waiting(Leased::file)) {
    if (host.bring_back().done) return std::nullopt;
    return kept("File is in use (a program opened it while it was removed); kept as " + host.aside_path());
  }
  host.drop_aside();
  return Removal{Removal::Kind::removed, ""};
}

std::optional<Removal> replace_with_tail(RotationHost& host, std::uint64_t archived) {
  if (const Step step = host.copy_tail(archived); !step.done) return kept(step.why);
  if (const Step step = host.set_aside(true); !step.done) {
    host.drop_copy();
    return kept(step.why);
  }
  if (const Step step = host.install_copy(); !step.done) {
    host.drop_aside();
    host.drop_copy();
    return kept(step.why);
  }
  host.pause(Wait::for_lookups);
  // Writers that opened the old file while the tail was copied, or found
  // it by its name just before it moved, write their line into it; that is
  // then taken into the copy, before any line of a writer that opens the
  // copy.
  const Step caught = host.open_waiting(Leased::file) ? host.catch_up() : Step{true, ""};
  // The old file goes only once the copy is safe on the disk: until then
  // a crash leaves the old one under its hidden name.
  const Step synced = caught.done ? host.sync_copy() : Step{true, ""};
  if (!caught.done || !synced.done) {
    // Nothing has reached the copy while its own open waits are none. A
    // writer that keeps the old file open has it back and is a writer
    // that holds the file on the next try.
    const bool restored = !host.open_waiting(Leased::tail_copy) && host.bring_back().done;
    host.drop_copy();
    if (restored) return synced.done ? std::nullopt : std::optional(kept(synced.why));
    return kept("File is in use (programs opened it while it was cut); what was written since it was archived "
                "is in it, the whole old file is kept as " + host.aside_path());
  }
  host.drop_aside();
  host.drop_copy();
  return Removal{Removal::Kind::head_removed, ""};
}

// The file removed, or its tail put in its place, while the lease is
// held; none when a writer opened it meanwhile and a later try may succeed.
// head_checked: this try has read the head again already.
std::optional<Removal> with_lease_held(RotationHost& host, const ArchivedHead& head, bool head_checked) {
  const bool grew = host.opened().size > head.size;
  const bool read_in_pause = !head_checked && !grew && head.size <= read_during_pause;
  if (!head_checked && !read_in_pause) {
    if (auto why = head_rewritten(host, head)) return kept(*why);
  }
  return grew ? replace_with_tail(host, head.size) : remove_whole(host, head, read_in_pause);
}

std::string cannot_hold_still(LeaseAnswer lease) {
  if (lease == LeaseAnswer::refused) {
    return "File is in use or may be opened while it is removed, and only its owner or root can hold it "
           "still (a lease); kept: run trund as the file's owner or as root";
  }
  return "File may be opened while it is removed and this file system cannot hold it still (no leases); "
         "kept: keep the file on a local file system";
}

// Why the programs that may hold the file cannot all be seen.
std::string cannot_see_all(Unseen unseen, LeaseAnswer lease) {
  switch (unseen) {
    case Unseen::pid_namespace:
      return "File is in use, and programs outside this PID namespace (a container's host, other containers) "
             "cannot be looked into; kept: run trund where the programs that write the file run";
    case Unseen::hidden_by_mount:
      return "File is in use, and /proc is mounted with hidepid, which hides other users' programs; kept: run "
             "trund as root, or have the writer reopen the file";
    case Unseen::none:
    case Unseen::other_users:
      break;
  }
  if (lease != LeaseAnswer::writers_have_it) return cannot_hold_still(lease);
  return "File is in use, and not every program that may have it open can be looked into (programs of other "
         "users); kept: run trund as root, or have the writer reopen the file";
}

bool is_writer(const Holder& holder) { return holder.writes; }

// None when the writers that the lease told of let go of the file while
// they were looked for: the lease is then held.
std::optional<Removal> remove_head_in_place(RotationHost& host, const ArchivedHead& head, const FileFacts& file,
                                            LeaseAnswer lease) {
  Holders holders = host.holders();
  // The lease tells that a program has the file open for writing: the
  // look must find it, else it is one that holds the file only a moment
  // (per line), maybe without O_APPEND, and the cut could come between
  // its seek and its write. It is looked for a few times.
  for (int look = 1; lease == LeaseAnswer::writers_have_it && holders.unseen == Unseen::none && look < looks &&
                     std::none_of(holders.found.begin(), holders.found.end(), is_writer);
       ++look) {
    host.pause(Wait::for_a_writer);
    if (host.take_lease() == LeaseAnswer::held) return std::nullopt;
    holders = host.holders();
  }
  // A writer that was seen not to append is the cause to name, also when
  // some other program could not be looked into.
  const auto other_writer = std::find_if(holders.found.begin(), holders.found.end(),
                                         [](const Holder& holder) { return holder.writes && !holder.appends; });
  if (other_writer != holders.found.end()) {
    return kept("File is in use by a program that writes without appending (" + other_writer->program +
                ", process " + std::to_string(other_writer->pid) +
                "); kept: have it open the file with O_APPEND, or reopen it after each rotation");
  }
  if (holders.unseen != Unseen::none) return kept(cannot_see_all(holders.unseen, lease));
  if (lease == LeaseAnswer::writers_have_it && std::none_of(holders.found.begin(), holders.found.end(), is_writer)) {
    return kept("File is in use by a program that opens it for a moment at a time and was not found in /proc; "
                "kept for the next run");
  }
  // The kernel removes a head only short of the end and in whole units;
  // only exactly what was archived goes, so that the entries join.
  const std::uint64_t unit = std::max<std::uint64_t>(file.block_size, 1);
  if (head.size < unit) {
    return kept("File is in use and less than one block (" + std::to_string(unit) +
                " bytes) of it can be removed in place" + next_run);
  }
  if (head.size % unit != 0 || head.size >= file.size) {
    return kept("File is in use and what was archived does not end on a whole block (" + std::to_string(unit) +
                " bytes) short of its end, where its head can be cut in place" + next_run +
                ", which archives up to such a place");
  }
  const Step step = host.collapse_head(head.size);
  if (step.done) return Removal{Removal::Kind::head_removed, ""};
  if (!step.why.empty()) return kept("File is in use and its head could not be removed: " + step.why + next_run);
  return kept("File is in use and this file system cannot remove its head in place (ext4 and xfs can); kept: "
              "keep the file on ext4 or xfs, or have the writer reopen the file after each rotation");
}

}  // namespace

std::uint64_t archived_part(std::uint64_t size, std::uint64_t unit, bool writers_may_hold) {
  if (!writers_may_hold || unit == 0 || size == 0) return size;
  const std::uint64_t part = (size - 1) / unit * unit;
  return part == 0 ? size : part;
}

const char* const not_known_to_be_archived =
    "File is not known to be archived (no record of an archiver of this run); kept: trund removes only what its "
    "archiver stored";

Removal remove_archived(RotationHost& host) {
  // The record is written under the lock, so it is read under it too.
  const Step lock = host.take_lock();
  const auto record = host.take_record();
  // Only what an archiver of this run stored may go.
  if (!record) return kept(not_known_to_be_archived);
  // Without the lock held since the snapshot, another run may have
  // archived or removed part of the file meanwhile.
  if (!lock.done) return kept("File may have been rotated by another run since it was archived (" + lock.why + ")" + next_run);
  for (int attempt = 1; attempt <= lease_tries; ++attempt) {
    // While the lease is held, nothing writes to the file.
    const LeaseAnswer lease = host.take_lease();
    // A writer that opens the file for each line holds it only a moment.
    if (lease == LeaseAnswer::writers_have_it && attempt < lease_tries) {
      host.pause(Wait::for_a_writer);
      continue;
    }
    if (auto why = not_the_archived_file(host, *record)) return kept(*why);
    const bool head_checked = lease != LeaseAnswer::held;
    if (head_checked) {
      if (auto why = head_rewritten(host, *record)) return kept(*why);
      if (auto removal = remove_head_in_place(host, *record, host.opened(), lease)) return *removal;
    }
    if (auto removal = with_lease_held(host, *record, head_checked)) return *removal;
    // The waiting writer goes on once the lease is given back; what it
    // writes is kept by the next try.
    host.give_back_lease();
    host.pause(Wait::for_a_writer);
  }
  // Writers opened it on every try (a burst of lines): what holds for
  // writers that keep it open holds for them.
  if (auto why = not_the_archived_file(host, *record)) return kept(*why);
  if (auto why = head_rewritten(host, *record)) return kept(*why);
  if (auto removal = remove_head_in_place(host, *record, host.opened(), LeaseAnswer::writers_have_it)) return *removal;
  if (auto removal = with_lease_held(host, *record, true)) return *removal;
  return kept("File is in use by programs that open it all the time" + std::string(next_run));
}

}  // namespace trund::stand_in
