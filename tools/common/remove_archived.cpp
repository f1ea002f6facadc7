#include "common/remove_archived.h"

#include <algorithm>
#include <optional>

namespace trund::stand_in {
namespace {

constexpr const char* next_run = "; kept for the next run";

// How often the lease is tried before writers count as holding the file:
// one that holds it a moment per line, or opens it while it is removed.
constexpr int tries = 10;

Removal kept(std::string message) { return {Removal::Kind::kept, std::move(message)}; }

bool same_file(const FileFacts& a, const FileFacts& b) { return a.device == b.device && a.inode == b.inode; }

// Why the file (the open one, and the one its name leads to) is no
// longer what was archived, if it is not.
std::optional<std::string> not_the_archived_file(RotationHost& host, const ArchivedHead& head) {
  const std::string changed = "File changed since it was archived";
  const FileFacts file = host.opened();
  const auto named = host.named();
  if (file.device != head.device || file.inode != head.inode || !named || !same_file(*named, file)) {
    return changed + " (another file has its name now)" + next_run;
  }
  if (file.size < head.size) return changed + " (it is shorter now)" + next_run;
  if (host.head_crc(head.size) != head.crc) return changed + " (its archived part was rewritten)" + next_run;
  return std::nullopt;
}

// The steps below answer none when a writer opened the file meanwhile and
// the file is as it was: a later try may succeed.

std::optional<Removal> remove_whole(RotationHost& host) {
  if (host.open_waiting(Leased::file)) return std::nullopt;
  if (const Step step = host.set_aside(false); !step.done) return kept(step.why);
  host.pause(Wait::for_lookups);
  if (host.open_waiting(Leased::file)) {
    if (host.bring_back().done) return std::nullopt;
    return kept("File is in use (a program opened it while it was removed); kept as " + host.aside_path());
  }
  host.drop_aside();
  return Removal{Removal::Kind::removed, ""};
}

std::optional<Removal> replace_with_tail(RotationHost& host, std::uint64_t archived) {
  if (const Step step = host.copy_tail(archived); !step.done) return kept(step.why);
  if (host.open_waiting(Leased::file)) {
    host.drop_copy();
    return std::nullopt;
  }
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
  // The old file goes only once the copy is safe on the disk: until then
  // a crash leaves the old one under its hidden name.
  const Step synced = host.sync_copy();
  if (host.open_waiting(Leased::file) || !synced.done) {
    // Nothing has reached the copy while its own open waits are none.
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

std::string cannot_hold_still(LeaseAnswer lease) {
  if (lease == LeaseAnswer::refused) {
    return "File is in use or may be opened while it is removed, and only its owner or root can hold it "
           "still (a lease); kept: run trund as the file's owner or as root";
  }
  return "File may be opened while it is removed and this file system cannot hold it still (no leases); "
         "kept: keep the file on a local file system";
}

Removal remove_head_in_place(RotationHost& host, const ArchivedHead& head, const FileFacts& file,
                             LeaseAnswer lease) {
  const Holders holders = host.holders();
  // A writer that was seen not to append is the cause to name, also when
  // some other program could not be looked into.
  const auto other_writer = std::find_if(holders.found.begin(), holders.found.end(),
                                         [](const Holder& holder) { return holder.writes && !holder.appends; });
  if (other_writer != holders.found.end()) {
    return kept("File is in use by a program that writes without appending (" + other_writer->program +
                ", process " + std::to_string(other_writer->pid) +
                "); kept: have it open the file with O_APPEND, or reopen it after each rotation");
  }
  if (!holders.complete) {
    if (lease != LeaseAnswer::writers_have_it) return kept(cannot_hold_still(lease));
    return kept("File is in use, and not every program that may have it open can be looked into (programs of "
                "other users); kept: run trund as root, or have the writer reopen the file");
  }
  // The kernel removes a head only short of the end and in whole blocks;
  // the part of the last block stays and is archived again next time.
  const std::uint64_t block = std::max<std::uint64_t>(file.block_size, 1);
  const std::uint64_t length = std::min(head.size, file.size - 1) / block * block;
  if (file.size == 0 || length == 0) {
    return kept("File is in use and less than one block (" + std::to_string(block) +
                " bytes) of it can be removed in place" + next_run);
  }
  const Step step = host.collapse_head(length);
  if (step.done) return {Removal::Kind::head_removed, ""};
  if (!step.why.empty()) return kept("File is in use and its head could not be removed: " + step.why + next_run);
  return kept("File is in use and this file system cannot remove its head in place (ext4 and xfs can); kept: "
              "keep the file on ext4 or xfs, or have the writer reopen the file after each rotation");
}

}  // namespace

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
  for (int attempt = 1; attempt <= tries; ++attempt) {
    // While the lease is held, nothing writes to the file.
    const LeaseAnswer lease = host.take_lease();
    // A writer that opens the file for each line holds it only a moment.
    if (lease == LeaseAnswer::writers_have_it && attempt < tries) {
      host.pause(Wait::for_a_writer);
      continue;
    }
    if (auto why = not_the_archived_file(host, *record)) return kept(*why);
    if (lease != LeaseAnswer::held) return remove_head_in_place(host, *record, host.opened(), lease);
    const FileFacts file = host.opened();
    const bool grew = file.size > record->size;
    if (auto removal = grew ? replace_with_tail(host, record->size) : remove_whole(host)) return *removal;
    // The waiting writer goes on once the lease is given back; what it
    // writes is kept by the next try.
    host.give_back_lease();
    host.pause(Wait::for_a_writer);
  }
  // Writers opened it on every try (a burst of lines): what holds for
  // writers that keep it open holds for them.
  if (auto why = not_the_archived_file(host, *record)) return kept(*why);
  return remove_head_in_place(host, *record, host.opened(), LeaseAnswer::writers_have_it);
}

}  // namespace trund::stand_in
