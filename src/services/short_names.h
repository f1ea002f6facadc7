// The DOS names of a host directory's entries, as a PC emulator shows a
// host folder. A host name that is a DOS name itself (one to eight bytes,
// optionally "." and one to three, no byte a short name may not hold) is
// reached as it is, in upper case. Every other entry gets an alias
// "STEM~N.EXT": STEM the first upper-cased bytes of the name before its
// last "." that a short name may hold, up to six and fewer when "~N" is
// longer than two bytes, so that the base name keeps eight bytes at most;
// EXT the first three such bytes after that "." (none when the name has
// no "." past its first byte). N counts up from 1 in host byte order
// among the entries of the same STEM and EXT, passing over a DOS name
// another entry already has. An entry that differs only in case from an
// entry before it in byte order, with the same DOS name, cannot be
// reached by that name and gets an alias too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trund {

struct EntryName {
  std::string host_name;
  std::optional<std::string> dos_name;  // none when every N is taken
};

// The DOS name of each of host_names (the entries of one directory,
// without "." and ".."), in host byte order.
std::vector<EntryName> short_names(std::vector<std::string> host_names);

// Whether a host name is a DOS name itself, reached as it is.
bool is_dos_name(std::string_view host_name);

// Whether component can be an alias at all: a "~" followed by a digit.
bool may_be_alias(std::string_view component);

}  // namespace trund
