/*
 * Fills a temporary file in the target's directory and renames it over the target only after write
 * and close succeed.
 */
#include "common/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace trund::stand_in {

int replace_file(const std::string& path, std::string_view text) {
  std::string temporary = path + ".XXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return errno;
  // A value left from earlier would hide the EIO of a short write.
  errno = 0;
  const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // A short write sets no error number.
  int failure = written ? 0 : errno == 0 ? EIO : errno;
  // Closes after a failed write too, but keeps that first error.
  if (::close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (failure == 0) return 0;
  ::unlink(temporary.c_str());
  return failure;
}

}  // namespace trund::stand_in
