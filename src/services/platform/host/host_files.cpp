/*
 * Carries out DOS file calls on host descriptors, the descriptor number itself being the handle.
 * Opening a name ends in adopt, which records in opened_ what kind of file it is and, for a
 * regular file, a kept position. A seek may change that position alone; a read, or a seek that
 * needs the host, first brings the descriptor to it. Failures pass through refuse, which leaves
 * their code in last_error_ for extended_error.
 */
#include "services/platform/host/host_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "services/platform/host/host_paths.h"
#include "services/platform/host/pipe_write.h"
#include "services/platform/host/stdout_buffer.h"

namespace trund::host {

namespace {

// The part of an open request that must be zero here: 42h leaves 2 and is refused, 40h leaves 0
// and goes on.
constexpr std::uint8_t access_code_mask = 0x07;

// The terminal device behind a descriptor, as the kernel numbers it.
std::optional<unsigned> terminal_device(int fd) {
  unsigned device = 0;
  // The ioctl gives the real terminal's number even through /dev/tty, where fstat would give that
  // of /dev/tty itself and two descriptors of one terminal would seem to differ.
  if (!isatty(fd) || ioctl(fd, TIOCGDEV, &device) != 0) return std::nullopt;
  return device;
}

std::optional<unsigned> open_controlling_terminal() {
  const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A process without a controlling terminal cannot open /dev/tty, so failure means there is none.
  if (fd < 0) return std::nullopt;
  const std::optional<unsigned> device = terminal_device(fd);
  ::close(fd);
  return device;
}

bool character_device_mode(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

bool is_character_device(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

// A read that waits like a DOS read, also on a descriptor that another
// part of the process made non-blocking.
ssize_t read_waiting(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count >= 0) return count;
    // Nothing to read yet: poll waits without a time limit, and its result is not needed because
    // the next read tells data, end or error. A signal (EINTR) merely repeats the read.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd waiting{fd, POLLIN, 0};
      poll(&waiting, 1, -1);
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

}  // namespace

HostFiles::HostFiles(DriveMap drives) : drives_(std::move(drives)) {}

// Even an empty controlling_terminal gives terminal_ a value, an empty inner optional, so
// controlling_terminal() takes "none" as the answer and does not look for one.
HostFiles::HostFiles(DriveMap drives, std::optional<unsigned> controlling_terminal)
    : drives_(std::move(drives)), terminal_(controlling_terminal) {}

HostFiles::~HostFiles() {
  for (const auto& [handle, opened] : opened_) ::close(handle);
}

template <typename T>
platform::Answer<T> HostFiles::refuse(const Refusal& refusal) {
  if (const auto* error = std::get_if<platform::DosError>(&refusal)) {
    last_error_ = error->code;
  } else {
    // Critical codes are numbered from a base of their own, so that extended_error can report both
    // kinds of refusal in one word.
    last_error_ = static_cast<std::uint16_t>(platform::dos_error::critical_error_base +
                                             std::get<platform::CriticalError>(refusal).code());
  }
  return refused<T>(refusal);
}

template <typename T>
platform::Answer<T> HostFiles::refuse_errno(int host_error, int fd) {
  // The error comes in as a value because fstat, called here to tell a device from a disk file,
  // may overwrite errno. A descriptor that cannot be examined counts as a disk file.
  return refuse<T>(refusal_for(host_error, character_device(fd).value_or(false)));
}

std::optional<int> HostFiles::descriptor(platform::Handle handle) const {
  // Other descriptors of the process are no handles unless open gave them out, so a program cannot
  // reach them by guessing a number.
  if (handle == platform::standard_input || handle == platform::standard_output || opened_.contains(handle)) {
    return handle;
  }
  return std::nullopt;
}

std::optional<bool> HostFiles::character_device(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return character_device_mode(info.st_mode);
}

std::optional<bool> HostFiles::character_device(platform::Handle handle, int fd) const {
  const auto opened = opened_.find(handle);
  return opened != opened_.end() ? opened->second.character_device : character_device(fd);
}

FilePosition* HostFiles::kept_position(platform::Handle handle) {
  const auto opened = opened_.find(handle);
  // The pointer leads into the map entry and holds until close erases it; opening further files
  // does not move entries of a std::map.
  return opened != opened_.end() && opened->second.position ? &*opened->second.position : nullptr;
}

bool HostFiles::descriptor_at_position(int fd, FilePosition* position) {
  if (position == nullptr) return true;
  const std::optional<std::uint64_t> from = position->read_from();
  if (!from) return true;
  if (lseek(fd, static_cast<off_t>(*from), SEEK_SET) < 0) return false;
  // Noted only after lseek succeeded, so a failed move leaves the record of where the descriptor
  // stands unchanged.
  position->descriptor_at(*from);
  return true;
}

std::optional<unsigned> HostFiles::controlling_terminal() {
  // A search that finds nothing is kept too, as an empty inner optional, and is not repeated.
  if (!terminal_) terminal_ = open_controlling_terminal();
  return *terminal_;
}

std::uint8_t HostFiles::current_drive() { return drives_.current_drive(); }

platform::Answer<std::string> HostFiles::current_directory(std::uint8_t drive_letter) {
  std::optional<std::string> directory = drives_.current_directory(drive_letter);
  if (!directory) return refuse<std::string>(platform::DosError{platform::dos_error::invalid_drive});
  return std::move(*directory);
}

platform::Answer<platform::Handle> HostFiles::open(const std::string& full_name, std::uint8_t request) {
  if ((request & access_code_mask) != 0) {
    return refuse<platform::Handle>(platform::DosError{platform::dos_error::invalid_access_code});
  }
  // Not blocking while opening, so that a FIFO without a writer cannot
  // hold the open; reads wait as usual afterwards.
  constexpr int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  // Opened as written, the name needs no lookup; when that fails for any
  // reason the lookup tells what the name is.
  std::string missing_as_written;
  if (std::optional<std::string> written = path_as_written(drives_, full_name)) {
    const int fd = ::open(written->c_str(), flags);
    if (fd >= 0) return adopt(fd);
    // Only ENOENT proves that the path is not there; locate is then spared asking for it again.
    // After another error, such as EACCES, the entry may well exist.
    if (errno == ENOENT) missing_as_written = std::move(*written);
  }
  const platform::Answer<HostLocation> located = locate(drives_, full_name, missing_as_written);
  if (!succeeded(located)) {
    if (const auto* error = std::get_if<platform::DosError>(&located)) return refuse<platform::Handle>(*error);
    return refuse<platform::Handle>(std::get<platform::CriticalError>(located));
  }
  const HostLocation& location = std::get<HostLocation>(located);
  // Only the last component can be reported as missing; a directory missing on the way has already
  // come back as "path not found".
  if (location.kind == HostLocation::Kind::missing) {
    return refuse<platform::Handle>(platform::DosError{platform::dos_error::file_not_found});
  }
  // A device's host path is a literal, so it ends in a NUL as well.
  const char* path = location.path.c_str();
  if (location.kind == HostLocation::Kind::device) {
    // Devices such as PRN and COM1 are known by name but have no host path, so opening them
    // answers "not ready".
    if (!location.device->host_path) {
      return refuse<platform::Handle>(platform::character_device_critical_error(platform::critical_code::not_ready));
    }
    path = location.device->host_path->data();
  }
  const int fd = ::open(path, flags);
  if (fd < 0) {
    // Saved first, as the stat in is_character_device may overwrite errno.
    const int host_error = errno;
    return refuse<platform::Handle>(refusal_for(host_error, is_character_device(path)));
  }
  return adopt(fd);
}

platform::Answer<platform::Handle> HostFiles::adopt(int fd) {
  struct stat info {};
  // The host opens a directory for reading without complaint, so it has to be recognised here and
  // turned away. A descriptor too large for the handle type is closed as well, since narrowing it
  // would name another file.
  const bool directory = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  if (directory || fd > std::numeric_limits<platform::Handle>::max()) {
    ::close(fd);
    return refuse<platform::Handle>(
        platform::DosError{directory ? platform::dos_error::access_denied : platform::dos_error::no_handle_left});
  }
  // A regular file never waits, with or without O_NONBLOCK.
  if (!S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const auto handle = static_cast<platform::Handle>(fd);
  // The kept position starts from the size found at this moment. Devices, FIFOs and sockets get
  // none, and their descriptor is read as it stands.
  opened_.emplace(handle, Opened{character_device_mode(info.st_mode),
                                 S_ISREG(info.st_mode) ? std::optional(FilePosition(static_cast<std::uint64_t>(info.st_size)))
                                                       : std::nullopt});
  return handle;
}

platform::Answer<std::size_t> HostFiles::read(platform::Handle handle, std::span<std::uint8_t> buffer) {
  const std::optional<int> fd = descriptor(handle);
  if (!fd) return refuse<std::size_t>(platform::DosError{platform::dos_error::invalid_handle});
  FilePosition* const position = kept_position(handle);
  if (!descriptor_at_position(*fd, position)) return refuse_errno<std::size_t>(errno, *fd);
  // A read may wait: what was printed before it is out first.
  stdout_buffer::flush();
  const ssize_t count = read_waiting(*fd, buffer);
  if (count < 0) return refuse_errno<std::size_t>(errno, *fd);
  // Only a successful read advances the kept position; at the end of the file the count is 0.
  if (position != nullptr) position->read_done(static_cast<std::size_t>(count));
  return static_cast<std::size_t>(count);
}

platform::Answer<std::size_t> HostFiles::write(platform::Handle handle, std::span<const std::uint8_t> bytes) {
  const std::optional<int> fd = descriptor(handle);
  if (!fd) return refuse<std::size_t>(platform::DosError{platform::dos_error::invalid_handle});
  // Standard output goes into the buffer and counts as written in full at once; read flushes it
  // before it may wait.
  if (*fd == STDOUT_FILENO) {
    stdout_buffer::put(bytes);
    return bytes.size();
  }
  std::size_t written = 0;
  // The host may take only part: after 600 of 1000 bytes the next call starts at 600 with 400
  // left. An interrupted call is repeated from the same place, and an empty span answers 0 without
  // any call.
  while (written < bytes.size()) {
    const ssize_t count = write_without_pipe_signal(*fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return refuse_errno<std::size_t>(errno, *fd);
    }
    written += static_cast<std::size_t>(count);
  }
  return written;
}

platform::Answer<std::uint64_t> HostFiles::seek(platform::Handle handle, std::int64_t offset,
                                                platform::SeekOrigin origin) {
  const std::optional<int> fd = descriptor(handle);
  if (!fd) return refuse<std::uint64_t>(platform::DosError{platform::dos_error::invalid_handle});
  FilePosition* const position = kept_position(handle);
  if (position != nullptr) {
    // When the kept position can settle the move, no lseek is made. Otherwise the descriptor must
    // catch up first, because SEEK_CUR counts from where it stands: kept at 100 with the
    // descriptor at 0, an offset of 10 would give 10 instead of 110.
    if (const std::optional<std::uint64_t> moved = position->moved(offset, origin)) return *moved;
    if (!descriptor_at_position(*fd, position)) return refuse_errno<std::uint64_t>(errno, *fd);
  }
  const int whence = origin == platform::SeekOrigin::start     ? SEEK_SET
                     : origin == platform::SeekOrigin::current ? SEEK_CUR
                                                               : SEEK_END;
  const off_t moved = lseek(*fd, static_cast<off_t>(offset), whence);
  if (moved < 0) return refuse_errno<std::uint64_t>(errno, *fd);
  // The host has decided the new place, so the kept position takes it over.
  if (position != nullptr) position->descriptor_at(static_cast<std::uint64_t>(moved));
  return static_cast<std::uint64_t>(moved);
}

platform::Answer<platform::Done> HostFiles::close(platform::Handle handle) {
  if (!opened_.contains(handle)) return refuse<platform::Done>(platform::DosError{platform::dos_error::invalid_handle});
  // Read before the entry is erased, as a failing close still needs it to choose the refusal.
  const bool device = opened_.at(handle).character_device;
  // Erased whatever close answers: the host may give the number out again, and the destructor must
  // not close it a second time.
  opened_.erase(handle);
  // The descriptor is gone after close even when it reports EINTR.
  if (::close(handle) != 0 && errno != EINTR) return refuse<platform::Done>(refusal_for(errno, device));
  return platform::Done{};
}

platform::Answer<std::uint16_t> HostFiles::device_information(platform::Handle handle) {
  const std::optional<int> fd = descriptor(handle);
  const std::optional<bool> device = fd ? character_device(handle, *fd) : std::nullopt;
  // This also covers a standard handle whose descriptor is closed on the host, where fstat fails.
  if (!device) return refuse<std::uint16_t>(platform::DosError{platform::dos_error::invalid_handle});
  if (!*device) return std::uint16_t{0};
  const std::optional<unsigned> controlling = controlling_terminal();
  const std::optional<unsigned> terminal = controlling ? terminal_device(*fd) : std::nullopt;
  // Device numbers are compared, not paths, so the terminal counts as the console under whatever
  // name it was opened. Another terminal, or NUL, gets the character device bit alone.
  if (terminal && terminal == controlling) {
    return static_cast<std::uint16_t>(platform::device_bits::character_device |
                                      platform::device_bits::console_input |
                                      platform::device_bits::console_output);
  }
  return platform::device_bits::character_device;
}

platform::Answer<platform::Done> HostFiles::set_device_information(platform::Handle handle, std::uint16_t) {
  const std::optional<int> fd = descriptor(handle);
  const std::optional<bool> device = fd ? character_device(handle, *fd) : std::nullopt;
  if (!device) return refuse<platform::Done>(platform::DosError{platform::dos_error::invalid_handle});
  // A disk file is refused with another code than a bad handle, so the caller can tell the two
  // apart.
  if (!*device) return refuse<platform::Done>(platform::DosError{platform::dos_error::invalid_function});
  return platform::Done{};
}

}  // namespace trund::host
