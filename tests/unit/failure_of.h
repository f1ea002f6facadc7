// The error number an operation raises, 0 when it completes.
#pragma once

#include "services/failure.h"
#include "services/outcome.h"

namespace trund::testing {

template <typename T>
ErrorNumber number_of(const Outcome<T>& outcome) {
  return outcome ? 0 : outcome.failure().number();
}

template <typename Operation>
ErrorNumber failure_of(Operation&& operation) {
  return number_of(operation());
}

}  // namespace trund::testing
