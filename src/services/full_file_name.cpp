#include "services/full_file_name.h"

#include <optional>
#include <string>

#include "services/failure.h"
#include "services/name_bytes.h"

namespace trund {

namespace {

bool is_separator(char byte) { return byte == '\\' || byte == '/'; }

// The full name as it is built; it never holds more than 128 characters:
// an add that would make it longer raises 64 and adds nothing more.
class FullName {
 public:
  explicit FullName(std::string prefix) : bytes_(std::move(prefix)) {}

  Outcome<> add(char byte) {
    if (bytes_.size() == max_full_name_length) return fail(error::bad_file_name);
    bytes_.push_back(byte);
    return {};
  }
  Outcome<> add(std::string_view bytes) {
    for (const char byte : bytes) {
      if (Outcome<> added = add(byte); !added) return added;
    }
    return {};
  }
  bool ends_in_separator() const { return is_separator(bytes_.back()); }

  // "..": the component before it goes, with the separators after it.
  Outcome<> remove_last_component() {
    std::size_t end = bytes_.size();
    while (end > drive_length && is_separator(bytes_[end - 1])) --end;
    if (end == drive_length) return fail(error::bad_file_name);  // ".." in the root directory
    while (end > drive_length && !is_separator(bytes_[end - 1])) --end;
    bytes_.resize(end);
    return {};
  }

  const std::string& bytes() const { return bytes_; }

 private:
  static constexpr std::size_t drive_length = 2;  // "D:"

  std::string bytes_;
};

// A component that begins with ".": "." or ".."; anything else raises 64.
Outcome<> add_dot_component(FullName& full, std::string_view component) {
  if (component == ".") return {};
  if (component == "..") return full.remove_last_component();
  return fail(error::bad_file_name);
}

// Any other component: a base name of at most eight bytes, then "." and
// an extension of at most three; a ninth byte before any "." begins the
// extension; a second "." raises 64.
Outcome<> add_name_component(FullName& full, std::string_view component) {
  std::size_t base = 0;
  std::optional<std::size_t> extension;
  for (const char byte : component) {
    Outcome<> added;
    if (byte == '.') {
      if (extension) return fail(error::bad_file_name);
      extension = 0;
      added = full.add('.');
    } else {
      if (!extension && base == base_name_length) {
        extension = 0;
        added = full.add('.');
      }
      if (!added) return added;
      if (!extension) {
        ++base;
        added = full.add(upper_ascii(byte));
      } else if (*extension < extension_length) {
        ++*extension;
        added = full.add(upper_ascii(byte));
      }
    }
    if (!added) return added;
  }
  return {};
}

}  // namespace

Outcome<Text> full_file_name(platform::Files& files, const Text& name) {
  std::string_view rest = name.bytes();
  std::uint8_t drive = 0;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = static_cast<std::uint8_t>(upper_ascii(rest[0]));
    rest.remove_prefix(2);
  } else {
    drive = files.current_drive();
  }
  FullName full(std::string{static_cast<char>(drive), ':'});
  if (rest.empty() || !is_separator(rest.front())) {
    const platform::Answer<std::string> directory = files.current_directory(drive);
    if (!succeeded(directory)) return fail(error::device_unavailable);
    Outcome<> added = full.add('\\');
    if (added) added = full.add(std::get<std::string>(directory));
    if (added && !full.ends_in_separator()) added = full.add('\\');
    if (!added) return added.failure();
  }
  for (const char byte : rest) {
    if (is_refused_in_file_name(byte)) return fail(error::bad_file_name);
  }

  while (!rest.empty()) {
    Outcome<> added;
    if (is_separator(rest.front())) {
      added = full.add(rest.front());
      rest.remove_prefix(1);
    } else {
      const std::size_t end = rest.find_first_of("\\/");
      const std::string_view component = rest.substr(0, end);
      rest.remove_prefix(component.size());
      if (component.front() == '.') {
        added = add_dot_component(full, component);
        // A "." or ".." takes the separator after it along.
        if (!rest.empty()) rest.remove_prefix(1);
      } else {
        added = add_name_component(full, component);
      }
    }
    if (!added) return added.failure();
  }
  return Text::of(full.bytes());
}

bool last_component_has_wildcard(std::string_view full_name) {
  const std::size_t separator = full_name.find_last_of("\\/");
  const std::string_view last = separator == std::string_view::npos ? full_name : full_name.substr(separator + 1);
  return last.find_first_of("*?") != std::string_view::npos;
}

}  // namespace trund
