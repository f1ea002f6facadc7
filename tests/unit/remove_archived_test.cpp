// The rules by which del removes what was archived, on a table of
// situations: a host in memory answers as the kernel would and records
// what del had it do.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/remove_archived.h"

namespace trund::stand_in {
namespace {

constexpr std::uint64_t block = 4096;

// The defaults describe a quiet file of 10000 bytes that del may lease and whose name still leads
// to it; a case changes only what it is about. The record is empty by default and has to be set.
struct Situation {
  std::optional<ArchivedHead> record;
  bool lock_left = true;  // the archiver's lock, left for del, is still held
  FileFacts file{1, 7, 10000, block};
  // Kept apart from the opened file, so that a case can let the name lead elsewhere while the
  // opened file still matches the record.
  std::optional<FileFacts> named = FileFacts{1, 7, 10000, block};
  std::uint32_t crc = 0xC0FFEE;  // of the file's first record->size bytes now
  LeaseAnswer lease = LeaseAnswer::held;
  bool open_waits_at_start = false;  // a writer opened it before the name changed
  bool open_waits_in_pause = false;  // one that found the name just before it changed
  bool copy_open_waits_in_pause = false;
  bool old_file_stays_open = false;  // a writer that reached the old file keeps it open
  Holders holders{Unseen::none, {}};
  bool can_collapse = true;
  bool bring_back_works = true;
  // Counted down by one at each try of the lease, after which the lease member answers. With 2,
  // the third try succeeds; 10 outlasts all the tries in lease_tries().
  int writer_holds_for_tries = 0;  // a writer that opens the file per line
  // Leaves the waiting flags set when the lease is given back, as if the next writer were already
  // there.
  bool writer_keeps_opening = false;
};

// Steps that change something or take time add an entry to done, which the test compares as a
// whole, so their order is checked too. Plain questions such as named() or open_waiting() leave no
// entry and can be asked more often without breaking a case.
class MemoryHost final : public RotationHost {
 public:
  explicit MemoryHost(Situation situation) : s_(std::move(situation)), file_waiting_(s_.open_waits_at_start) {}

  Step take_lock() override { return {s_.lock_left, "the archiver's lock on it ended before del"}; }
  std::optional<ArchivedHead> take_record() override { return s_.record; }
  FileFacts opened() override { return s_.file; }
  std::optional<FileFacts> named() override { return s_.named; }
  // The answer is the same for any size that fits in the file, so a case stands for a rewritten
  // head by changing crc alone. A size past the end gives nullopt, as for a truncated file.
  std::optional<std::uint32_t> head_crc(std::uint64_t size) override {
    ++head_reads;
    return size <= s_.file.size ? std::optional(s_.crc) : std::nullopt;
  }
  // Recorded before the answer is known, so tries that fail show up in done as well.
  LeaseAnswer take_lease() override {
    done.push_back("lease");
    if (s_.writer_holds_for_tries > 0) {
      --s_.writer_holds_for_tries;
      return LeaseAnswer::writers_have_it;
    }
    return s_.lease;
  }
  // The 13 bytes make the file longer than its record: one archived whole at 10000 is 10013 at the
  // next try and has a tail to save.
  void give_back_lease() override {
    done.push_back("give back lease");
    // The writer that waited goes on, writes its line and is done.
    s_.file.size += 13;
    if (s_.writer_keeps_opening) return;
    file_waiting_ = false;
    s_.open_waits_in_pause = false;
  }
  bool open_waiting(Leased which) override { return which == Leased::file ? file_waiting_ : copy_waiting_; }
  Holders holders() override {
    done.push_back("holders");
    return s_.holders;
  }
  Step collapse_head(std::uint64_t length) override {
    done.push_back("collapse " + std::to_string(length));
    return {s_.can_collapse, ""};
  }
  // Linking keeps the old name in place until the copy takes it over; moving leaves the name free,
  // so a new file can appear under it.
  Step set_aside(bool keep_name) override {
    done.push_back(keep_name ? "link aside" : "move aside");
    return {true, ""};
  }
  Step bring_back() override {
    done.push_back("bring back");
    return {s_.bring_back_works, "File exists"};
  }
  void drop_aside() override { done.push_back("drop aside"); }
  std::string aside_path() override { return "/logs/.trund-old-1"; }
  Step copy_tail(std::uint64_t from) override {
    done.push_back("copy tail from " + std::to_string(from));
    return {true, ""};
  }
  Step install_copy() override {
    done.push_back("install copy");
    return {true, ""};
  }
  Step sync_copy() override {
    done.push_back("sync copy");
    return {true, ""};
  }
  void drop_copy() override { done.push_back("drop copy"); }
  // On failure the waiting flag stays set, because the writer has not finished with the old file.
  Step catch_up() override {
    done.push_back("catch up");
    if (s_.old_file_stays_open) return {false, "a program still has it open for writing"};
    file_waiting_ = false;
    return {true, ""};
  }
  // Late writers appear only here, so del has to ask open_waiting() after a pause, not just before
  // it. A writer already waiting on the file stays; the flag for the copy is simply set from the
  // situation.
  void pause(Wait why) override {
    done.push_back(why == Wait::for_lookups ? "pause" : "wait");
    file_waiting_ = file_waiting_ || s_.open_waits_in_pause;
    copy_waiting_ = s_.copy_open_waits_in_pause;
  }
  // The work runs first, so whatever it records stands before the pause in done, and it does not
  // yet see the writers that the pause brings.
  void pause_doing(Wait why, const std::function<void()>& meanwhile) override {
    meanwhile();
    pause(why);
  }

