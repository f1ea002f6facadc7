/*
 * Drives FileInput against simulated DOS files and a simulated process, and checks the error
 * number of each step. A name is opened on a channel, the channel is selected, and a line is then
 * read from the selected channel; the line read clears the selection, so the next read needs a new
 * one. The simulation records names, handles and requests, which lets the tests tell an open
 * refused beforehand from one that DOS refused. close_all ends a round and frees the channels.
 */
#include "services/file_input.h"

#include <gtest/gtest.h>

#include <string>

#include "failure_of.h"
#include "test_values.h"
#include "sim/sim_files.h"
#include "sim/sim_process.h"

namespace trund {
namespace {

using testing::failure_of;

constexpr std::int16_t channel = 22;

// Drive C with the current directory WORK and a file in it.
class FileInputTest : public ::testing::Test {
 protected:
  FileInputTest() {
    files.set_current_directory('C', "WORK");
    files.add_file("C:\\WORK\\DATA.TXT", "first\r\nsecond\r\n");
  }

  // Gives 0 when the open succeeds, else the error number; without a second argument it uses the
  // channel above.
  ErrorNumber open(std::string_view name, std::int16_t on = channel) {
    return failure_of([&] { return input.open_for_input(test_text(name), on); });
  }
  // Asks by selecting, so a call on an open channel also changes which channel the next input_line
  // reads.
  bool is_open(std::int16_t number) { return failure_of([&] { return input.select_input_channel(number); }) == 0; }

