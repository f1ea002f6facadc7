// Puts the text space's capacity back as it was, for tests whose runs size
// the store from the simulated memory block.
#pragma once

#include <cstddef>

#include "services/text.h"

namespace trund::testing {

class SavedTextSpace {
 public:
  SavedTextSpace() = default;
  ~SavedTextSpace() { TextSpace::set_capacity(capacity_); }
  SavedTextSpace(const SavedTextSpace&) = delete;
  SavedTextSpace& operator=(const SavedTextSpace&) = delete;

 private:
  std::size_t capacity_ = TextSpace::capacity();
};

}  // namespace trund::testing
