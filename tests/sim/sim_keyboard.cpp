/*
 * Counts each key call under the BIOS function number that `enhanced` selects, before the answer,
 * so a throwing take_key is counted too.
 */
#include "sim/sim_keyboard.h"

#include <stdexcept>

namespace trund::sim {

bool SimKeyboard::key_waiting(bool enhanced) {
  ++function_calls[enhanced ? 0x11 : 0x01];
  return !keys.empty();
}

platform::Key SimKeyboard::take_key(bool enhanced) {
  ++function_calls[enhanced ? 0x10 : 0x00];
  if (keys.empty()) throw std::logic_error("waiting for a key that will never come");
  const platform::Key key = keys.front();
  keys.pop_front();
  return key;
}

}  // namespace trund::sim
