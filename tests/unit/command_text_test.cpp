/*
 * Checks the two texts needed to start a command interpreter: the command tail, with its length
 * byte in front and carriage return behind, and the interpreter's path, taken from the environment
 * or from a fixed default.
 */
#include "services/command_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_of.h"
#include "services/environment_value.h"
#include "sim/sim_process.h"
#include "test_values.h"

namespace trund {
namespace {

TEST(CommandTail, LengthByteSwitchCommandAndCarriageReturn) {
  const std::string command = "pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG";
  ASSERT_EQ(command.size(), 40u);
  const std::vector<std::uint8_t> tail = value_of(command_tail(test_text(command)));
  // The length byte counts "/C " and the command, 3 + 40 = 43, but neither itself nor the carriage
  // return, so the whole tail is 45 bytes.
  ASSERT_EQ(tail.size(), 45u);
  EXPECT_EQ(tail.front(), 43);
  EXPECT_EQ(std::string(tail.begin() + 1, tail.end() - 1), "/C " + command);
  EXPECT_EQ(tail.back(), 0x0D);
}

TEST(CommandTail, TheLongestCommandIs124Bytes) {
  const std::vector<std::uint8_t> longest = value_of(command_tail(test_text(std::string(124, 'x'))));
  // 124 is the limit because 3 + 124 = 127.
  EXPECT_EQ(longest.front(), 127);
  EXPECT_EQ(longest.size(), 129u);
  EXPECT_EQ(value_of(command_tail(Text())).front(), 3);
  EXPECT_EQ(testing::failure_of([] { return command_tail(test_text(std::string(125, 'x'))); }), error::illegal_function_call);
}

struct EnvironmentCase {
  std::vector<std::string> entries;
  std::string path;
};

// environment_value takes the first entry that begins exactly "COMSPEC=".
TEST(InterpreterPath, FirstEntryBeginningExactlyWithComspec) {
  // Letter case matters, the equals sign must follow the name directly, and blanks around the
  // value are kept.
  const EnvironmentCase cases[] = {
      {{}, "\\COMMAND.COM"},
      {{"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"}, "C:\\COMMAND.COM"},
      {{"comspec=C:\\LOWER.COM"}, "\\COMMAND.COM"},
      {{"COMSPECX=C:\\X.COM", "Comspec=C:\\Y.COM"}, "\\COMMAND.COM"},
      {{"COMSPEC=C:\\FIRST.COM", "COMSPEC=C:\\SECOND.COM"}, "C:\\FIRST.COM"},
      {{"XCOMSPEC=C:\\X.COM", "COMSPEC= C:\\SPACED.COM "}, " C:\\SPACED.COM "},
      {{"COMSPEC="}, ""},
  };
  for (const EnvironmentCase& c : cases) {
    sim::SimProcess process;
    process.environment_entries = c.entries;
    EXPECT_EQ(interpreter_path(environment_value(process, "COMSPEC")), c.path) << c.path;
  }
}

}  // namespace
}  // namespace trund
