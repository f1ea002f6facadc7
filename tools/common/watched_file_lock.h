// One rotation of a watched file at a time. Every archiver and every del
// take an exclusive lock (flock) on the watched file itself, so that runs
// of any archive directory and of any user that may read the file are
// ordered on it. The lock is held from the archiver's snapshot through
// del's removal: when the archiver ends, a small keeper process it leaves
// holds the locks of the files it added until del of the same run takes
// them over. The descriptor itself passes from the keeper to del (on a
// socket beside the run's record, in the user's private directory), so the
// lock is never given up between the two and no other run can archive or
// remove anything of the file in between; a del that finds no keeper
// removes nothing.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace trund::stand_in {

// How long a run waits for another run's rotation of the same file: long
// enough for an archiver to read a file of 10 GB (about 1 GB in 5 s on two
// processors) and for the keeper of a run whose del never comes to give up.
inline constexpr std::chrono::seconds lock_wait{60};
// How long a keeper holds a lock for a del that does not come: trund runs
// del at once, a script around the archiver a little later; an archiver
// run by hand keeps other runs of the file waiting no longer than this.
inline constexpr std::chrono::seconds keeper_wait{10};

// A lock on a watched file (its own descriptor, closed when destroyed),
// or why there is none.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(int descriptor) : descriptor_(descriptor) {}
  explicit FileLock(std::string why) : why_(std::move(why)) {}
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  const std::string& why() const { return why_; }

 private:
  int descriptor_ = -1;
  std::string why_;
};

// The archiver: the lock on the file open at descriptor (host_path its
// name), taken over from this run's keeper or taken, waiting up to
// lock_wait while another run holds it. why says who holds it.
FileLock lock_for_archiving(const std::string& host_path, int descriptor);

// del: the lock that this run's archiver left for it on host_path; why
// when there is none (no archiver of this run left one, or its keeper
// ended before del came).
FileLock lock_left_for_del(const std::string& host_path);

// The locks an archiver leaves for del: each with the socket on which del
// asks for it, made while the archiver still runs.
class LeftLocks {
 public:
  LeftLocks() = default;
  ~LeftLocks();
  LeftLocks(const LeftLocks&) = delete;
  LeftLocks& operator=(const LeftLocks&) = delete;

  // Makes the socket for host_path and keeps the lock for del; answers 0
  // or the errno that kept it from being made.
  int leave(const std::string& host_path, FileLock lock);
  // The lock left for host_path, back to the archiver (the same file named
  // again); not held when none was left.
  FileLock take_back(const std::string& host_path);
  // Starts the keeper, which holds the locks until del takes them or
  // keeper_wait has passed.
  void hand_to_keeper();

 private:
  struct Left {
    std::string host_path;
    std::string socket_path;
    int socket;
    FileLock lock;
  };
  std::vector<Left> left_;
};

}  // namespace trund::stand_in
