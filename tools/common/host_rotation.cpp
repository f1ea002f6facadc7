#include "common/host_rotation.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>
#include <thread>

#include "common/cut_in_place_host.h"
#include "common/error_words.h"
#include "common/leftovers.h"
#include "common/proc_files.h"
#include "common/read_at.h"
#include "common/watched_file_lock.h"

namespace trund::stand_in {
namespace {

// An open that found the file by name a moment before it was renamed
// reaches the lease within this; it is spent only when a name changes.
constexpr std::chrono::milliseconds settle_time{10};

Step failed(int error_number) { return {false, describe_error_number(error_number)}; }

FileFacts facts_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size), static_cast<std::uint64_t>(info.st_blksize)};
}

// True when the process maps the file shared and writable: it can change
// the file without a write call. None: its mappings cannot be read.
std::optional<bool> maps_writable(const std::string& process, const FileFacts& file) {
  std::ifstream maps(process + "/maps");
  if (!maps) return std::nullopt;
  std::string line;
  while (std::getline(maps, line)) {
    char permissions[8] = {};
    unsigned major_number = 0;
    unsigned minor_number = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), "%*x-%*x %7s %*x %x:%x %llu", permissions, &major_number, &minor_number,
                    &inode) != 4) {
      continue;
    }
    if (inode == file.inode && makedev(major_number, minor_number) == file.device && permissions[1] == 'w' &&
        permissions[3] == 's') {
      return true;
    }
  }
  return false;
}

// Whether /proc can show every process that may have a file open: not
// from a PID namespace other than the first (a container), whose /proc
// shows only its own, nor, for a user other than root, where /proc is
// mounted with hidepid, which hides other users' processes.
Unseen processes_shown() {
  // The first PID namespace always has this number.
  constexpr ino_t first_pid_namespace = 0xEFFFFFFCU;
  struct stat name_space {};
  if (::stat("/proc/self/ns/pid", &name_space) != 0 || name_space.st_ino != first_pid_namespace) {
    return Unseen::pid_namespace;
  }
  if (::geteuid() == 0) return Unseen::none;
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // "ID PARENT MAJ:MIN ROOT MOUNT_POINT ... - TYPE SOURCE SUPER_OPTIONS"
    std::istringstream fields(line);
    std::string field;
    std::string mount_point;
    fields >> field >> field >> field >> field >> mount_point;
    const auto options = line.rfind(' ');
    if (mount_point != "/proc" || options == std::string::npos) continue;
    // Appended to, not made with "," + ... + ",": GCC 12, optimising, warns
    // there of an overlap that cannot occur (-Wrestrict), an error here.
    std::string super_options(1, ',');
    super_options += line.substr(options + 1);
    super_options += ',';
    const auto hidepid = super_options.find(",hidepid=");
    if (hidepid != std::string::npos && super_options.compare(hidepid, 11, ",hidepid=0,") != 0 &&
        super_options.compare(hidepid, 13, ",hidepid=off,") != 0) {
      return Unseen::hidden_by_mount;
    }
  }
  return Unseen::none;
}

}  // namespace

HostRotation::HostRotation(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {
  const auto slash = path_.rfind('/');
  directory_ = slash == std::string::npos ? "." : (slash == 0 ? "/" : path_.substr(0, slash));
  // A broken lease is told by a signal whose default would end us; the
  // lease's state is asked instead.
  std::signal(SIGIO, SIG_IGN);
}

HostRotation::~HostRotation() { drop_copy(); }

Step HostRotation::take_lock() {
  lock_ = lock_left_for_del(path_);
  return {lock_.held(), lock_.why()};
}

std::optional<ArchivedHead> HostRotation::take_record() {
  auto record = stand_in::take_record(path_);
  if (record) archived_ = record->size;
  return record;
}

FileFacts HostRotation::opened() {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) return {};
  FileFacts facts = facts_of(info);
  if (!cut_unit_) cut_unit_ = cut_unit(descriptor_);
  facts.block_size = *cut_unit_;
  return facts;
}

std::optional<FileFacts> HostRotation::named() {
  struct stat info {};
  if (::lstat(path_.c_str(), &info) != 0) return std::nullopt;
  return facts_of(info);
}

std::optional<std::uint32_t> HostRotation::head_crc(std::uint64_t size) {
  return stand_in::head_crc(descriptor_, size);
}

