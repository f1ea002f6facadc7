// What every fuzz target uses to state what must hold: a broken invariant
// aborts with its description, which libFuzzer records as a crash along
// with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace trund::fuzz {

inline void require(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

// The fuzzer's bytes as a string of the same bytes.
inline std::string_view bytes_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace trund::fuzz
