// The bytes and lengths of a DOS file name component, shared by the full
// file name and the short names of host entries.
#pragma once

#include <cstddef>
#include <string_view>

namespace trund {

inline constexpr std::size_t base_name_length = 8;
inline constexpr std::size_t extension_length = 3;

// A control byte or one of the eleven bytes a file name may not hold.
inline bool is_refused_in_file_name(char byte) {
  constexpr std::string_view refused = "\"+,:;<=>[]|";
  return static_cast<unsigned char>(byte) < 0x20 || refused.find(byte) != std::string_view::npos;
}

inline char upper_ascii(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte; }

inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  }
  return true;
}

}  // namespace trund
