// The key poll: BIOS keys with their character and scan codes, the
// enhanced keyboard, and a redirected standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "services/failure.h"
#include "test_values.h"

namespace trund {
namespace {

// One poll's input and outcome: typed is loaded into the simulated key buffer, and result and left
// are what a single poll must return and leave behind. An empty result stands both for no key and
// for a key that was dropped, so left is what tells some of these cases apart.
struct KeyCase {
  const char* name;
  std::vector<platform::Key> typed;
  bool enhanced;
  std::string result;
  std::size_t left;  // keys still in the buffer after the poll
};

class PollKey : public testing::TestWithParam<KeyCase> {};

TEST_P(PollKey, GivesTheKeyText) {
  SimulatedPc pc;
  pc.keyboard.flags = GetParam().enhanced ? sim::SimKeyboard::enhanced_keyboard_flag : 0;
  pc.keyboard.keys.assign(GetParam().typed.begin(), GetParam().typed.end());
  pc.console.console_start();
  EXPECT_EQ(value_of(pc.console.poll_key()).bytes(), GetParam().result);
  EXPECT_EQ(pc.keyboard.keys.size(), GetParam().left);
  // The call list is not cleared after console_start, so this check also relies on the start
  // making no recorded display call.
  EXPECT_TRUE(pc.display.calls.empty()) << "a key was echoed";
}

using namespace std::string_literals;

// The s suffix keeps the leading zero byte of an extended key; without it the string would end at
// that byte and be empty. A 00/00 entry is skipped within the same poll, so 'b' is returned and
// nothing is left, while a dropped key ends the poll with empty text and leaves 'c' for the next
// one.
INSTANTIATE_TEST_SUITE_P(
    Console, PollKey,
    testing::Values(KeyCase{"NoKeyWaiting", {}, false, "", 0},
                    KeyCase{"LetterA", {{'a', 0x1E}}, false, "a", 0},
                    KeyCase{"F1", {{0x00, 0x3B}}, false, "\0\x3B"s, 0},
                    KeyCase{"Up", {{0x00, 0x48}}, true, "\0\x48"s, 0},
                    KeyCase{"GreyUpOfAnEnhancedKeyboard", {{0xE0, 0x48}}, true, "\0\x48"s, 0},
                    KeyCase{"GreyKeyWithF0", {{0xF0, 0x50}}, true, "\0\x50"s, 0},
                    KeyCase{"E0IsAnOrdinaryKeyWithoutTheEnhancedKeyboard", {{0xE0, 0x48}}, false, "\xE0", 0},
                    KeyCase{"CtrlC", {{0x03, 0x2E}}, false, "\x03", 0},
                    KeyCase{"CtrlBreakAlone", {{0x00, 0x00}}, false, "", 0},
                    KeyCase{"CtrlBreakIsSkippedForTheNextKey", {{0x00, 0x00}, {'b', 0x30}}, false, "b", 0},
                    KeyCase{"AltEnterIsDropped", {{0x00, 0x1C}, {'c', 0x2E}}, false, "", 1},
                    KeyCase{"GreyKeyWithAnUnrecognisedScanIsDropped", {{0xE0, 0x8D}}, true, "", 0},
                    KeyCase{"KeypadFDIsDropped", {{0xFD, 0x00}, {'d', 0x20}}, false, "", 1},
                    KeyCase{"KeysComeInTheOrderTyped", {{'1', 0x02}, {'2', 0x03}}, false, "1", 1},
                    KeyCase{"ExtendedCtrl2", {{0x00, 0x03}}, false, "\0\x03"s, 0},
                    KeyCase{"F12", {{0x00, 0x86}}, true, "\0\x86"s, 0}),
    [](const testing::TestParamInfo<KeyCase>& case_info) { return std::string(case_info.param.name); });

// Sweeps the scan codes that can follow a zero character. Scan 0 is left out because 00/00 is the
// Ctrl-Break entry covered by the table above.
TEST(ConsoleKeys, ExtendedKeysGiveTheirScanOnlyWhenRecognised) {
  struct Range {
    int first;
    int last;
  };
  // Both ends of a range are included. Scan 0x1C falls in the gap between 0x19 and 0x1E and gives
  // empty text, which agrees with the Alt-Enter case, and 0x8D lies just past the last range.
  const std::vector<Range> recognised{{0x03, 0x03}, {0x0F, 0x19}, {0x1E, 0x26}, {0x2C, 0x32}, {0x3B, 0x44},
                                      {0x47, 0x49}, {0x4B, 0x4B}, {0x4D, 0x4D}, {0x4F, 0x8C}};
  // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and the loop would not
  // end.
  for (int scan = 0x01; scan <= 0xFF; ++scan) {
    bool expected = false;
    for (const Range& range : recognised) expected = expected || (scan >= range.first && scan <= range.last);
    // A new machine for each scan code keeps a key left by one poll from reaching the next.
    SimulatedPc pc;
    pc.keyboard.type(0x00, static_cast<std::uint8_t>(scan));
    pc.console.console_start();
    const std::string result(value_of(pc.console.poll_key()).bytes());
    // Built from a list of two characters, so the zero is kept as the first byte of a two-byte
    // string.
    const std::string extended_text{'\0', static_cast<char>(scan)};
    EXPECT_EQ(result, expected ? extended_text : std::string()) << "scan " << scan;
  }
}

struct MachineCase {
  std::uint8_t flags;
  std::uint8_t model;
  bool enhanced;
};

class KeyboardFunctions : public testing::TestWithParam<MachineCase> {};

TEST_P(KeyboardFunctions, AreTheEnhancedOnesOnlyForA101KeyKeyboardOnAKnownModel) {
  SimulatedPc pc;
  pc.keyboard.flags = GetParam().flags;
  pc.keyboard.model = GetParam().model;
  // A waiting key is needed, since the take function is expected only once the poll has found
  // something to take.
  pc.keyboard.type('x', 0x2D);
  pc.console.console_start();
  value_of(pc.console.poll_key());
  const std::uint8_t waiting = GetParam().enhanced ? 0x11 : 0x01;
  const std::uint8_t take = GetParam().enhanced ? 0x10 : 0x00;
  // Comparing the whole map fails on a repeated call as well as on a call to the other set of
  // functions.
  EXPECT_EQ(pc.keyboard.function_calls, (std::map<std::uint8_t, int>{{take, 1}, {waiting, 1}}));
}

// Flags 0xEF have every bit set except 0x10, so the other bits must not count. The last case has
// an accepted model without that bit: both conditions are needed.
INSTANTIATE_TEST_SUITE_P(Console, KeyboardFunctions,
                         testing::Values(MachineCase{0x10, 0xFC, true}, MachineCase{0x10, 0xFE, true},
                                         MachineCase{0x10, 0xF8, true}, MachineCase{0x10, 0xFD, false},
                                         MachineCase{0x10, 0xFF, false}, MachineCase{0xEF, 0xFC, false},
                                         MachineCase{0x00, 0xFE, false}));

// The device word and the bytes are set before console_start. The waiting 'k' is a decoy: a poll
// that went to the keyboard would take it.
struct RedirectedKeysPc : SimulatedPc {
  explicit RedirectedKeysPc(std::string input) {
    handles.files.stdin_device = disk_file;
    handles.files.stdin_bytes = std::move(input);
    keyboard.type('k', 0x25);
    console.console_start();
  }
};

TEST(ConsoleKeys, RedirectedInputGivesItsBytesOneByOneThenEndsTheProgram) {
  // File bytes pass through unchanged: 0xFD, which is dropped when it comes from the keypad, is
  // returned here, and a zero is a whole result, not the first half of an extended key.
  RedirectedKeysPc pc("a\0\xFD"s);
  EXPECT_EQ(value_of(pc.console.poll_key()).bytes(), "a");
  EXPECT_EQ(value_of(pc.console.poll_key()).bytes(), "\0"s);
  EXPECT_EQ(value_of(pc.console.poll_key()).bytes(), "\xFD");
  const Outcome<Text> ended = pc.console.poll_key();
  // Stops the test if the poll succeeded, as there would then be no failure to examine.
  ASSERT_FALSE(ended);
  EXPECT_TRUE(ended.failure().is_normal_end());
  EXPECT_EQ(pc.keyboard.keys.size(), 1U) << "the keyboard was read";
  EXPECT_TRUE(pc.keyboard.function_calls.empty());
}

TEST(ConsoleKeys, EmptyRedirectedInputEndsTheProgramAtTheFirstPoll) {
  RedirectedKeysPc pc("");
  const Outcome<Text> ended = pc.console.poll_key();
  ASSERT_FALSE(ended);
  EXPECT_TRUE(ended.failure().is_normal_end());
}

// A read error is kept apart from the end of the input: the poll succeeds with a single zero byte
// and does not end the program.
TEST(ConsoleKeys, FailedReadOfRedirectedInputGivesOneByte) {
  RedirectedKeysPc pc("abc");
  pc.handles.reads_fail = true;
  EXPECT_EQ(value_of(pc.console.poll_key()).bytes(), "\0"s);
}

}  // namespace
}  // namespace trund
