#include "sim/sim_files.h"

#include <algorithm>

namespace trund::sim {

platform::Answer<std::size_t> SimFiles::read(platform::Handle handle, std::span<std::uint8_t> buffer) {
  if (handle != platform::standard_input) return platform::DosError{6};
  const std::size_t count = std::min(buffer.size(), stdin_bytes.size() - stdin_position_);
  std::copy_n(stdin_bytes.begin() + static_cast<std::ptrdiff_t>(stdin_position_), count, buffer.begin());
  stdin_position_ += count;
  return count;
}

platform::Answer<std::size_t> SimFiles::write(platform::Handle handle,
                                              std::span<const std::uint8_t> bytes) {
  if (handle != platform::standard_output) return platform::DosError{6};
  stdout_bytes.append(bytes.begin(), bytes.end());
  return bytes.size();
}

platform::Answer<std::uint16_t> SimFiles::device_information(platform::Handle handle) {
  if (handle == platform::standard_input) return stdin_device;
  if (handle == platform::standard_output) return stdout_device;
  return platform::DosError{6};
}

}  // namespace trund::sim