  std::vector<std::string> done;
  // Counted apart because reading the head leaves no entry in done.
  int head_reads = 0;

 private:
  // Must stay declared before file_waiting_, whose initial value is read from it: members are
  // initialized in order of declaration.
  Situation s_;
  bool file_waiting_;
  bool copy_waiting_ = false;
};

using Kind = Removal::Kind;
using Done = std::vector<std::string>;

// Covers all 10000 bytes, so there is no tail to save. The next one leaves 4000 bytes and does not
// end on a block (6000 is 4096 + 1904); the last leaves 1808 and does.
const ArchivedHead archived_all{1, 7, 10000, 0xC0FFEE};
const ArchivedHead archived_head{1, 7, 6000, 0xC0FFEE};
// What an archiver takes of a file that writers hold: whole blocks.
const ArchivedHead archived_blocks{1, 7, 8192, 0xC0FFEE};
// Process number, name, whether it writes, and whether it appends. The number and name turn up in
// the message when a writer is refused.
const Holder appender{41, "daemon", true, true};
const Holder reader{42, "tail", false, true};
const Holder overwriter{43, "logger", true, false};

Situation with(std::optional<ArchivedHead> record, LeaseAnswer lease = LeaseAnswer::held) {
  Situation s;
  s.record = record;
  s.lease = lease;
  return s;
}

// The list of steps is compared in full, for kept files too, so a case also fails when del does
// something extra before giving up.
struct Case {
  const char* what;
  Situation situation;
  Kind kind;
  Done done;
  const char* message_part;  // for kept
};

// Takes the first list by value, so the shared lists below are extended as copies and stay as they
// are.
Done then(Done first, const Done& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Every try of the lease while a writer holds the file, the last without
// a pause.
Done lease_tries() {
  // Nine pairs and a final try make ten tries of the lease.
  Done done;
  for (int i = 1; i < 10; ++i) done.insert(done.end(), {"lease", "wait"});
  done.push_back("lease");
  return done;
}

// Every look into /proc for a writer that the lease tells of, the lease
// tried again before each.
Done looks_for_a_writer() {
  // One look and four repeats make five, with four more tries of the lease between them.
  Done done{"holders"};
  for (int i = 1; i < 5; ++i) done.insert(done.end(), {"wait", "lease", "holders"});
  return done;
}

// The pause lies between the move and the drop because a program that looked up the name just
// before can still open the file; until then it can be brought back.
const Done removed_whole = {"lease", "move aside", "pause", "drop aside"};
// The old file is dropped only after the copy is synced, so the tail is never without a complete
// file that holds it.
const Done replaced_by_tail = {"lease",        "copy tail from 6000", "link aside", "install copy",
                               "pause",        "sync copy",           "drop aside", "drop copy"};
// For a file archived whole that a writer has lengthened since: the tail starts at 10000, where
// the record ends.
const Done replaced_by_tail_of_all = {"lease",        "copy tail from 10000", "link aside", "install copy",
                                      "pause",        "sync copy",            "drop aside", "drop copy"};
// The lease is given back before the wait, since the writer cannot go on while del holds it.
const Done next_try = {"give back lease", "wait"};

std::vector<Case> cases() {
  std::vector<Case> table;
  // Takes the situation by value, so a block can add a case, change the same situation further and
  // add it again.
  const auto add = [&](const char* what, Situation s, Kind kind, Done done, const char* message = "") {
    table.push_back({what, std::move(s), kind, std::move(done), message});
  };
  add("unchanged, nobody writes: removed, after a pause with the name moved aside", with(archived_all),
      Kind::removed, removed_whole);
  add("grew, nobody writes: the tail replaces the file, the old one under a second name until the pause is over",
      with(archived_head), Kind::head_removed, replaced_by_tail);
  {
    // Two failed tries with their waits come first; the third lease is the one that begins
    // removed_whole.
    Situation s = with(archived_all);
    s.writer_holds_for_tries = 2;
    add("a writer that holds the file a moment per line: the lease is tried again", s, Kind::removed,
        then({"lease", "wait", "lease", "wait"}, removed_whole));
  }
  {
    // Both change, so the file del opened is itself not the recorded one. In the next two cases
    // the opened file matches and only the name has gone elsewhere.
    Situation s = with(archived_all);
    s.file.inode = 8;
    s.named->inode = 8;
    add("another file took the name since", s, Kind::kept, {"lease"}, "another file has its name now");
  }
  {
    Situation s = with(archived_all);
    s.named->inode = 9;
    add("another file takes the name while del looks", s, Kind::kept, {"lease"}, "another file has its name now");
  }
  {
    Situation s = with(archived_all);
    s.named.reset();
    add("the name is gone while del looks", s, Kind::kept, {"lease"}, "another file has its name now");
  }
  {
    Situation s = with(archived_all);
    s.file.size = 9000;
    add("truncated below what was archived", s, Kind::kept, {"lease"}, "shorter now");
  }
  {
    // With a tail to save, the head is compared before any copying, so a mismatch leaves nothing
    // to undo.
    Situation s = with(archived_head);
    s.crc = 0xBAD;
    add("its archived part rewritten", s, Kind::kept, {"lease"}, "rewritten");
  }
  {
    // Here the comparison falls in the pause, after the name has moved, so a mismatch has to be
    // undone by bringing the name back.
    Situation s = with(archived_all);
    s.crc = 0xBAD;
    add("as long as archived, its archived part rewritten: read again in the pause, the name brought back", s,
        Kind::kept, {"lease", "move aside", "pause", "bring back"}, "rewritten); kept for the next run");
    s.bring_back_works = false;
    add("... and a new file took the name meanwhile: kept under the hidden name, which is told", s, Kind::kept,
        {"lease", "move aside", "pause", "bring back"}, "rewritten), and a new file took its name meanwhile; kept "
        "as /logs/.trund-old-1");
  }
  {
    // 33 MiB, or 34603008 bytes. Record, file and name all get this size, so that it still counts
    // as archived whole and only the length of the read differs from the case before.
    constexpr std::uint64_t large = std::uint64_t{33} << 20;
    Situation s = with(ArchivedHead{1, 7, large, 0xC0FFEE});
    s.file.size = large;
    s.named->size = large;
    s.crc = 0xBAD;
    add("a head too long to read within the pause, rewritten: read before the name moves, which it does not", s,
        Kind::kept, {"lease"}, "rewritten); kept for the next run");
    s.crc = 0xC0FFEE;
    add("... and as archived: removed", s, Kind::removed, removed_whole);
  }
  {
    // The first try ends at once; by the second the file has 10013 bytes, so it is no longer
    // removed whole and its last 13 are copied.
    Situation s = with(archived_all);
    s.open_waits_at_start = true;
    add("a writer opens it before the name is moved: it goes on, and its line stays in the tail", s,
        Kind::head_removed, then(then({"lease"}, next_try), replaced_by_tail_of_all));
  }
  {
    Situation s = with(archived_all);
    s.open_waits_in_pause = true;
    add("a writer that found the name just before it moved: the file is brought back, then cut", s,
        Kind::head_removed,
        then(then({"lease", "move aside", "pause", "bring back"}, next_try), replaced_by_tail_of_all));
  }
  {
    // The waiting writer's line can go only to the moved file, so that file is not dropped, and
    // the message names the path where it is left.
    Situation s = with(archived_all);
    s.open_waits_in_pause = true;
    s.bring_back_works = false;
    add("... and a new file took the name meanwhile: kept under the hidden name, which is told", s, Kind::kept,
        {"lease", "move aside", "pause", "bring back"}, "kept as /logs/.trund-old-1");
  }
  {
    // Unlike a file archived whole, this one does not give back the lease and start over: the copy
    // is under way and can take in the late line.
    Situation s = with(archived_head);
    s.open_waits_at_start = true;
    add("grew, and a writer opens it while the tail is copied: its line is taken into the copy", s,
        Kind::head_removed,
        {"lease", "copy tail from 6000", "link aside", "install copy", "pause", "catch up", "sync copy",
         "drop aside", "drop copy"});
  }
  {
    Situation s = with(archived_head);
    s.open_waits_in_pause = true;
    const Done caught_up = {"lease", "copy tail from 6000", "link aside", "install copy", "pause",
                            "catch up", "sync copy", "drop aside", "drop copy"};
    add("grew, a writer reaches the old file in the pause: its line is taken into the copy", s, Kind::head_removed,
        caught_up);
    // The steps stay the same: the old file is caught up before the copy is let go, so the earlier
    // lines come first in it.
    s.copy_open_waits_in_pause = true;
    add("grew, writers reach both files in the pause: the old one's lines first, then the copy is let go", s,
        Kind::head_removed, caught_up);
  }
  {
    // No "drop aside" here, because the old file may still get lines that the copy lacks. The copy
    // is let go all the same, so the writer waiting on it can continue.
    Situation s = with(archived_head);
    s.open_waits_in_pause = true;
    s.old_file_stays_open = true;
    s.copy_open_waits_in_pause = true;
    add("grew, a writer keeps the old file open and another waits on the copy: both kept, which is told", s,
        Kind::kept,
        {"lease", "copy tail from 6000", "link aside", "install copy", "pause", "catch up", "drop copy"},
        "kept as /logs/.trund-old-1");
  }
  {
    // The lease would be free at the eleventh try, but the look finds an appending writer first,
    // and the head is cut without trying again.
    Situation s = with(archived_blocks);
    s.writer_holds_for_tries = 10;
    s.holders.found = {appender};
    add("writers that have it open at every try, found appending, count as ones that hold it: cut in place", s,
        Kind::head_removed, then(lease_tries(), {"holders", "collapse 8192"}));
    // A reader does not explain the refused lease, so del waits and tries once more; the eleventh
    // try gets it.
    s.holders.found = {reader};
    add("... not found by the look, and gone when the lease is tried again: the tail replaces the file", s,
        Kind::head_removed,
        then(lease_tries(), {"holders", "wait", "lease", "copy tail from 8192", "link aside", "install copy", "pause",
                             "sync copy", "drop aside", "drop copy"}));
  }
  {
    // Waiting for a moment without writers would not end here, so the expected steps contain no
    // "give back lease".
    Situation s = with(archived_head);
    s.open_waits_at_start = true;
    s.writer_keeps_opening = true;
    add("writers that open it all the time: their lines are taken into the copy", s, Kind::head_removed,
        {"lease", "copy tail from 6000", "link aside", "install copy", "pause", "catch up", "sync copy",
         "drop aside", "drop copy"});
  }
  {
    Situation s = with(archived_blocks, LeaseAnswer::writers_have_it);
    s.holders.found = {appender, reader};
    add("held by an appending writer and a reader: exactly what was archived is cut in place", s,
        Kind::head_removed, then(lease_tries(), {"holders", "collapse 8192"}));
  }
  {
    // 6000 bytes are one block and 1904 bytes more. Cutting one block would leave archived bytes
    // in the file, and cutting two would take bytes that were not archived.
    Situation s = with(archived_head, LeaseAnswer::writers_have_it);
    s.holders.found = {appender};
    add("in place, what was archived does not end on a block: kept, the next archiver takes whole blocks", s,
        Kind::kept, then(lease_tries(), {"holders"}), "does not end on a whole block (4096 bytes)");
  }
  {
    // Aligned at 8192, but the file ends there too, and a cut in place has to leave something
    // after it.
    Situation s = with(ArchivedHead{1, 7, 8192, 0xC0FFEE}, LeaseAnswer::writers_have_it);
    s.file.size = 8192;
    s.holders.found = {appender};
    add("in place, nothing appended: kept (the kernel cuts only short of the end)", s, Kind::kept,
        then(lease_tries(), {"holders"}), "short of its end");
  }
  {
    Situation s = with(ArchivedHead{1, 7, 3000, 0xC0FFEE}, LeaseAnswer::writers_have_it);
    s.holders.found = {appender};
    add("in place, less than a block archived", s, Kind::kept, then(lease_tries(), {"holders"}),
        "less than one block");
  }
  {
    // A cut moves the rest down, but a writer without append keeps its offset: with 8192 of 10000
    // bytes gone, it would write on at 10000 in a file that now ends at 1808.
    Situation s = with(archived_head, LeaseAnswer::writers_have_it);
    s.holders.found = {appender, overwriter};
    add("a writer that does not append", s, Kind::kept, then(lease_tries(), {"holders"}),
        "without appending (logger, process 43)");
  }
  {
    Situation s = with(archived_head, LeaseAnswer::writers_have_it);
    s.holders = {Unseen::other_users, {appender}};
    add("holders that cannot all be looked into", s, Kind::kept, then(lease_tries(), {"holders"}),
        "run trund as root");
  }
  {
    // The writer that was seen decides the message, since looking as root would not change the
    // outcome.
    Situation s = with(archived_head, LeaseAnswer::writers_have_it);
    s.holders = {Unseen::other_users, {appender, overwriter}};
    add("a writer that does not append, seen among holders not all looked into", s, Kind::kept,
        then(lease_tries(), {"holders"}), "without appending (logger, process 43)");
  }
  {
    Situation s = with(archived_blocks, LeaseAnswer::writers_have_it);
    s.holders.found = {appender};
    s.can_collapse = false;
    add("a file system that cannot remove a head", s, Kind::kept, then(lease_tries(), {"holders", "collapse 8192"}),
        "ext4 and xfs");
  }
  {
    // A refusal is not tried again as a held file is: one lease, then straight to the holders.
    Situation s = with(archived_head, LeaseAnswer::refused);
    s.holders = {Unseen::other_users, {}};
    add("not the owner, and holders cannot be seen", s, Kind::kept, {"lease", "holders"}, "only its owner or root");
  }
  {
    // Without a lease the cut rests on the look alone, which is enough only because every holder
    // could be seen.
    Situation s = with(archived_blocks, LeaseAnswer::refused);
    s.holders.found = {appender};
    add("not the owner, every holder seen and appending: in place", s, Kind::head_removed,
        {"lease", "holders", "collapse 8192"});
  }
  {
    // The same appending writer as in the case before, but now it may not be the only one, so the
    // aligned head stays.
    Situation s = with(archived_blocks, LeaseAnswer::writers_have_it);
    s.holders = {Unseen::pid_namespace, {appender}};
    add("in a PID namespace of its own: writers outside it do not show", s, Kind::kept,
        then(lease_tries(), {"holders"}), "outside this PID namespace");
    s.holders = {Unseen::hidden_by_mount, {appender}};
    add("/proc mounted with hidepid: other users' writers do not show", s, Kind::kept,
        then(lease_tries(), {"holders"}), "hidepid");
  }
  {
    // The record is aligned and short of the end, so the writer that was not found is the only
    // reason to keep the file.
    Situation s = with(archived_blocks, LeaseAnswer::writers_have_it);
    s.holders.found = {reader};
    add("the lease tells of a writer that the look does not find: looked for again, then kept", s, Kind::kept,
        then(lease_tries(), looks_for_a_writer()), "was not found in /proc");
  }
  add("no record: not known to be archived, whoever has it", with(std::nullopt), Kind::kept, {},
      "not known to be archived");
  {
    // Decided before the lease is tried, hence the empty list of steps.
    Situation s = with(archived_all);
    s.lock_left = false;
    add("the lock held since the snapshot was lost: another run may have rotated it meanwhile", s, Kind::kept, {},
        "rotated by another run since it was archived (the archiver's lock on it ended before del)");
  }
  {
    Situation s = with(archived_head, LeaseAnswer::not_supported);
    s.holders = {Unseen::other_users, {}};
    add("no leases on this file system, and holders cannot be seen", s, Kind::kept, {"lease", "holders"},
        "no leases");
  }
  return table;
}

// A kept file must give a reason on a single line, and the other outcomes must give no message at
// all.
TEST(RemoveArchived, EachSituationGetsItsOutcome) {
  for (const Case& c : cases()) {
    MemoryHost host(c.situation);
    const Removal removal = remove_archived(host);
    EXPECT_EQ(removal.kind, c.kind) << c.what << ": " << removal.message;
    EXPECT_EQ(host.done, c.done) << c.what;
    if (c.kind == Kind::kept) {
      EXPECT_NE(removal.message.find(c.message_part), std::string::npos) << c.what << ": " << removal.message;
      EXPECT_EQ(removal.message.find('\n'), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(removal.message, "") << c.what;
    }
  }
}

// A try that read the head before it looked for the writers the lease
// told of, and then got the lease, does not read the head again.
TEST(RemoveArchived, OneTryReadsTheHeadOnce) {
  // One record leaves a tail and the other does not, so both ways of removing are covered: the ten
  // tries fail, the look finds only a reader, and the eleventh try gets the lease.
  for (const ArchivedHead& record : {archived_blocks, archived_all}) {
    Situation s = with(record);
    s.writer_holds_for_tries = 10;
    s.holders.found = {reader};
    MemoryHost host(s);
    const Removal removal = remove_archived(host);
    EXPECT_NE(removal.kind, Kind::kept) << record.size << ": " << removal.message;
    EXPECT_EQ(host.head_reads, 1) << record.size;
  }
}

TEST(RemoveArchived, TheArchiverTakesWhatACutInPlaceCanTake) {
  struct Part {
    std::uint64_t size;
    bool writers_may_hold;
    std::uint64_t taken;
  };
  // When writers may hold the file, the part is the largest multiple of 4096 short of the end:
  // 8193 gives 8192, but 8192 gives only 4096. With no whole block short of the end, as for 3000
  // or 4096, everything is taken.
  for (const Part& part : {Part{10000, false, 10000}, Part{10000, true, 8192}, Part{8192, true, 4096},
                           Part{8193, true, 8192}, Part{3000, true, 3000}, Part{4096, true, 4096},
                           Part{0, true, 0}}) {
    EXPECT_EQ(archived_part(part.size, block, part.writers_may_hold), part.taken)
        << part.size << (part.writers_may_hold ? " held" : "");
  }
}

}  // namespace
}  // namespace trund::stand_in
