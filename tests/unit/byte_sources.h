// Byte sources over given bytes on the simulated PC: a disk file, or a
// character device read through DOS.
#pragma once

#include <string>

#include "services/byte_source.h"
#include "sim/sim_files.h"
#include "sim/sim_process.h"
#include "test_values.h"

namespace trund::testing {

struct SimSources {
  sim::SimFiles files;
  sim::SimProcess process;

  platform::Handle open(const std::string& full_name) {
    return std::get<platform::Handle>(files.open(full_name, 0));
  }
  ByteSource disk_file(const std::string& bytes) {
    files.add_file("C:\\IN.TXT", bytes);
    return ByteSource(files, process, open("C:\\IN.TXT"), false);
  }
  ByteSource character_device(const std::string& input) {
    files.add_device("TTY", platform::device_bits::character_device, input);
    return ByteSource(files, process, open("C:\\TTY"), true);
  }
  // What the source still delivers.
  static std::string rest(ByteSource& source) {
    std::string bytes;
    while (const auto byte = value_of(source.next())) bytes.push_back(static_cast<char>(*byte));
    return bytes;
  }
};

}  // namespace trund::testing
