/*
 * Feeds fixed names and word lists to pkzip's naming rules and command line parser and compares
 * each result with a literal one; no archive or file is opened, so a row can be added to a table
 * without any setup.
 */
#include <gtest/gtest.h>

#include "pkzip/archive_name.h"
#include "pkzip/command_line.h"

namespace trund::pkzip {
namespace {

TEST(ArchiveName, ZipEndingOnlyWithoutAnExtension) {
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {
      {"D:\\ARC\\060905", "D:\\ARC\\060905.ZIP"},
      {"D:\\ARC\\060905.ZIP", "D:\\ARC\\060905.ZIP"},
      {"D:\\ARC\\060905.BAK", "D:\\ARC\\060905.BAK"},
      {"D:\\A.RC\\060905", "D:\\A.RC\\060905.ZIP"},  // a dot in a directory does not count
      {"D:/ARC.D/X", "D:/ARC.D/X.ZIP"},
      {"D:X", "D:X.ZIP"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_zip_extension(c.given), c.expected) << c.given;
  EXPECT_EQ(last_component("C:\\LOGS\\CALLS.LOG"), "CALLS.LOG");
  EXPECT_EQ(last_component("C:CALLS.LOG"), "CALLS.LOG");
}

// The number goes before the last dot and the lowest free one wins, so a gap is filled: with ~2
// taken but not ~1, the result is ~1. DIR/CALLS.LOG does not collide, because its directory is
// part of the name.
TEST(ArchiveName, TakenNameGetsTheFirstFreeVariant) {
  const struct {
    const char* name;
    std::vector<std::string> taken;
    const char* expected;
  } cases[] = {
      {"CALLS.LOG", {}, "CALLS.LOG"},
      {"CALLS.LOG", {"OTHER.LOG", "DIR/CALLS.LOG"}, "CALLS.LOG"},
      {"CALLS.LOG", {"CALLS.LOG"}, "CALLS~1.LOG"},
      {"CALLS.LOG", {"calls.log"}, "CALLS~1.LOG"},  // ignoring case, as DOS names do
      {"CALLS.LOG", {"CALLS.LOG", "CALLS~1.LOG", "calls~2.log"}, "CALLS~3.LOG"},
      {"CALLS.LOG", {"CALLS.LOG", "CALLS~2.LOG"}, "CALLS~1.LOG"},
      {"README", {"README"}, "README~1"},
      {"A.B.C", {"A.B.C"}, "A.B~1.C"},
  };
  for (const auto& c : cases) EXPECT_EQ(free_variant(c.name, c.taken), c.expected) << c.name;
}

TEST(PkzipCommandLine, AddsFilesOrSaysWhatIsWrong) {
  using Words = std::vector<std::string>;
  // std::get throws if the parser answered with an error. Words after the archive are files even
  // when they begin with a dash.
  const auto request = std::get<AddRequest>(parse_command_line({"-a", "D:\\ARC\\X", "A", "-b"}));
  EXPECT_EQ(request.archive, "D:\\ARC\\X");
  EXPECT_EQ(request.files, (Words{"A", "-b"}));
  EXPECT_EQ(std::get<AddRequest>(parse_command_line({"-A", "X", "A"})).files, Words{"A"});
  // The word count printed on failure does not tell the two three-word lines apart.
  for (const Words& words : {Words{}, Words{"-a"}, Words{"-a", "X"}, Words{"-x", "X", "A"}, Words{"X", "A"},
                             Words{"a", "X", "A"}}) {
    EXPECT_TRUE(std::holds_alternative<CommandLineError>(parse_command_line(words))) << words.size();
  }
}

}  // namespace
}  // namespace trund::pkzip
