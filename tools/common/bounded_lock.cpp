#include "common/bounded_lock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <thread>

#include "common/proc_files.h"

namespace trund::stand_in {

LockWait lock_within(int descriptor, int operation, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Short at first, so that a lock held for a moment costs a moment; then
  // a tenth of a second, so that a long wait costs almost nothing.
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (::flock(descriptor, operation | LOCK_NB) == 0) return {true, 0, ""};
    if (errno != EWOULDBLOCK && errno != EINTR) return {false, errno, ""};
    if (std::chrono::steady_clock::now() >= deadline) return {false, 0, flock_holder(descriptor)};
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds{100});
  }
}

std::string flock_holder(int descriptor) {
  struct stat locked {};
  if (::fstat(descriptor, &locked) != 0) return "";
  const long our_pid = ::getpid();
  std::ifstream locks("/proc/locks");
  std::string line;
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiting lock
  // is shown after "->" and is nobody's hold.
  while (std::getline(locks, line)) {
    char kind[16] = {};
    long pid = 0;
    unsigned major_number = 0;
    unsigned minor_number = 0;
    unsigned long long inode = 0;
    if (line.find("->") != std::string::npos ||
        std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major_number, &minor_number,
                    &inode) != 5) {
      continue;
    }
    if (std::string(kind) != "FLOCK" || pid == our_pid || inode != static_cast<unsigned long long>(locked.st_ino) ||
        makedev(major_number, minor_number) != locked.st_dev) {
      continue;
    }
    const std::string name = program_name("/proc/" + std::to_string(pid));
    return (name == unknown_program ? "" : name + ", ") + "process " + std::to_string(pid);
  }
  return "";
}

}  // namespace trund::stand_in
