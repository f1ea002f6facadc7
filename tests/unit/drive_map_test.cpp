/*
 * Checks how a variable such as "C=/;D=/srv" and a host working directory become DOS drives. The
 * entries decide which directory a drive letter stands for; the working directory then decides
 * which drive is current and what its DOS directory is. Some tests use a real directory tree,
 * because links and dot components are resolved against the file system.
 */
#include "services/platform/host/drive_map.h"

#include <gtest/gtest.h>

#include "host_tree.h"

namespace trund::host {
namespace {

// An unset variable and an empty one must act alike. The working directory is given the DOS way,
// in capitals, with backslashes and without a leading one: "/var/Log" becomes "VAR\LOG".
TEST(DriveMap, UnsetOrEmptyMapsCToTheRoot) {
  for (const auto& variable : {std::optional<std::string_view>(), std::optional<std::string_view>("")}) {
    const DriveMap drives(variable, "/var/Log");
    EXPECT_EQ(drives.directory('C'), "/");
    EXPECT_EQ(drives.directory('c'), "/");
    EXPECT_EQ(drives.directory('D'), std::nullopt);
    EXPECT_EQ(drives.current_drive(), 'C');
    EXPECT_EQ(drives.current_directory('C'), "VAR\\LOG");
  }
}

// Ignored here are the empty entry, one without "=", a relative path, a digit as the drive, two
// letters and a "/" in place of "=". They do not spoil the valid entries around them.
TEST(DriveMap, EntriesTakeEitherCaseAndMalformedOnesAreIgnored) {
  const DriveMap drives("d=/srv/data;;Q;x=relative;7=/seven;EE=/e;F/x;g=/srv/g/;d=/srv/later;C=/", "/srv/later/a");
  EXPECT_EQ(drives.directory('D'), "/srv/later");  // the later entry wins
  EXPECT_EQ(drives.directory('G'), "/srv/g");      // trailing "/" dropped
  EXPECT_EQ(drives.directory('C'), "/");
  for (const char unmapped : {'Q', 'X', '7', 'E', 'F'}) {
    const auto letter = static_cast<std::uint8_t>(unmapped);
    EXPECT_EQ(drives.directory(letter), std::nullopt) << unmapped;
    EXPECT_EQ(drives.current_directory(letter), std::nullopt) << unmapped;
  }
}

// All three directories hold the working directory, and /srv/data is the deepest. The other two
// drives answer "", their root, although the working directory lies below them as well.
TEST(DriveMap, TheDeepestMappedDirectoryHoldingTheWorkingDirectoryIsCurrent) {
  const DriveMap drives("C=/;D=/srv;E=/srv/data", "/srv/data/logs/Daily");
  EXPECT_EQ(drives.current_drive(), 'E');
  EXPECT_EQ(drives.current_directory('E'), "LOGS\\DAILY");
  EXPECT_EQ(drives.current_directory('C'), "");
  EXPECT_EQ(drives.current_directory('D'), "");
}

// As plain text "/srv/data" begins "/srv/database", but it is no parent of it, so a comparison by
// characters alone would wrongly choose D.
TEST(DriveMap, ADirectoryHoldsOnlyWholeComponents) {
  const DriveMap drives("D=/srv/data;E=/srv", "/srv/database");
  EXPECT_EQ(drives.current_drive(), 'E');
  EXPECT_EQ(drives.current_directory('E'), "DATABASE");
}

TEST(DriveMap, TheMappedDirectoryItselfIsTheRoot) {
  const DriveMap drives("D=/srv/data", "/srv/data");
  EXPECT_EQ(drives.current_drive(), 'D');
  EXPECT_EQ(drives.current_directory('D'), "");
}

// D is chosen by its letter although F comes first in the variable. Its directory is nullopt,
// which differs from the "" of a drive at its root.
TEST(DriveMap, OutsideEveryMappedDirectoryTheLowestLetterIsCurrentAndUnreadable) {
  const DriveMap drives("F=/srv/f;D=/srv/d", "/home/user");
  EXPECT_EQ(drives.current_drive(), 'D');
  EXPECT_EQ(drives.current_directory('D'), std::nullopt);
  EXPECT_EQ(drives.current_directory('F'), "");
}

// A variable with text but no usable entry does not fall back to C at the root, as an empty one
// does. The current drive then has no readable directory.
TEST(DriveMap, NoValidEntryMapsNoDrive) {
  const DriveMap drives("C:/data;garbage", "/data");
  EXPECT_EQ(drives.directory('C'), std::nullopt);
  EXPECT_EQ(drives.current_directory(drives.current_drive()), std::nullopt);
}

TEST(DriveMap, RepeatedSlashesAndDotComponentsAreTidiedAway) {
  const testing::HostTree tree;
  tree.directory("real/sub");
  for (const std::string& dir : {tree.path("real") + "//", tree.path("real/sub/.."), tree.path("real/./")}) {
    const DriveMap drives("D=" + dir, tree.path("real/sub"));
    EXPECT_EQ(drives.directory('D'), tree.path("real")) << dir;
    EXPECT_EQ(drives.current_directory('D'), "SUB") << dir;
  }
}

// The working directory is given by its real path, so D, mapped through the link, holds it only
// once the link is resolved.
TEST(DriveMap, MappedDirectoriesCompareWithSymbolicLinksResolved) {
  const testing::HostTree tree;
  tree.directory("real/sub");
  std::filesystem::create_directory_symlink(tree.path("real"), tree.path("link"));
  const std::string variable = "D=" + tree.path("link");
  const DriveMap drives(variable, tree.path("real/sub"));
  EXPECT_EQ(drives.current_drive(), 'D');
  EXPECT_EQ(drives.current_directory('D'), "SUB");
}

TEST(DriveMap, OnlyDirectoriesBesideTheWorkingDirectoryAreAskedForLinks) {
  const testing::HostTree tree;
  tree.directory("real/sub");
  tree.directory("other");
  std::filesystem::create_directory_symlink(tree.path("real"), tree.path("link"));
  struct Case {
    std::string mapped;
    std::string directory;
  };
  // "link/sub" resolves to the working directory itself and so makes D deeper than C. A path that
  // does not exist is kept as written, and C stays current.
  for (const Case& c : {Case{tree.path("real/sub"), tree.path("real/sub")}, Case{tree.path("other"), tree.path("other")},
                        Case{tree.path("link/sub"), tree.path("real/sub")},  // a link on the way
                        Case{tree.path("absent/x"), tree.path("absent/x")}}) {
    const DriveMap drives("C=" + tree.path("real") + ";D=" + c.mapped, tree.path("real/sub"));
    EXPECT_EQ(drives.directory('D'), c.directory) << c.mapped;
    EXPECT_EQ(drives.current_drive(), c.directory == tree.path("real/sub") ? 'D' : 'C') << c.mapped;
  }
}

}  // namespace
}  // namespace trund::host
