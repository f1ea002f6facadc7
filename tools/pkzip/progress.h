// What the archiver shows while it adds a file: on a terminal the line
// "Adding: NAME ... nn%" rewritten as the file is read; redirected, only
// the finished line. Either way each file ends with one line that tells
// its outcome.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace trund::pkzip {

class Progress {
 public:
  Progress(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  // label: the entry name, or "NAME as VARIANT" when stored under a variant.
  void begin(std::string_view label);
  void advance(std::uint64_t done, std::uint64_t total);
  void end(std::string_view outcome);

 private:
  std::FILE* out_;
  bool terminal_;
  std::string label_;
  int shown_percent_ = -1;
  bool line_open_ = false;
};

// "deflated nn%": how much smaller the entry is than the file.
std::string deflated_text(std::uint64_t size, std::uint64_t compressed);

}  // namespace trund::pkzip
