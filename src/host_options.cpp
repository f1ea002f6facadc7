/*
 * Answers a command line made of one known word by printing a fixed text and giving the caller an
 * exit status; no value tells the caller to carry on with its run.
 */
#include "host_options.h"

#include <string_view>

namespace trund {
namespace {

constexpr std::string_view usage =
    "Usage: trund\n"
    "Keeps one file from growing past a size limit. trund reads trund.cfg in the\n"
    "current directory: line 1 the limit in bytes, line 2 the watched file, line 3\n"
    "the archive directory, both as DOS names. When the file is larger than the\n"
    "limit, trund has pkzip add it to an archive named after the clock and then\n"
    "deletes it; otherwise it reports both numbers.\n"
    "DOS drives are host directories, set in TRUND_DRIVES:\n"
    "  TRUND_DRIVES='C=/srv/dos;D=/var/archive' trund     (unset or empty: C=/)\n"
    "The exit status is 0 in every outcome. Arguments other than --help and\n"
    "--version alone are ignored. See man trund.\n";

}  // namespace

std::optional<int> answer_host_option(int argc, const char* const* argv, std::FILE* out) {
  // argc counts the program name too, so 2 means one argument and argv[1] exists.
  if (argc != 2) return std::nullopt;
  const std::string_view word = argv[1];
  if (word == "--help") {
    std::fwrite(usage.data(), 1, usage.size(), out);
  } else if (word == "--version") {
    std::fputs("trund " TRUND_VERSION "\n", out);
  } else {
    return std::nullopt;
  }
  // Flushing here brings out a failed write of buffered text, as on a full disk, while the status
  // can still tell.
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace trund
