#include "services/file_input.h"
#include "services/full_file_name.h"

namespace trund {

Outcome<std::optional<std::uint64_t>> FileInput::length_if_present(const Text& name) {
  const std::optional<std::uint64_t> none;
  const Outcome<Text> full_name = trund::full_file_name(files_, name);
  if (!full_name) {
    if (full_name.failure().number() == error::out_of_string_space) return full_name.failure();
    return none;
  }
  const platform::Answer<platform::Handle> opened = files_.open(std::string(full_name->bytes()), read_only_compatibility);
  if (!succeeded(opened)) return none;
  const platform::Handle handle = std::get<platform::Handle>(opened);
  const platform::Answer<std::uint64_t> length = files_.seek(handle, 0, platform::SeekOrigin::end);
  // A close that fails leaves nothing to undo: the file was only read.
  files_.close(handle);
  if (!succeeded(length)) return none;
  return std::optional<std::uint64_t>(std::get<std::uint64_t>(length));
}

}  // namespace trund
