#include "common/cut_in_place_host.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/record_place.h"
#include "common/rotation_host.h"

namespace trund::stand_in {
namespace {

// Where the unit learnt for the file's file system is kept: by its
// identity (from its UUID on ext4), not its device number, which another
// file system mounted later may get. Not named like a record ("RUN-..."),
// which goes when its run ends.
std::optional<std::string> unit_path(int descriptor) {
  struct statfs system {};
  if (::fstatfs(descriptor, &system) != 0) return std::nullopt;
  const auto directory = private_record_directory();
  if (!directory) return std::nullopt;
  int words[2];
  static_assert(sizeof words == sizeof system.f_fsid);
  std::memcpy(words, &system.f_fsid, sizeof words);
  char name[40];
  std::snprintf(name, sizeof name, "/cut_unit_%08x%08x", static_cast<unsigned>(words[0]),
                static_cast<unsigned>(words[1]));
  return *directory + name;
}

}  // namespace

std::uint64_t cut_unit(int descriptor) {
  struct stat info {};
  const std::uint64_t block = ::fstat(descriptor, &info) == 0 ? std::max<std::uint64_t>(static_cast<std::uint64_t>(info.st_blksize), 1) : 1;
  std::uint64_t learnt = 0;
  if (const auto path = unit_path(descriptor)) std::ifstream(*path) >> learnt;
  return std::max(block, learnt);
}

std::uint64_t learn_cut_unit(const std::string& directory, int descriptor) {
  // Allocation units are powers of two, at most 1 MiB where a cut in
  // place is offered.
  constexpr std::uint64_t largest = std::uint64_t{1} << 20;
  const auto path = unit_path(descriptor);
  std::string scratch = directory + "/.trund-unit-XXXXXX";
  const int probe = ::mkostemp(scratch.data(), O_CLOEXEC);
  if (!path || probe < 0) return 0;
  ::unlink(scratch.c_str());
  std::uint64_t found = 0;
  if (::fallocate(probe, 0, 0, static_cast<off_t>(2 * largest)) == 0) {
    for (std::uint64_t unit = cut_unit(descriptor) * 2; unit <= largest && found == 0; unit *= 2) {
      if (::fallocate(probe, FALLOC_FL_COLLAPSE_RANGE, 0, static_cast<off_t>(unit)) == 0) found = unit;
    }
  }
  ::close(probe);
  if (found != 0) {
    const std::string temporary = *path + ".new";
    std::ofstream(temporary) << found << "\n";
    ::rename(temporary.c_str(), path->c_str());
  }
  return found;
}

bool writers_may_hold(int descriptor) {
  // As del tries: a writer that opens the file for one line has it open
  // only a moment, and del will not cut under it.
  // A writer that opens the file meanwhile would end us by the signal
  // that tells of it; it waits only until the lease is given back.
  std::signal(SIGIO, SIG_IGN);
  for (int attempt = 1; attempt <= lease_tries; ++attempt) {
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) {
      ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
      return false;
    }
    if (errno != EAGAIN) return true;
    if (attempt < lease_tries) std::this_thread::sleep_for(one_line_time);
  }
  return true;
}

}  // namespace trund::stand_in
