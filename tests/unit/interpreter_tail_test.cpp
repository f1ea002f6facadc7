/*
 * Pins down how a command interpreter's tail is taken apart: it must begin with /C or /c and a
 * blank, and the rest is cut at runs of blanks and tabs. A tail without that switch gives no
 * value, while one with the switch but no words gives an empty list.
 */
#include "command/command_tail.h"

#include <gtest/gtest.h>

namespace trund::interpreter {
namespace {

using Words = std::vector<std::string>;

TEST(InterpreterTail, SwitchIsRequiredInEitherCase) {
  EXPECT_EQ(command_words("/C pkzip"), Words{"pkzip"});
  EXPECT_EQ(command_words("/c pkzip"), Words{"pkzip"});
  // A tab is refused right after the switch, although it separates words later on.
  for (const char* tail : {"", "/C", "/Cpkzip", "/K pkzip", " /C pkzip", "C pkzip", "/C\tpkzip"}) {
    EXPECT_EQ(command_words(tail), std::nullopt) << tail;
  }
}

TEST(InterpreterTail, WordsSplitAtBlanksAndTabsOnly) {
  const struct {
    const char* tail;
    Words words;
  } cases[] = {
      {"/C ", {}},
      {"/C   \t ", {}},
      {"/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG", {"pkzip", "-a", "D:\\ARC\\060905", "C:\\LOGS\\CALLS.LOG"}},
      {"/C  del\t\tC:\\X.LOG  ", {"del", "C:\\X.LOG"}},
      // Nothing else is special: quotes, pipes, variables stay bytes of their word.
      {"/C prog \"a b\" x|y $HOME `z` %PATH% >out", {"prog", "\"a", "b\"", "x|y", "$HOME", "`z`", "%PATH%", ">out"}},
      {"/C prog \xE9\r\n", {"prog", "\xE9\r\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(command_words(c.tail), c.words) << c.tail;
}

}  // namespace
}  // namespace trund::interpreter