LeaseAnswer HostRotation::take_lease() {
  if (::fcntl(descriptor_, F_SETLEASE, F_RDLCK) == 0) return LeaseAnswer::held;
  if (errno == EAGAIN) return LeaseAnswer::writers_have_it;
  if (errno == EACCES || errno == EPERM) return LeaseAnswer::refused;
  return LeaseAnswer::not_supported;
}

void HostRotation::give_back_lease() { ::fcntl(descriptor_, F_SETLEASE, F_UNLCK); }

bool HostRotation::open_waiting(Leased which) {
  // A lease being broken answers the kind it is broken to.
  if (which == Leased::tail_copy) return copy_descriptor_ >= 0 && ::fcntl(copy_descriptor_, F_GETLEASE) != F_WRLCK;
  return ::fcntl(descriptor_, F_GETLEASE) != F_RDLCK;
}

Holders HostRotation::holders() {
  Holders result{processes_shown(), {}};
  struct stat file {};
  if (::fstat(descriptor_, &file) != 0) return {Unseen::other_users, {}};
  for_each_process([&](long pid, const std::string& process) {
    Holder holder{pid, "", false, true};
    bool holds = false;
    const bool readable = for_each_descriptor(pid, process, file, [&](const ProcessDescriptor& found) {
      // The flags are those of the same open file only while the
      // descriptor still leads to it: one closed and reused meanwhile (a
      // shell's fd 1 becoming a pipe) holds the file no more.
      const auto inode = descriptor_field(found, "ino");
      if (inode && std::strtoull(inode->c_str(), nullptr, 10) != file.st_ino) return true;
      holds = true;
      const auto flags_text = descriptor_field(found, "flags");
      const long flags = flags_text ? std::strtol(flags_text->c_str(), nullptr, 8) : -1;
      if (flags < 0) {
        holder.writes = true;
        holder.appends = false;
      } else if ((flags & O_ACCMODE) != O_RDONLY) {
        holder.writes = true;
        if ((flags & O_APPEND) == 0) holder.appends = false;
      }
      return true;
    });
    if (!readable && result.unseen == Unseen::none) result.unseen = Unseen::other_users;
    // Where the mappings cannot be read (a process that is not dumpable,
    // in a sandbox even for root) its descriptors still tell.
    if (readable && maps_writable(process, facts_of(file)).value_or(false)) {
      holds = true;
      holder.writes = true;
      holder.appends = false;
    }
    if (holds) {
      holder.program = program_name(process);
      result.found.push_back(holder);
    }
    return true;
  });
  return result;
}

Step HostRotation::collapse_head(std::uint64_t length) {
  // Collapsing needs a descriptor open for writing; without O_APPEND it
  // is never written through.
  const int writable = ::open(("/proc/self/fd/" + std::to_string(descriptor_)).c_str(), O_WRONLY | O_CLOEXEC);
  if (writable < 0) return failed(errno);
  const int collapsed = ::fallocate(writable, FALLOC_FL_COLLAPSE_RANGE, 0, static_cast<off_t>(length));
  const int collapse_error = errno;
  ::close(writable);
  if (collapsed == 0) return {true, ""};
  if (collapse_error == EOPNOTSUPP || collapse_error == ENOSYS) return {false, ""};
  if (collapse_error == EINVAL) {
    if (const std::uint64_t unit = learn_cut_unit(directory_, descriptor_); unit != 0) {
      cut_unit_.reset();
      return {false, "its file system cuts only whole clusters of " + std::to_string(unit) + " bytes"};
    }
  }
  return failed(collapse_error);
}

Step HostRotation::set_aside(bool keep_name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    aside_ = hidden_old_name(directory_, archived_);
    const int done = keep_name ? ::link(path_.c_str(), aside_.c_str())
                               : ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside_.c_str(), RENAME_NOREPLACE);
    if (done == 0) return {true, ""};
    if (errno != EEXIST) break;
  }
  const int error_number = errno;
  aside_.clear();
  return failed(error_number);
}