  sim::SimFiles files;
  sim::SimProcess process;
  // Built from the two members above, which must stay declared before it because members are
  // initialised in the order of their declaration.
  FileInput input{files, process};
};

TEST_F(FileInputTest, BuiltInDeviceNamesNeedTheirColonAsFifthByte) {
  struct Case {
    std::string_view name;
    ErrorNumber failure;
  };
  // With the colon, the printers, SCRN: and CONS: give 54 and PIPE: gives 68, in either case of
  // letters and with text after the colon. Without it the name is an ordinary file name and gives
  // 53 here, as no such file exists. CON: and COM3: are not among the built-in names and count as
  // bad names.
  for (const Case& c : {Case{"lpt1:", 54}, Case{"LPT1:X", 54}, Case{"LPT2:", 54}, Case{"Lpt3:", 54},
                        Case{"SCRN:", 54}, Case{"cons:", 54}, Case{"PIPE:", 68}, Case{"pipe:x", 68},
                        Case{"KYBD:", 0}, Case{"COM1:9600,N,8,1", 0}, Case{"com2:", 0}, Case{"KYBD", 53},
                        Case{"LPT1", 53}, Case{"CON:", 64}, Case{"COM3:", 64}, Case{"", 52}}) {
    EXPECT_EQ(open(c.name), c.failure) << c.name;
    EXPECT_EQ(is_open(channel), c.failure == 0) << c.name;
    completes(input.close_all());
  }
  // The two names without a colon got as far as a DOS open; the others were settled before it.
  EXPECT_EQ(files.opened_names, (std::vector<std::string>{"C:\\WORK\\KYBD", "C:\\WORK\\LPT1"}));
}

// The order shows in which number wins. On a bad channel "a.b.c" gives 64, so the name is judged
// first, but "LPT1:" gives 52 and not its own 54, so the device is opened after the channel check.
// A channel in use gives 55 in the same place. Valid channels run from 1 to 255.
TEST_F(FileInputTest, ChannelsAreCheckedAfterTheNameAndBeforeTheOpen) {
  for (const std::int16_t bad : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{256}, std::int16_t{-32768}}) {
    EXPECT_EQ(open("DATA.TXT", bad), 52) << bad;
    EXPECT_EQ(open("LPT1:", bad), 52) << bad;
    EXPECT_EQ(open("a.b.c", bad), 64) << bad;
    EXPECT_EQ(failure_of([&] { return input.select_input_channel(bad); }), 52) << bad;
  }
  EXPECT_TRUE(files.opened_names.empty());
  EXPECT_EQ(open("DATA.TXT", 1), 0);
  EXPECT_EQ(open("DATA.TXT", 255), 0);
  EXPECT_EQ(open("DATA.TXT", 1), 55);
  EXPECT_EQ(open("LPT1:", 255), 55);
  EXPECT_EQ(files.open_handle_count(), 2u);
  EXPECT_FALSE(is_open(2));
}

TEST_F(FileInputTest, AFileOpensReadOnlyUnderItsFullName) {
  EXPECT_EQ(open("data.txt"), 0);
  EXPECT_EQ(files.opened_names, (std::vector<std::string>{"C:\\WORK\\DATA.TXT"}));
  EXPECT_EQ(files.open_requests, (std::vector<std::uint8_t>{0x00}));
  EXPECT_TRUE(files.device_information_sets.empty()) << "a disk file stays as it is";
  // Selecting is needed before each line: input_line clears the selection itself, and end_input
  // clears it without reading.
  completes(input.select_input_channel(channel));
  EXPECT_EQ(value_of(input.input_line()).bytes(), "first");
  EXPECT_EQ(failure_of([&] { return input.input_line(); }), 52) << "the line cleared the selection";
  completes(input.select_input_channel(channel));
  input.end_input();
  EXPECT_EQ(failure_of([&] { return input.input_line(); }), 52);
}

TEST_F(FileInputTest, WildcardsAreRefusedOnlyInTheLastComponent) {
  EXPECT_EQ(open("*.TXT"), 64);
  EXPECT_EQ(open("\\WORK\\DATA.TX?"), 64);
  EXPECT_TRUE(files.opened_names.empty());
  // A wildcard in a directory name is not checked beforehand. The name goes to DOS as it is, and
  // the 76 is the answer to a path that does not exist.
  EXPECT_EQ(open("\\W?RK\\DATA.TXT"), 76);
  EXPECT_EQ(files.opened_names, (std::vector<std::string>{"C:\\W?RK\\DATA.TXT"}));
  // A "*" past the three bytes of the extension is dropped with them and
  // marks nothing: the name that goes to DOS has no wildcard.
  EXPECT_EQ(open("data.txt*", 2), 0);
  EXPECT_EQ(files.opened_names.back(), "C:\\WORK\\DATA.TXT");
}

TEST_F(FileInputTest, RefusedOpensGiveTheirNumbers) {
  // The extended error is set where the scripted DOS has one to report; nullopt leaves it
  // unscripted.
  struct Case {
    sim::Refusal refusal;
    platform::DosVersion version;
    std::optional<std::uint16_t> extended;
    ErrorNumber expected;
  };
  // For DOS error 5, the extended errors 32 and 33 give 70 from version 3.0 on, and otherwise the
  // number is 75. For error 12 the extended error is not considered and 53 stands. A critical
  // error on a disk follows the same version rule: code 2 with 32 gives 70 under 3.30 and 71 under
  // 2.11.
  const Case cases[] = {
      {platform::DosError{3}, {5, 0}, std::nullopt, 76},
      {platform::DosError{5}, {3, 0}, 32, 70},
      {platform::DosError{5}, {3, 30}, 33, 70},
      {platform::DosError{5}, {3, 30}, 5, 75},
      {platform::DosError{5}, {2, 11}, 32, 75},
      {platform::DosError{2}, {5, 0}, std::nullopt, 53},
      {platform::DosError{4}, {5, 0}, std::nullopt, 53},
      {platform::DosError{12}, {3, 30}, 32, 53},
      {platform::disk_critical_error(0), {5, 0}, std::nullopt, 70},
      {platform::disk_critical_error(1), {5, 0}, std::nullopt, 68},
      {platform::disk_critical_error(2), {5, 0}, std::nullopt, 71},
      {platform::character_device_critical_error(2), {5, 0}, std::nullopt, 24},
      {platform::disk_critical_error(7), {5, 0}, std::nullopt, 72},
      {platform::character_device_critical_error(7), {5, 0}, std::nullopt, 57},
      {platform::character_device_critical_error(9), {5, 0}, std::nullopt, 27},
      {platform::disk_critical_error(10), {5, 0}, std::nullopt, 25},
      {platform::disk_critical_error(12), {5, 0}, std::nullopt, 57},
      {platform::disk_critical_error(2), {3, 30}, 32, 70},
      {platform::disk_critical_error(2), {2, 11}, 32, 71},
  };
  for (const Case& c : cases) {
    sim::SimFiles refusing;
    sim::SimProcess dos;
    dos.dos_version = c.version;
    refusing.scripted_extended_error = c.extended;
    // The refusal is tied to the full name in capitals, while the test opens it in small letters,
    // so the case also depends on the name being completed first.
    refusing.refuse(sim::Call::open, "C:\\CALLS.LOG", c.refusal);
    FileInput refused{refusing, dos};
    EXPECT_EQ(failure_of([&] { return refused.open_for_input(test_text("c:\\calls.log"), channel); }), c.expected)
        << c.expected;
    EXPECT_EQ(failure_of([&] { return refused.select_input_channel(channel); }), 52) << "the channel stays closed";
  }
}

// The last two differ by one backslash: a rooted path on the unknown drive Q gives 76, a path
// relative to that drive gives 68.
TEST_F(FileInputTest, TheMachinesOwnAnswersGiveTheirNumbers) {
  files.add_directory("C:\\WORK\\SUB");
  EXPECT_EQ(open("NOPE.TXT"), 53);
  EXPECT_EQ(open("\\NOPE\\DATA.TXT"), 76);
  EXPECT_EQ(open("SUB"), 75);
  EXPECT_EQ(open("Q:\\DATA.TXT"), 76);
  EXPECT_EQ(open("Q:DATA.TXT"), 68);
}

// CON.LOG in a directory is still the console, as DOS goes by the name before the extension.
TEST_F(FileInputTest, CharacterDevicesSwitchToRawModeAndKeepTheirDeviceBits) {
  files.add_device("AUX", 0x80D3, "x");
  EXPECT_EQ(open("nul"), 0);
  EXPECT_EQ(open("\\WORK\\CON.LOG", 23), 0);
  EXPECT_EQ(open("AUX", 24), 0);
  const auto nul = *files.handle_of("C:\\WORK\\NUL");
  const auto con = *files.handle_of("C:\\WORK\\CON.LOG");
  const auto aux = *files.handle_of("C:\\WORK\\AUX");
  // The low byte of the device word is kept and bit 0x20, raw mode, is added; the high byte is
  // sent as zero. For AUX, 0x80D3 becomes 0xD3 and then 0xF3.
  EXPECT_EQ(files.device_information_sets,
            (std::vector<std::pair<platform::Handle, std::uint16_t>>{{nul, 0xA4}, {con, 0xA3}, {aux, 0xF3}}));
  EXPECT_EQ(value_of(input.file_length(channel)), 1u);
  completes(input.select_input_channel(24));
  EXPECT_EQ(value_of(input.input_line()).bytes(), "x");
  // A character device is read one byte per request.
  EXPECT_EQ(files.reads.back().requested, 1u);
}

TEST(FileInputOpen, AFailureAfterTheDosOpenClosesTheFileAgain) {
  struct Case {
    sim::Call call;
    sim::Refusal refusal;
    ErrorNumber expected;
  };
  // A plain DOS error in either call gives 57 whatever its code, while a critical error keeps the
  // number for its kind of unit. By then DOS has opened the file, so without the close the handle
  // would be lost, as no channel refers to it.
  for (const Case& c : {Case{sim::Call::set_device_information, platform::DosError{5}, 57},
                        Case{sim::Call::set_device_information, platform::character_device_critical_error(2), 24},
                        Case{sim::Call::device_information, platform::DosError{6}, 57},
                        Case{sim::Call::device_information, platform::disk_critical_error(7), 72}}) {
    sim::SimFiles files;
    sim::SimProcess process;
    files.add_device("TTY", 0x80);
    files.refuse(c.call, "C:\\TTY", c.refusal);
    FileInput input{files, process};
    EXPECT_EQ(failure_of([&] { return input.open_for_input(test_text("TTY"), channel); }), c.expected);
    EXPECT_EQ(files.open_handle_count(), 0u);
    EXPECT_EQ(failure_of([&] { return input.select_input_channel(channel); }), 52);
  }
}

TEST_F(FileInputTest, FileLengthLeavesTheReadingPositionWhereItWas) {
  std::string bytes;
  for (int line = 0; line < 100; ++line) bytes += "line " + std::to_string(line) + "\r\n";
  files.add_file("C:\\WORK\\LONG.TXT", bytes);
  EXPECT_EQ(open("LONG.TXT"), 0);
  completes(input.select_input_channel(channel));
  EXPECT_EQ(value_of(input.input_line()).bytes(), "line 0");
  EXPECT_EQ(value_of(input.file_length(channel)), bytes.size());
  for (int line = 1; line < 100; ++line) {
    completes(input.select_input_channel(channel));
    EXPECT_EQ(value_of(input.input_line()).bytes(), "line " + std::to_string(line));
  }
}

// A closed channel and channel 0 give 52, KYBD: gives 5, COM1: has length 0 and a character device
// 1. DATA.TXT has 7 + 8 = 15 bytes, line ends included.
TEST_F(FileInputTest, FileLengthByKindOfChannel) {
  EXPECT_EQ(failure_of([&] { return input.file_length(channel); }), 52);
  EXPECT_EQ(failure_of([&] { return input.file_length(0); }), 52);
  EXPECT_EQ(open("KYBD:"), 0);
  EXPECT_EQ(failure_of([&] { return input.file_length(channel); }), 5);
  EXPECT_EQ(open("COM1:", 23), 0);
  EXPECT_EQ(value_of(input.file_length(23)), 0u);
  // Any attempt to move the position on NUL would now fail, so the length of 1 shows that none was
  // made.
  files.refuse(sim::Call::seek, "C:\\WORK\\NUL", platform::DosError{1});
  EXPECT_EQ(open("NUL", 24), 0);
  EXPECT_EQ(value_of(input.file_length(24)), 1u) << "a character device is not touched";
  EXPECT_EQ(open("DATA.TXT", 25), 0);
  EXPECT_EQ(value_of(input.file_length(25)), 15u);
}

TEST_F(FileInputTest, AFailedMoveOfTheFilePositionIsBadRecordNumber) {
  struct Case {
    sim::Refusal refusal;
    ErrorNumber expected;
  };
  // Both DOS codes give 63, while a critical error keeps its own number. The channel is closed
  // after each case so that the next open does not meet 55.
  for (const Case& c : {Case{platform::DosError{1}, 63}, Case{platform::DosError{6}, 63},
                        Case{platform::disk_critical_error(2), 71}}) {
    files.refuse(sim::Call::seek, "C:\\WORK\\DATA.TXT", c.refusal);
    EXPECT_EQ(open("DATA.TXT"), 0);
    EXPECT_EQ(failure_of([&] { return input.file_length(channel); }), c.expected);
    completes(input.close_all());
  }
}

TEST_F(FileInputTest, CloseAllFreesEveryChannelAndRaisesTheFirstFailure) {
  struct Case {
    std::string_view name;
    sim::Refusal refusal;
    platform::DosVersion version;
    std::optional<std::uint16_t> extended;
    ErrorNumber expected;
  };
  // A failed close of a disk file gives 75, or 70 for a sharing violation from DOS 3.0 on. For the
  // device NUL a DOS error gives 57 even with extended error 0x20, and critical errors are
  // numbered by the kind of unit.
  const Case cases[] = {
      {"DATA.TXT", platform::DosError{6}, {5, 0}, std::nullopt, 75},
      {"DATA.TXT", platform::DosError{5}, {3, 0}, 0x20, 70},
      {"DATA.TXT", platform::DosError{5}, {3, 30}, 0x21, 70},
      {"DATA.TXT", platform::DosError{5}, {2, 11}, 0x20, 75},
      {"NUL", platform::DosError{5}, {3, 30}, 0x20, 57},
      {"DATA.TXT", platform::disk_critical_error(2), {5, 0}, std::nullopt, 71},
      {"NUL", platform::character_device_critical_error(2), {5, 0}, std::nullopt, 24},
  };
  for (const Case& c : cases) {
    sim::SimFiles closing;
    sim::SimProcess dos;
    dos.dos_version = c.version;
    closing.set_current_directory('C', "WORK");
    closing.add_file("C:\\WORK\\DATA.TXT", "x");
    closing.add_file("C:\\WORK\\OTHER.TXT", "y");
    FileInput channels{closing, dos};
    completes(channels.open_for_input(test_text(c.name), 3));
    completes(channels.open_for_input(test_text("OTHER.TXT"), 200));
    // Set after both opens, so that the refusal and the extended error meet the close alone.
    // Channel 3 fails first, and channel 200 must still be reached.
    closing.refuse(sim::Call::close, "C:\\WORK\\" + std::string(c.name), c.refusal);
    closing.scripted_extended_error = c.extended;
    EXPECT_EQ(failure_of([&] { return channels.close_all(); }), c.expected) << c.name << " " << c.expected;
    EXPECT_EQ(closing.closed_handles.size(), 1u) << "the other file is closed all the same";
    EXPECT_EQ(failure_of([&] { return channels.select_input_channel(3); }), 52);
    EXPECT_EQ(failure_of([&] { return channels.open_for_input(test_text("DATA.TXT"), 3); }), 0) << "channel 3 is free";
  }
}

// A channel closed once must not be closed again: the last call leaves the count of closed handles
// at 1.
TEST_F(FileInputTest, CloseAllWithNothingOpenDoesNothing) {
  EXPECT_EQ(failure_of([&] { return input.close_all(); }), 0);
  EXPECT_EQ(open("DATA.TXT"), 0);
  completes(input.close_all());
  EXPECT_EQ(failure_of([&] { return input.close_all(); }), 0);
  EXPECT_EQ(files.closed_handles.size(), 1u);
}

// The higher channel is opened first, so a close that went only as far as the latest channel would
// leave 255 open. The second round shows that nothing kept from the first close_all hides channels
// opened after it; the handles closed add up to 2 and then 4.
TEST_F(FileInputTest, CloseAllClosesEveryChannelOpenedSinceTheLastOne) {
  files.add_file("C:\\WORK\\OTHER.TXT", "y");
  for (int round = 1; round <= 2; ++round) {
    completes(input.open_for_input(test_text("OTHER.TXT"), 255));
    completes(input.open_for_input(test_text("DATA.TXT"), 1));
    completes(input.close_all());
    EXPECT_EQ(files.closed_handles.size(), 2u * static_cast<unsigned>(round)) << "round " << round;
    EXPECT_EQ(failure_of([&] { return input.select_input_channel(255); }), 52) << "round " << round;
  }
}

// The failed read gives 75 but does not close anything, so the caller can select the channel again
// and has to close it as usual.
TEST_F(FileInputTest, AReadFailureLeavesTheChannelOpen) {
  EXPECT_EQ(open("DATA.TXT"), 0);
  files.refuse(sim::Call::read, "C:\\WORK\\DATA.TXT", platform::DosError{5});
  completes(input.select_input_channel(channel));
  EXPECT_EQ(failure_of([&] { return input.input_line(); }), 75);
  EXPECT_TRUE(is_open(channel));
}

}  // namespace
}  // namespace trund
