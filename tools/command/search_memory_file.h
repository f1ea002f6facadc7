// The search memory kept between runs, in the user's private directory
// beside the archiver's records (only the user can change it).
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "command/search_memory.h"

namespace trund::interpreter {

// Where the memory is kept; none when the user has no private place.
std::optional<std::string> search_memory_file();

// What the file holds; nothing known when it is missing or unreadable.
SearchMemory recall_search_memory(const std::optional<std::string>& file, timespec now);

// Replaces the file as one step; a memory that cannot be kept is only
// lost (the next search lists the directories again).
void keep_search_memory(const std::optional<std::string>& file, const SearchMemory& memory);

}  // namespace trund::interpreter
