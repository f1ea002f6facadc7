/*
 * Compares and builds names as plain strings, without asking the disk whether they exist.
 * with_zip_extension looks for a dot through last_component, and free_variant tests its candidates
 * through is_taken.
 */
#include "pkzip/archive_name.h"

#include <algorithm>

namespace trund::pkzip {
namespace {

// Bytes outside a to z pass unchanged, whatever the locale.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

bool is_taken(std::string_view name, const std::vector<std::string>& taken) {
  return std::any_of(taken.begin(), taken.end(),
                     [&](const std::string& entry) { return same_ignoring_case(entry, name); });
}

}  // namespace

std::string_view last_component(std::string_view dos_name) {
  const auto separator = dos_name.find_last_of("\\/:");
  return separator == std::string_view::npos ? dos_name : dos_name.substr(separator + 1);
}

std::string with_zip_extension(std::string_view archive_name) {
  std::string name(archive_name);
  // A dot in a directory does not count: C:\A.B\ARC becomes C:\A.B\ARC.ZIP.
  if (last_component(archive_name).find('.') == std::string_view::npos) name += ".ZIP";
  return name;
}

std::string free_variant(std::string_view name, const std::vector<std::string>& taken) {
  if (!is_taken(name, taken)) return std::string(name);
  const auto dot = name.rfind('.');
  // Without a dot, rfind gives npos and substr takes the whole name as the stem.
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  // With A.TXT and a~1.txt taken, A.TXT gives A~2.TXT. The loop ends because taken is finite.
  for (std::size_t n = 1;; ++n) {
    std::string variant = std::string(stem) + "~" + std::to_string(n) + std::string(extension);
    if (!is_taken(variant, taken)) return variant;
  }
}

}  // namespace trund::pkzip
