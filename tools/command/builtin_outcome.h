// What a built-in command of the interpreter ends with.
#pragma once

#include <string>

namespace trund::interpreter {

struct BuiltinOutcome {
  int status;           // 0 when the command did its work
  std::string message;  // what to tell the user when it did not
};

}  // namespace trund::interpreter
