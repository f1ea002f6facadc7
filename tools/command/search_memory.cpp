#include "command/search_memory.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "services/name_bytes.h"

namespace trund::interpreter {
namespace {

// A change time this close to the search's start may be shared by a
// change still to come (file system clocks are coarse): such a directory
// is listed again next time.
constexpr std::int64_t settled_seconds = 2;
// The places searched are few; this bounds the file whatever PATH holds.
constexpr std::size_t most_known = 64;

// A name kept in the file: one word of printable bytes.
bool storable(std::string_view name) {
  return !name.empty() && name.size() < 256 && std::all_of(name.begin(), name.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte > ' ' && byte != 0x7f;
         });
}

bool same_directory(std::uint64_t device, std::uint64_t inode, const struct stat& directory) {
  return device == static_cast<std::uint64_t>(directory.st_dev) && inode == static_cast<std::uint64_t>(directory.st_ino);
}

}  // namespace

SearchMemory::SearchMemory(timespec now) : now_(now) {}

bool SearchMemory::holds_none(std::string_view name, const struct stat& directory) const {
  return std::any_of(known_.begin(), known_.end(), [&](const Known& known) {
    return same_directory(known.device, known.inode, directory) && known.change_seconds == directory.st_ctim.tv_sec &&
           known.change_nanoseconds == directory.st_ctim.tv_nsec && equal_ignoring_case(known.name, name);
  });
}

void SearchMemory::learn_none(std::string_view name, const struct stat& directory) {
  if (!storable(name) || directory.st_ctim.tv_sec > now_.tv_sec - settled_seconds) return;
  // What was known of the directory under that name is out of date.
  std::erase_if(known_, [&](const Known& known) {
    return same_directory(known.device, known.inode, directory) && equal_ignoring_case(known.name, name);
  });
  if (known_.size() == most_known) known_.erase(known_.begin());
  known_.push_back(Known{static_cast<std::uint64_t>(directory.st_dev), static_cast<std::uint64_t>(directory.st_ino),
                         directory.st_ctim.tv_sec, directory.st_ctim.tv_nsec, std::string(name)});
  learnt_ = true;
}

SearchMemory SearchMemory::from_text(std::string_view text, timespec now) {
  SearchMemory memory(now);
  while (!text.empty() && memory.known_.size() < most_known) {
    const auto end = text.find('\n');
    const std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    Known known{};
    char name[256];
    int used = 0;
    if (std::sscanf(line.c_str(), "%" SCNu64 " %" SCNu64 " %" SCNd64 " %" SCNd64 " %255s%n", &known.device,
                    &known.inode, &known.change_seconds, &known.change_nanoseconds, name, &used) == 5 &&
        static_cast<std::size_t>(used) == line.size()) {
      known.name = name;
      memory.known_.push_back(std::move(known));
    }
  }
  return memory;
}

std::string SearchMemory::text() const {
  std::string text;
  for (const Known& known : known_) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " ", known.device,
                  known.inode, known.change_seconds, known.change_nanoseconds);
    text += numbers + known.name + "\n";
  }
  return text;
}

}  // namespace trund::interpreter
