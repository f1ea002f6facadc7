/*
 * Checks how read_configuration turns the start of a file into a size limit, a target file name
 * and an archive directory, and which error number it raises when it cannot. The tests set up a
 * simulated disk and a FileInput, run the read through failure_of, which gives 0 when nothing was
 * raised, and then look at the settings. The number and the two texts are read one after the other
 * from a single file position, so whatever the number leaves on its line becomes the next text.
 */
#include "check/configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "failure_of.h"
#include "single_of.h"
#include "sim/sim_files.h"
#include "sim/sim_process.h"

namespace trund::check {
namespace {

using testing::failure_of;

constexpr std::string_view configuration_name = "C:\\WORK\\TRUND.CFG";

// "trund.cfg" in the current directory WORK of drive C.
struct ConfigurationFile {
  // The body runs after the members are built, so the file is added to a disk that input already
  // uses.
  explicit ConfigurationFile(const std::string& bytes) {
    files.set_current_directory('C', "WORK");
    files.add_file(std::string(configuration_name), bytes);
  }
  ErrorNumber read() {
    return failure_of([&] { return read_configuration(input, settings); });
  }

  sim::SimFiles files;
  sim::SimProcess process;
  // Built from files and process, so it must stay declared after them.
  FileInput input{files, process};
  Settings settings;
};

TEST(Configuration, WhatLineOneHoldsDecidesWhereTheOtherSettingsComeFrom) {
  struct Case {
    std::string line_1;
    float size_limit;
    std::string target_file;
    std::string archive_dir;
  };
  const Case cases[] = {
      {"500000", 500000, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"500000   ", 500000, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"  500000", 500000, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"500000 bytes", 500000, "bytes", "C:\\LOGS\\CALLS.LOG\\"},
      {"500000,C:\\X", 500000, "C:\\X", "C:\\LOGS\\CALLS.LOG\\"},
      {"500,000", 500, "000", "C:\\LOGS\\CALLS.LOG\\"},
      {"", 0, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"abc", 0, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"5E5", 500000, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"&H7A120", 500000, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"-1", -1, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"&HFFFF", -1, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
      {"1\t000", 1000, "C:\\LOGS\\CALLS.LOG", "D:\\ARC\\"},
  };
  for (const Case& c : cases) {
    ConfigurationFile file(c.line_1 + "\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n");
    ASSERT_EQ(file.read(), 0) << c.line_1;
    EXPECT_EQ(file.settings.size_limit, single_of(c.size_limit)) << c.line_1;
    EXPECT_EQ(file.settings.target_file.bytes(), c.target_file) << c.line_1;
    EXPECT_EQ(file.settings.archive_dir.bytes(), c.archive_dir) << c.line_1;
  }
}

TEST(Configuration, TheArchiveDirectoryEndsInOneBackslash) {
  struct Case {
    std::string line_3;
    std::string archive_dir;
  };
  // Only the last byte is looked at: a slash or a blank there still gets a backslash added, and
  // two backslashes stay two.
  for (const Case& c : {Case{"D:\\ARC\\", "D:\\ARC\\"}, Case{"D:\\ARC", "D:\\ARC\\"}, Case{"D:\\ARC/", "D:\\ARC/\\"},
                        Case{"D:\\ARC ", "D:\\ARC \\"}, Case{"", "\\"}, Case{"\\\\", "\\\\"}}) {
    ConfigurationFile file("1\r\nC:\\X\r\n" + c.line_3 + "\r\n");
    ASSERT_EQ(file.read(), 0) << c.line_3;
    EXPECT_EQ(file.settings.archive_dir.bytes(), c.archive_dir) << c.line_3;
  }
}

TEST(Configuration, OnlyTheFirstThreeLinesAreRead) {
  struct Case {
    std::string bytes;
    std::string target_file;
    std::string archive_dir;
  };
  for (const Case& c : {
           Case{"1\r\n  C:\\A B  \r\nD:\\ARC", "  C:\\A B  ", "D:\\ARC\\"},  // no line end on line 3
           Case{"1\r\nC:\\X\r\nD:\\ARC\r\n1E39\r\n\x1a", "C:\\X", "D:\\ARC\\"},
           Case{"1\r\nC:\\X\r\nD:\\ARC\r\n\x1a", "C:\\X", "D:\\ARC\\"},
           Case{"1\r\nC:\\X\r\nD:\\A\x1aRC\r\n", "C:\\X", "D:\\A\\"},
           Case{"1\r\n\r\nD:\\ARC\r\n", "", "D:\\ARC\\"},
       }) {
    ConfigurationFile file(c.bytes);
    ASSERT_EQ(file.read(), 0) << c.bytes;
    EXPECT_EQ(file.settings.target_file.bytes(), c.target_file) << c.bytes;
    EXPECT_EQ(file.settings.archive_dir.bytes(), c.archive_dir) << c.bytes;
  }
}

// Editors add the mark unseen; after it the file reads as it would without.
TEST(Configuration, AByteOrderMarkAtTheStartIsPassedOver) {
  const std::string mark = "\xEF\xBB\xBF";
  // The literal after \x1a is split because the digits behind it would otherwise count as part of
  // the escape.
  const std::string contents[] = {
      "500000\r\nC:\\X\r\nD:\\ARC\r\n",  // DOS line ends
      "500000\rC:\\X\rD:\\ARC\r",        // carriage returns alone
      "500000\r\nC:\\X\r\nD:\\ARC",      // no line end on line 3
      "500000\nC:\\X\nD:\\ARC\n",        // line feeds alone: still 62
      "&HFFFF\r\nC:\\X\r\nD:\\ARC\r\n",
      "\x1a" "500000\r\nC:\\X\r\nD:\\ARC\r\n",
      "",
  };
  for (const std::string& content : contents) {
    ConfigurationFile plain(content);
    ConfigurationFile marked(mark + content);
    const ErrorNumber expected = plain.read();
    ASSERT_EQ(marked.read(), expected) << content;
    // Both reads failed alike, so there are no settings to compare.
    if (expected != 0) continue;
    EXPECT_EQ(marked.settings.size_limit, plain.settings.size_limit) << content;
    EXPECT_EQ(marked.settings.target_file.bytes(), plain.settings.target_file.bytes()) << content;
    EXPECT_EQ(marked.settings.archive_dir.bytes(), plain.settings.archive_dir.bytes()) << content;
  }
  // The loop only compares two reads with each other; this ties the marked file to the actual
  // number.
  ConfigurationFile marked(mark + contents[0]);
  ASSERT_EQ(marked.read(), 0);
  EXPECT_EQ(marked.settings.size_limit, Single::nearest(500000));
}

TEST(Configuration, OnlyAWholeMarkAtTheVeryStartIsPassedOver) {
  struct Case {
    std::string bytes;
    float size_limit;
    std::string target_file;
  };
  for (const Case& c : {
           Case{"\xEF\xBB" "1\r\nC:\\X\r\nD:\\ARC\r\n", 0, "C:\\X"},
           Case{"\xEF\xBB\xBF\xEF\xBB\xBF" "1\r\nC:\\X\r\nD:\\ARC\r\n", 0, "C:\\X"},
           Case{"1\r\n\xEF\xBB\xBF" "C:\\X\r\nD:\\ARC\r\n", 1, "\xEF\xBB\xBF" "C:\\X"},
       }) {
    ConfigurationFile file(c.bytes);
    ASSERT_EQ(file.read(), 0) << c.bytes;
    EXPECT_EQ(file.settings.size_limit, single_of(c.size_limit)) << c.bytes;
    EXPECT_EQ(file.settings.target_file.bytes(), c.target_file) << c.bytes;
  }
}

TEST(Configuration, TheFileStaysOpenOnItsChannel) {
  ConfigurationFile file("1\r\nC:\\X\r\nD:\\ARC\r\n");
  ASSERT_EQ(file.read(), 0);
  // The file is opened once, under its full name. Its channel can still be selected afterwards,
  // and its handle is the one still open.
  EXPECT_EQ(file.files.opened_names, (std::vector<std::string>{std::string(configuration_name)}));
  EXPECT_EQ(failure_of([&] { return file.input.select_input_channel(file_channel); }), 0);
  EXPECT_EQ(file.files.open_handle_count(), 1u);
}

TEST(Configuration, ContentsThatCannotBeReadRaiseTheirNumbers) {
  struct Case {
    std::string bytes;
    ErrorNumber expected;
  };
  const Case cases[] = {
      {"", 62},
      {"\x1a"
       "500000\r\nC:\\X\r\nD:\\ARC\r\n",
       62},
      {"     ", 62},
      {"500000\r\nC:\\X\r\n", 62},
      {"500000\r\n", 62},
      {"500000\r\nC:\\\x1aX\r\nD:\\ARC\r\n", 62},
      {"500000\nC:\\X\nD:\\ARC\n", 62},  // line feeds alone: the number takes the whole file
      {"1E39\r\nC:\\X\r\nD:\\ARC\r\n", 6},
      {"1.5%\r\nC:\\X\r\nD:\\ARC\r\n", 13},
      {"1\r\n" + std::string(32767, 'x') + "\r\nD:\\ARC\r\n", 5},
      {"1\r\nC:\\X\r\n" + std::string(32767, 'x'), 5},
      {std::string(32767, '1') + "\r\nC:\\X\r\nD:\\ARC\r\n", 5},
  };
  for (const Case& c : cases) {
    ConfigurationFile file(c.bytes);
    // Cut to 40 bytes to keep the long cases out of the failure message.
    EXPECT_EQ(file.read(), c.expected) << c.bytes.substr(0, 40);
  }
}

TEST(Configuration, AFileThatCannotBeOpenedRaisesTheNumberOfTheDosAnswer) {
  struct Case {
    std::optional<sim::Refusal> refusal;  // none: the file is not there
    platform::DosVersion version;
    std::optional<std::uint16_t> extended;
    ErrorNumber expected;
  };
  // DOS error 5 alone gives 75. Under 3.30 an extended error of 32 or 33 refines it to 70, but
  // under 2.11 the same 32 changes nothing.
  const Case cases[] = {
      {std::nullopt, {5, 0}, std::nullopt, 53},
      {platform::DosError{5}, {3, 30}, 32, 70},
      {platform::DosError{5}, {3, 30}, 33, 70},
      {platform::DosError{5}, {3, 30}, 5, 75},
      {platform::DosError{5}, {2, 11}, 32, 75},
      {platform::disk_critical_error(2), {5, 0}, std::nullopt, 71},
      {platform::disk_critical_error(7), {5, 0}, std::nullopt, 72},
      {platform::disk_critical_error(0), {5, 0}, std::nullopt, 70},
      {platform::disk_critical_error(12), {5, 0}, std::nullopt, 57},
  };
  for (const Case& c : cases) {
    sim::SimFiles files;
    sim::SimProcess process;
    files.set_current_directory('C', "WORK");
    process.dos_version = c.version;
    files.scripted_extended_error = c.extended;
    // Without a refusal the file is not even added, so the open fails by itself.
    if (c.refusal) {
      files.add_file(std::string(configuration_name), "1\r\nC:\\X\r\nD:\\ARC\r\n");
      files.refuse(sim::Call::open, std::string(configuration_name), *c.refusal);
    }
    FileInput input{files, process};
    Settings settings;
    EXPECT_EQ(failure_of([&] { return read_configuration(input, settings); }), c.expected) << c.expected;
    // A failed open must not leave a handle behind.
    EXPECT_EQ(files.open_handle_count(), 0u);
  }
}

TEST(Configuration, AFileOnABadDriveRaisesTheNumberOfItsRead) {
  ConfigurationFile file("1\r\nC:\\X\r\nD:\\ARC\r\n");
  file.files.refuse(sim::Call::read, std::string(configuration_name), platform::disk_critical_error(7));
  // The same number as when the open itself meets this critical error.
  EXPECT_EQ(file.read(), 72);
  file.files.unreadable_current_directories.insert('C');
  // A second FileInput, so nothing from the failed read carries over.
  FileInput fresh{file.files, file.process};
  EXPECT_EQ(failure_of([&] { return read_configuration(fresh, file.settings); }), 68);
}

}  // namespace
}  // namespace trund::check
