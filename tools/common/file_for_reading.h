// A file opened for reading without waiting: a FIFO or device in its
// place is opened at once (and then refused by its type), never waited
// on. It is closed at the end of the scope, which also gives back a lease
// taken on it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace trund::stand_in {

class FileForReading {
 public:
  // extra_flags: more open flags, O_NOFOLLOW for instance.
  explicit FileForReading(const std::string& path, int extra_flags = 0)
      : descriptor_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extra_flags)) {}
  // The entry name of the open directory.
  FileForReading(int directory, const std::string& name, int extra_flags = 0)
      : descriptor_(::openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extra_flags)) {}
  ~FileForReading() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  FileForReading(const FileForReading&) = delete;
  FileForReading& operator=(const FileForReading&) = delete;
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace trund::stand_in