Step HostRotation::bring_back() {
  const int done = copy_installed_ ? ::rename(aside_.c_str(), path_.c_str())
                                   : ::renameat2(AT_FDCWD, aside_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
  if (done != 0) return failed(errno);
  aside_.clear();
  copy_installed_ = false;
  return {true, ""};
}

void HostRotation::drop_aside() {
  if (!aside_.empty()) ::unlink(aside_.c_str());
  aside_.clear();
}

namespace {

// Copies the bytes of in from `from` to its end to out at `to`; answers
// how many, or -errno.
long long copy_bytes(int in, std::uint64_t from, int out, std::uint64_t to) {
  struct stat info {};
  if (::fstat(in, &info) != 0) return -errno;
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  std::uint64_t done = 0;
  while (from + done < static_cast<std::uint64_t>(info.st_size)) {
    const long got = read_at(in, buffer, from + done);
    if (got <= 0) return got < 0 ? got : -EIO;
    for (long put = 0; put < got;) {
      const ssize_t written = ::pwrite(out, buffer.data() + put, static_cast<std::size_t>(got - put),
                                       static_cast<off_t>(to + done + static_cast<std::uint64_t>(put)));
      if (written < 0) return -errno;
      put += written;
    }
    done += static_cast<std::uint64_t>(got);
  }
  return static_cast<long long>(done);
}

}  // namespace

Step HostRotation::copy_tail(std::uint64_t from) {
  copy_ = hidden_copy_name(directory_);
  // Its one descriptor, which writes it, holds a write lease: until it is
  // given back nobody else opens the copy, so what del adds to it later
  // lands before any other writer's line.
  copy_descriptor_ = ::open(copy_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (copy_descriptor_ < 0) {
    copy_.clear();
    return failed(errno);
  }
  struct stat info {};
  int error_number = ::fstat(descriptor_, &info) == 0 ? 0 : errno;
  const long long copied = error_number == 0 ? copy_bytes(descriptor_, from, copy_descriptor_, 0) : 0;
  if (copied < 0) error_number = static_cast<int>(-copied);
  copied_from_ = from;
  copied_to_ = from + static_cast<std::uint64_t>(std::max(copied, 0LL));
  // The copy stands for the file: its owner (where allowed) and mode.
  if (error_number == 0 && ::fchown(copy_descriptor_, info.st_uid, info.st_gid) != 0 && info.st_uid != ::geteuid()) {
    error_number = errno;
  }
  if (error_number == 0 && ::fchmod(copy_descriptor_, info.st_mode & 07777) != 0) error_number = errno;
  if (error_number == 0 && ::fcntl(copy_descriptor_, F_SETLEASE, F_WRLCK) != 0) error_number = errno;
  if (error_number != 0) {
    drop_copy();
    return failed(error_number);
  }
  return {true, ""};
}

Step HostRotation::catch_up() {
  // How long writers that found the old file by its name may take to
  // write their line into it: counted on the clock, since a loaded
  // machine may hold such a writer back far longer than the pauses here.
  constexpr std::chrono::seconds longest{1};
  const auto until = std::chrono::steady_clock::now() + longest;
  give_back_lease();
  while (std::chrono::steady_clock::now() < until) {
    pause(Wait::for_a_writer);
    if (take_lease() != LeaseAnswer::held) continue;
    // One more that found the name just before it moved reaches the
    // lease within this.
    pause(Wait::for_lookups);
    if (open_waiting(Leased::file)) {
      give_back_lease();
      continue;
    }
    const long long added = copy_bytes(descriptor_, copied_to_, copy_descriptor_, copied_to_ - copied_from_);
    if (added < 0) return failed(static_cast<int>(-added));
    copied_to_ += static_cast<std::uint64_t>(added);
    return {true, ""};
  }
  return {false, "a program that opened it before it was cut still has it open for writing"};
}

Step HostRotation::install_copy() {
  if (::rename(copy_.c_str(), path_.c_str()) != 0) return failed(errno);
  copy_installed_ = true;
  return {true, ""};
}

Step HostRotation::sync_copy() {
  // Flushing needs no descriptor open for writing. The directory too: the
  // rename that put the copy under the name must be on the disk before
  // the old file goes.
  if (::fsync(copy_descriptor_) != 0) return failed(errno);
  const int directory = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return failed(errno);
  const int synced = ::fsync(directory);
  const int sync_error = errno;
  ::close(directory);
  if (synced != 0) return failed(sync_error);
  return {true, ""};
}

void HostRotation::drop_copy() {
  if (copy_descriptor_ >= 0) ::close(copy_descriptor_);
  copy_descriptor_ = -1;
  if (!copy_.empty() && !copy_installed_) ::unlink(copy_.c_str());
  copy_.clear();
}

namespace {

std::chrono::milliseconds pause_time(Wait why) { return why == Wait::for_lookups ? settle_time : one_line_time; }

}  // namespace

void HostRotation::pause(Wait why) { std::this_thread::sleep_for(pause_time(why)); }

void HostRotation::pause_doing(Wait why, const std::function<void()>& meanwhile) {
  const auto until = std::chrono::steady_clock::now() + pause_time(why);
  meanwhile();
  std::this_thread::sleep_until(until);
}

}  // namespace trund::stand_in
