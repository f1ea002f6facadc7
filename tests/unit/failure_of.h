// The error number an operation raises, 0 when it completes.
#pragma once

#include "services/failure.h"

namespace trund::testing {

template <typename Operation>
ErrorNumber failure_of(Operation&& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace trund::testing
