#include "services/short_names.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "services/name_bytes.h"

namespace trund {

namespace {

constexpr std::size_t alias_stem_length = 6;
constexpr std::size_t max_number_digits = base_name_length - 1;  // "~" and the digits alone

// A byte a short name may hold: none that a file name refuses, and no
// blank, ".", separator or wildcard.
bool short_name_byte(char byte) {
  constexpr std::string_view refused = " .\\/*?";
  return !is_refused_in_file_name(byte) && refused.find(byte) == std::string_view::npos;
}

std::string short_name_bytes(std::string_view bytes, std::size_t most) {
  std::string kept;
  for (const char byte : bytes) {
    if (kept.size() == most) break;
    if (short_name_byte(byte)) kept.push_back(upper_ascii(byte));
  }
  return kept;
}

// The DOS name of a host name that is one: itself in upper case.
std::optional<std::string> own_dos_name(std::string_view host_name) {
  const std::size_t dot = host_name.find('.');
  const std::string_view base = host_name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : host_name.substr(dot + 1);
  const bool fits = !base.empty() && base.size() <= base_name_length && extension.size() <= extension_length &&
                    (dot == std::string_view::npos || !extension.empty()) &&
                    std::all_of(base.begin(), base.end(), short_name_byte) &&
                    std::all_of(extension.begin(), extension.end(), short_name_byte);
  if (!fits) return std::nullopt;
  std::string dos_name(host_name);
  std::transform(dos_name.begin(), dos_name.end(), dos_name.begin(), upper_ascii);
  return dos_name;
}

struct AliasParts {
  std::string stem;       // up to six bytes
  std::string extension;  // up to three bytes
};

AliasParts alias_parts(std::string_view host_name) {
  const std::size_t dot = host_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {short_name_bytes(host_name, alias_stem_length), ""};
  return {short_name_bytes(host_name.substr(0, dot), alias_stem_length),
          short_name_bytes(host_name.substr(dot + 1), extension_length)};
}

// Hands out the aliases of one directory. The numbers of N digits for one
// stem (cut to leave room for them) and extension are handed out in
// order, so each alias costs one step plus one per DOS name passed over.
class Aliases {
 public:
  explicit Aliases(std::unordered_set<std::string> taken) : taken_(std::move(taken)) {}

  std::optional<std::string> next(const AliasParts& parts) {
    std::size_t first = 1;
    for (std::size_t digits = 1; digits <= max_number_digits; ++digits, first *= 10) {
      const std::string stem = parts.stem.substr(0, std::min(alias_stem_length, max_number_digits - digits));
      const std::string suffix = parts.extension.empty() ? "" : "." + parts.extension;
      std::size_t& number = next_number_.try_emplace(stem + '~' + std::to_string(digits) + suffix, first).first->second;
      for (; number < first * 10; ++number) {
        std::string alias = stem + '~' + std::to_string(number) + suffix;
        if (taken_.insert(alias).second) {
          ++number;
          return alias;
        }
      }
    }
    return std::nullopt;
  }

 private:
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, std::size_t> next_number_;
};

}  // namespace

std::vector<EntryName> short_names(std::vector<std::string> host_names) {
  std::sort(host_names.begin(), host_names.end());
  std::vector<EntryName> names;
  names.reserve(host_names.size());
  std::unordered_set<std::string> taken;
  for (std::string& host_name : host_names) {
    std::optional<std::string> dos_name = own_dos_name(host_name);
    if (dos_name && !taken.insert(*dos_name).second) dos_name.reset();  // a case twin earlier in byte order has it
    names.push_back({std::move(host_name), std::move(dos_name)});
  }
  Aliases aliases(std::move(taken));
  for (EntryName& name : names) {
    if (!name.dos_name) name.dos_name = aliases.next(alias_parts(name.host_name));
  }
  return names;
}

bool is_dos_name(std::string_view host_name) { return own_dos_name(host_name).has_value(); }

bool may_be_alias(std::string_view component) {
  for (std::size_t tilde = component.find('~'); tilde != std::string_view::npos; tilde = component.find('~', tilde + 1)) {
    if (tilde + 1 < component.size() && component[tilde + 1] >= '0' && component[tilde + 1] <= '9') return true;
  }
  return false;
}

}  // namespace trund
