// Taking a lock that another program may hold, without waiting for ever:
// a holder that keeps it past the limit is stuck or hostile, and the
// stand-in gives up, names the holder and keeps the file for the next run.
#pragma once

#include <chrono>
#include <string>

namespace trund::stand_in {

struct LockWait {
  bool locked;
  int error_number;    // when not locked: 0 for the limit passed, else why flock failed
  std::string holder;  // when the limit passed: "NAME, process PID" from /proc/locks, or empty
};

// flock(descriptor, operation) (LOCK_EX or LOCK_SH), tried until it is
// granted or `limit` has passed.
LockWait lock_within(int descriptor, int operation, std::chrono::milliseconds limit);

// Who holds a flock on the open file, as "NAME, process PID", from
// /proc/locks; empty when it does not show one.
std::string flock_holder(int descriptor);

}  // namespace trund::stand_in
