// The values of operations that a test expects to complete: a failure
// there ends the test with its number.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "services/outcome.h"
#include "services/text.h"

namespace trund {

template <typename T>
T value_of(Outcome<T> outcome) {
  if (!outcome) throw std::logic_error("failed with " + std::to_string(outcome.failure().number()));
  return *std::move(outcome);
}

inline void completes(const Outcome<>& outcome) {
  if (!outcome) throw std::logic_error("failed with " + std::to_string(outcome.failure().number()));
}

inline Text test_text(std::string_view bytes) { return value_of(Text::of(bytes)); }

}  // namespace trund
