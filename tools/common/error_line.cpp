#include "common/error_line.h"

#include <cstdio>
#include <string>

namespace trund::stand_in {

void tell_error(std::string_view writer, std::string_view message) {
  // One write of the whole line: lines of stand-ins that share a log stay whole.
  std::string line;
  line.reserve(writer.size() + message.size() + 3);
  line.append(writer).append(": ").append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace trund::stand_in
