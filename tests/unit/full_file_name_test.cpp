#include "services/full_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "failure_of.h"
#include "test_values.h"
#include "sim/sim_files.h"

namespace trund {
namespace {

using testing::failure_of;

// Current drive D with current directory LOGS; C and E at their roots.
class FullFileName : public ::testing::Test {
 protected:
  FullFileName() {
    files.drive = 'D';
    files.add_drive('D');
    files.add_drive('E');
    files.set_current_directory('D', "LOGS");
  }
  std::string full(std::string_view name) { return std::string(value_of(full_file_name(files, test_text(name))).bytes()); }
  ErrorNumber failure_for(std::string_view name) { return testing::number_of(full_file_name(files, test_text(name))); }

  sim::SimFiles files;
};

TEST_F(FullFileName, NamesBecomeUpperCaseFullNames) {
  struct Case {
    std::string_view name;
    std::string_view full;
  };
  for (const Case& c : {
           Case{"app.log", "D:\\LOGS\\APP.LOG"},
           Case{"\\tmp\\..\\x.txt", "D:\\X.TXT"},
           Case{"d:calls", "D:\\LOGS\\CALLS"},
           Case{"e:\\arc\\", "E:\\ARC\\"},
           Case{"abcdefghij", "D:\\LOGS\\ABCDEFGH.IJ"},
           Case{"abc.defg", "D:\\LOGS\\ABC.DEF"},
           Case{"VERYLONGNAME", "D:\\LOGS\\VERYLONG.NAM"},
           Case{"a.", "D:\\LOGS\\A."},
           Case{"..\\x", "D:\\X"},
           Case{".\\x", "D:\\LOGS\\X"},
           Case{".", "D:\\LOGS\\"},
           Case{"..", "D:\\"},
           Case{"sub\\..", "D:\\LOGS\\"},
           Case{"d:", "D:\\LOGS\\"},
           Case{"c:x", "C:\\X"},
           Case{"C:", "C:\\"},
           Case{"a/b\\c", "D:\\LOGS\\A/B\\C"},
           Case{"/a/./b", "D:/A/B"},
           Case{"\\a\\b\\..\\..\\c", "D:\\C"},
           Case{"\\a\\\\b", "D:\\A\\\\B"},
           // ".." takes every separator between it and the component before.
           Case{"a\\\\..\\x", "D:\\LOGS\\X"},
           // A closing "." leaves the separator before it as written.
           Case{"x/.", "D:\\LOGS\\X/"},
           Case{"*.log", "D:\\LOGS\\*.LOG"},
           Case{"l?gs\\x", "D:\\LOGS\\L?GS\\X"},
           Case{"caf\xe9.txt", "D:\\LOGS\\CAF\xe9.TXT"},
           Case{"x:\\y", "X:\\Y"},  // an unmapped drive needs no directory read
           Case{"1:\\a", "1:\\A"},
           Case{"KYBD", "D:\\LOGS\\KYBD"},
           Case{" a", "D:\\LOGS\\ A"},
       }) {
    EXPECT_EQ(full(c.name), c.full) << c.name;
  }
}

TEST_F(FullFileName, NamesThatCannotBeFileNamesRaiseBadFileName) {
  for (const std::string_view name :
       {"a.b.c", "\\..", "d:..\\..", "VERYLONGNAME.LOG", ".x", "...", "a\\..x", "CON:", "c::"}) {
    EXPECT_EQ(failure_for(name), 64) << name;
  }
  for (const char forbidden : std::string_view("\"+,:;<=>[]|\x01\x1f\t\r\n")) {
    const std::string name = std::string("ab") + forbidden + "c";
    EXPECT_EQ(failure_for(name), 64) << static_cast<int>(forbidden);
  }
  EXPECT_EQ(failure_for(std::string_view("a\0b", 3)), 64);
}

TEST_F(FullFileName, TheFullNameHoldsAtMost128Characters) {
  std::string directories = "\\";
  for (int i = 0; i < 13; ++i) directories += "AAAAAAAA\\";
  EXPECT_EQ(full(directories + "BBBB.CCC").size(), 128u);
  EXPECT_EQ(failure_for(directories + "BBBBB.CCC"), 64);
  // Counted after each byte: a long way that ".." shortens again fails too.
  EXPECT_EQ(failure_for(directories + "BBBBBBBB\\..\\X"), 64);
  // "." and ".." never enter the full name, so they take no room: 127
  // characters and then "\..\X" stay within the limit all the way, and
  // so do 126 and then "\.\.\.\X".
  ASSERT_EQ(full(directories + "BBB.CCC").size(), 127u);
  EXPECT_EQ(full(directories + "BBB.CCC\\..\\X"), "D:" + directories + "X");
  EXPECT_EQ(full(directories + "BB.CCC\\.\\.\\.\\X"), "D:" + directories + "BB.CCC\\X");
  files.set_current_directory('E', std::string(130, 'Q'));
  EXPECT_EQ(failure_for("e:"), 64);
}

TEST_F(FullFileName, AnUnreadableCurrentDirectoryRaisesDeviceUnavailable) {
  EXPECT_EQ(failure_for("f:x"), 68);
  EXPECT_EQ(failure_for("z:"), 68);
  EXPECT_EQ(failure_for("f:a<b"), 68) << "the directory is read before the bytes";
  files.unreadable_current_directories.insert('D');
  EXPECT_EQ(failure_for("x"), 68);
  EXPECT_EQ(full("\\x"), "D:\\X");
}

TEST(LastComponentWildcard, OnlyTheLastComponentCounts) {
  EXPECT_TRUE(last_component_has_wildcard("D:\\LOGS\\*.LOG"));
  EXPECT_TRUE(last_component_has_wildcard("D:\\LOGS/CALLS.?"));
  EXPECT_FALSE(last_component_has_wildcard("D:\\L?GS\\X"));
  EXPECT_FALSE(last_component_has_wildcard("D:\\*\\"));
}

}  // namespace
}  // namespace trund
