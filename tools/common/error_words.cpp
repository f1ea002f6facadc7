/*
 * Turns an errno value into the short text an error line shows; several numbers share one wording,
 * and a number without a case here gets the C library's own text.
 */
#include "common/error_words.h"

#include <cerrno>
#include <cstring>

namespace trund::stand_in {

std::string describe_error_number(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case EACCES:
    case EPERM:
      return "Access denied";
    case EROFS:
      return "Read-only file system";
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case EISDIR:
      return "Is a directory";
    default:
      return std::strerror(error_number);
  }
}

}  // namespace trund::stand_in
