#include "command/search_memory_file.h"

#include <fcntl.h>
#include <unistd.h>


#include "common/record_place.h"
#include "common/replace_file.h"

namespace trund::interpreter {
namespace {

// Far more than the most directories the memory holds take.
constexpr std::size_t largest_file = 16384;

}  // namespace

std::optional<std::string> search_memory_file() {
  const auto directory = stand_in::private_record_directory();
  if (!directory) return std::nullopt;
  return *directory + "/program_search";
}

SearchMemory recall_search_memory(const std::optional<std::string>& file, timespec now) {
  if (!file) return SearchMemory(now);
  const int descriptor = ::open(file->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return SearchMemory(now);
  std::string text(largest_file, '\0');
  const ssize_t length = ::read(descriptor, text.data(), text.size());
  ::close(descriptor);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return SearchMemory::from_text(text, now);
}

void keep_search_memory(const std::optional<std::string>& file, const SearchMemory& memory) {
  if (!file) return;
  // A memory that cannot be kept is learnt again by a later search.
  stand_in::replace_file(*file, memory.text());
}

}  // namespace trund::interpreter
