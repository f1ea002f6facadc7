// Whether two answers of stat name the same file: one device, one inode.
#pragma once

#include <sys/stat.h>

namespace trund::stand_in {

inline bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace trund::stand_in
