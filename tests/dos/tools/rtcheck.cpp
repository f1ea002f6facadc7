// RTCHECK: runs the parts of the DOS runtime that TRUND.EXE relies on and
// prints one line for each: static constructors, zero-filled data, the
// heap behind std::string and std::vector, reuse of freed blocks, the
// overlapping copy, 64-bit division and the out-of-memory answer.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dos/heap.h"
#include "tool_support.h"

namespace {

struct Constructed {
  Constructed() : value(42) {}
  int value;
};

Constructed constructed;
int zero_filled[64];

void line(std::string_view name, bool good) {
  tool::print(name);
  tool::print(good ? ": ok\r\n" : ": FAILED\r\n");
}

}  // namespace

extern "C" int dos_main() {
  line("static constructor", constructed.value == 42);
  line("zero-filled data", std::all_of(std::begin(zero_filled), std::end(zero_filled), [](int v) { return v == 0; }));

  std::vector<std::string> words = {"trund", "checks", "one", "file", "against", "a", "limit"};
  std::sort(words.begin(), words.end());
  std::string joined;
  for (const std::string& word : words) joined += word + " ";
  line("sorted strings", joined == "a against checks file limit one trund ");

  const std::size_t before = heap_bytes_in_use();
  for (int round = 0; round < 200; ++round) {
    std::string grown(1000, 'x');
    grown += grown;
  }
  line("freed blocks come back", heap_bytes_in_use() == before);

  char bytes[] = "abcdefgh";
  std::copy_backward(bytes, bytes + 6, bytes + 8);
  std::string_view moved(bytes, 8);
  line("overlapping copy", moved == "ababcdef");

  volatile unsigned long long dividend = 0xFEDCBA9876543210ULL;
  volatile unsigned long long divisor = 1000003;
  line("64-bit division", dividend / divisor == 18364703450382ULL && dividend % divisor == 713574 &&
                              dividend / 1 == dividend && dividend % dividend == 0);

  // The last step: the heap runs out and the program's answer ends it.
  std::vector<std::string*> held;
  for (;;) held.push_back(new std::string(4000, 'y'));
}
