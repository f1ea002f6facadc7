// full_file_name on any name, with the current drive and directory chosen
// by the first byte: it gives a full name of at most 128 characters,
// drive, ":" and a separator first, upper case, with every component a
// valid DOS name, or raises 64 or 68. Case does not matter, and the full
// name of a full name is itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "invariant.h"
#include "services/failure.h"
#include "services/full_file_name.h"
#include "services/text.h"
#include "sim/sim_files.h"

namespace {

using trund::fuzz::require;

struct Outcome {
  trund::ErrorNumber failure = 0;
  std::string full_name;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome full_name_of(trund::sim::SimFiles& files, std::string_view name) {
  const trund::Outcome<trund::Text> text = trund::Text::of(name);
  require(static_cast<bool>(text), "the name is a text");
  const trund::Outcome<trund::Text> full_name = trund::full_file_name(files, *text);
  if (!full_name) return {full_name.failure().number(), {}};
  return {0, std::string(full_name->bytes())};
}

char upper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte; }

std::string upper_case(std::string_view bytes) {
  std::string folded(bytes);
  for (char& byte : folded) byte = upper(byte);
  return folded;
}

bool separator(char byte) { return byte == '\\' || byte == '/'; }

// A component of a full name: not "." or "..", at most one ".", a base
// name of at most eight bytes and an extension of at most three.
void require_valid_component(std::string_view component) {
  if (component.empty()) return;  // two separators in a row stay as written
  require(component.front() != '.', "no \".\" or \"..\" component is left");
  const std::size_t dot = component.find('.');
  if (dot == std::string_view::npos) {
    require(component.size() <= 8, "a base name of at most eight bytes");
    return;
  }
  require(dot <= 8, "a base name of at most eight bytes");
  const std::string_view extension = component.substr(dot + 1);
  require(extension.find('.') == std::string_view::npos, "one \".\" in a component");
  require(extension.size() <= 3, "an extension of at most three bytes");
}

void require_valid_full_name(std::string_view name, std::string_view full) {
  require(full.size() >= 3 && full.size() <= trund::max_full_name_length, "a full name of 3 to 128 characters");
  require(full[1] == ':' && separator(full[2]), "drive, \":\" and a separator first");
  if (name.size() >= 2 && name[1] == ':') require(full[0] == upper(name[0]), "the named drive, upper case");
  require(full == upper_case(full), "no a-z in a full name");
  constexpr std::string_view forbidden = "\"+,:;<=>[]|";
  std::size_t start = 3;
  for (std::size_t i = 3; i <= full.size(); ++i) {
    if (i < full.size() && !separator(full[i])) {
      const auto byte = static_cast<unsigned char>(full[i]);
      require(byte >= 0x20 && forbidden.find(full[i]) == std::string_view::npos, "no forbidden byte");
      continue;
    }
    require_valid_component(full.substr(start, i - start));
    start = i + 1;
  }
}

// Current drive and directory, from one byte: C, D or E current; the
// current directory the root, one level, three levels or the deepest DOS
// allows; D's directory can be made unreadable.
void set_up(trund::sim::SimFiles& files, std::uint8_t choice) {
  constexpr std::string_view directories[] = {
      "", "LOGS", "A\\B.C\\DEF", "ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.I"};
  files.add_drive('D');
  files.add_drive('E');
  files.drive = static_cast<std::uint8_t>('C' + choice % 3);
  files.set_current_directory(files.drive, std::string(directories[(choice / 3) % 4]));
  if ((choice & 0x80) != 0) files.unreadable_current_directories.insert('D');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 + trund::Text::max_length) return 0;
  trund::sim::SimFiles files;
  set_up(files, data[0]);
  const std::string_view name = trund::fuzz::bytes_of(data + 1, size - 1);

  const Outcome outcome = full_name_of(files, name);
  if (outcome.failure != 0) {
    require(outcome.failure == trund::error::bad_file_name || outcome.failure == trund::error::device_unavailable,
            "a name fails with 64 or 68");
  } else {
    require_valid_full_name(name, outcome.full_name);
    require(full_name_of(files, outcome.full_name) == outcome, "the full name of a full name is itself");
  }
  require(full_name_of(files, upper_case(name)) == outcome, "the case of a name does not matter");
  return 0;
}
