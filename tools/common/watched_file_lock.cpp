#include "common/watched_file_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "common/archive_record.h"
#include "common/bounded_lock.h"
#include "common/same_file.h"

namespace trund::stand_in {
namespace {

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// One byte on a socket, with room for one descriptor passed beside it.
struct DescriptorMessage {
  char byte = 'L';
  iovec part{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};

  DescriptorMessage() {
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// The descriptor this run's keeper holds for host_path; -1 when no keeper
// of this run has one.
int receive_left_lock(const std::string& host_path) {
  const auto path = left_lock_path(host_path);
  if (!path) return -1;
  const auto address = socket_address(*path);
  if (!address) return -1;
  const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0) return -1;
  // The keeper answers at once; a keeper stopped meanwhile is not waited
  // for longer than this.
  const timeval patience{5, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  int received = -1;
  if (::connect(connection, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
    DescriptorMessage message;
    if (::recvmsg(connection, &message.header, MSG_CMSG_CLOEXEC) == 1) {
      const cmsghdr* header = CMSG_FIRSTHDR(&message.header);
      if (header != nullptr && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
        std::memcpy(&received, CMSG_DATA(header), sizeof received);
      }
    }
  }
  ::close(connection);
  return received;
}

void send_lock(int connection, int descriptor) {
  DescriptorMessage message;
  cmsghdr* header = CMSG_FIRSTHDR(&message.header);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
  ::sendmsg(connection, &message.header, MSG_NOSIGNAL);
}

// Only a process of this user may take a lock over (the socket is in the
// user's private directory besides).
bool of_this_user(int connection) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

}  // namespace

FileLock::~FileLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

FileLock::FileLock(FileLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), why_(std::move(other.why_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    why_ = std::move(other.why_);
  }
  return *this;
}

FileLock lock_for_archiving(const std::string& host_path, int descriptor) {
  struct stat file {};
  if (::fstat(descriptor, &file) != 0) return FileLock(std::string(std::strerror(errno)));
  // This run archived the file before and its del has not come: the lock
  // passes on. A lock on an older file of that name ends here.
  if (const int left = receive_left_lock(host_path); left >= 0) {
    struct stat locked {};
    if (::fstat(left, &locked) == 0 && same_file(locked, file)) return FileLock(left);
    ::close(left);
  }
  FileLock lock(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
  if (!lock.held()) return FileLock(std::string(std::strerror(errno)));
  const LockWait wait = lock_within(lock.descriptor(), LOCK_EX, lock_wait);
  if (wait.error_number != 0) {
    return FileLock("cannot be locked against other runs (" + std::string(std::strerror(wait.error_number)) + ")");
  }
  if (!wait.locked) {
    return FileLock("in use by another run that rotates it (" + (wait.holder.empty() ? "another process" : wait.holder) +
                    ") for " + std::to_string(lock_wait.count()) + " s");
  }
  return lock;
}

FileLock lock_left_for_del(const std::string& host_path) {
  const int left = receive_left_lock(host_path);
  if (left < 0) return FileLock(std::string("the archiver's lock on it ended before del"));
  return FileLock(left);
}

LeftLocks::~LeftLocks() {
  for (Left& left : left_) {
    ::close(left.socket);
    ::unlink(left.socket_path.c_str());
  }
}

int LeftLocks::leave(const std::string& host_path, FileLock lock) {
  const auto path = left_lock_path(host_path);
  if (!path) return errno;
  const auto address = socket_address(*path);
  if (!address) return errno;
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listening < 0) return errno;
  // A socket of this run for the file is one whose keeper has ended or
  // handed its lock to this archiver.
  ::unlink(path->c_str());
  if (::bind(listening, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(listening, 4) != 0) {
    const int error_number = errno;
    ::close(listening);
    return error_number;
  }
  left_.push_back({host_path, *path, listening, std::move(lock)});
  return 0;
}

FileLock LeftLocks::take_back(const std::string& host_path) {
  const auto found = std::find_if(left_.begin(), left_.end(), [&](const Left& left) { return left.host_path == host_path; });
  if (found == left_.end()) return FileLock();
  FileLock lock = std::move(found->lock);
  ::close(found->socket);
  ::unlink(found->socket_path.c_str());
  left_.erase(found);
  return lock;
}

void LeftLocks::hand_to_keeper() {
  if (left_.empty()) return;
  const pid_t keeper = ::fork();
  if (keeper != 0) {
    // Here (or when no keeper could start) the archiver's copies go: the
    // keeper's hold the locks, or del finds none and keeps the file.
    for (Left& left : left_) {
      ::close(left.socket);
      if (keeper < 0) ::unlink(left.socket_path.c_str());
    }
    left_.clear();
    return;
  }
  ::prctl(PR_SET_NAME, "pkzip-lock");
  // The keeper: nothing of the archiver's handles or signal handling.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) std::signal(signal_number, SIG_DFL);
  const int nothing = ::open("/dev/null", O_RDWR);
  for (int standard = 0; standard <= 2; ++standard) ::dup2(nothing, standard);
  if (nothing > 2) ::close(nothing);

  const auto deadline = std::chrono::steady_clock::now() + keeper_wait;
  while (!left_.empty()) {
    std::vector<pollfd> waits;
    for (const Left& left : left_) waits.push_back({left.socket, POLLIN, 0});
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) break;
    if (::poll(waits.data(), waits.size(), static_cast<int>(remaining.count())) < 0 && errno != EINTR) break;
    for (std::size_t index = left_.size(); index-- > 0;) {
      if ((waits[index].revents & POLLIN) == 0) continue;
      const int connection = ::accept4(left_[index].socket, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      if (of_this_user(connection)) {
        // The lock stays held while its descriptor is on its way.
        send_lock(connection, left_[index].lock.descriptor());
        ::close(left_[index].socket);
        ::unlink(left_[index].socket_path.c_str());
        left_.erase(left_.begin() + static_cast<std::ptrdiff_t>(index));
      }
      ::close(connection);
    }
  }
  for (const Left& left : left_) ::unlink(left.socket_path.c_str());
  ::_exit(0);
}

}  // namespace trund::stand_in
