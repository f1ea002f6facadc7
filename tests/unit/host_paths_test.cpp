/*
 * Checks how a DOS full name is turned into a host path, using real temporary directories, since
 * the outcome depends on case twins, links and permissions that only a file system can supply.
 * Each test builds its tree first, then asks `locate` or `path_as_written` through a `DriveMap`.
 * An answer from `locate` is either a `HostLocation`, whose kind separates an existing entry, a
 * missing last component and a device, or a `DosError` with code 3 or 5. Tests that depend on the
 * working directory build their own tree and map; the others share the fixture's.
 */
#include "services/platform/host/host_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "host_tree.h"

namespace trund::host {
namespace {

using Kind = HostLocation::Kind;

// D is the tree itself, while E names an absent directory and F a plain file, so both letters are
// mapped but neither can hold a name. The twins need a host file system that tells case apart:
// elsewhere the second file of a pair would overwrite the first.
class HostPaths : public ::testing::Test {
 protected:
  // The working directory handed to the map is the root of D. The entries are made after the map,
  // which is early enough because the tests look names up later.
  HostPaths()
      : drives(("D=" + tree.root() + ";E=" + tree.path("absent") + ";F=" + tree.path("Logs/Calls.log")),
               tree.root()) {
    tree.file("Logs/Calls.log", "x");
    // A link to a directory can be walked through, so D:\LINKED\CALLS.LOG is found; the link to a
    // file below cannot, so D:\FILELINK\X fails with code 3.
    std::filesystem::create_directory_symlink(tree.path("Logs"), tree.path("linked"));
    std::filesystem::create_symlink(tree.path("Logs/Calls.log"), tree.path("filelink"));
    tree.file("Logs/sub dir/a.txt", "a");
    // CALLS.LOG equals neither spelling in this directory, so byte order decides: "C" (0x43) sorts
    // before "c" (0x63) and Calls.LOG wins.
    tree.file("twins/calls.log", "lower");
    tree.file("twins/Calls.LOG", "mixed");
    tree.file("exact/ABC", "upper");
    tree.file("exact/abc", "lower");
  }

  struct Expected {
    std::string_view full_name;
    Kind kind;
    std::string_view relative;  // "" for the drive's directory
  };

  // A failed ASSERT leaves only this helper: the remaining cases of the list are skipped, but the
  // calling test goes on.
  void expect_locations(std::initializer_list<Expected> cases) const {
    for (const Expected& c : cases) {
      const auto answer = locate(drives, c.full_name);
      ASSERT_TRUE(succeeded(answer)) << c.full_name;
      const HostLocation& location = std::get<HostLocation>(answer);
      EXPECT_EQ(location.kind, c.kind) << c.full_name;
      // The drive's directory is compared with root() because joining an empty relative path would
      // add a trailing slash.
      EXPECT_EQ(location.path, c.relative.empty() ? tree.root() : tree.path(c.relative)) << c.full_name;
    }
  }

  // Must stay declared before drives, whose initializer calls tree.root() and tree.path(); members
  // are built in declaration order.
  testing::HostTree tree;
  DriveMap drives;
};

// Existing components come back in the host's spelling, and a missing last one keeps the spelling
// asked for: D:\LOGS\061407.ZIP gives Logs/061407.ZIP. Doubled and trailing separators add nothing
// to the path. Abc in EXACT has no exact entry, so it falls back to ABC, the first twin in byte
// order.
TEST_F(HostPaths, NamesFindTheirHostEntries) {
  expect_locations({
      {"D:\\LOGS\\CALLS.LOG", Kind::entry, "Logs/Calls.log"},
      {"d:/logs/calls.log", Kind::entry, "Logs/Calls.log"},
      {"D:\\LOGS\\\\CALLS.LOG", Kind::entry, "Logs/Calls.log"},
      {"D:\\LOGS\\SUB DIR\\A.TXT", Kind::entry, "Logs/sub dir/a.txt"},
      {"D:\\LINKED\\CALLS.LOG", Kind::entry, "linked/Calls.log"},  // a link to a directory
      {"D:\\TWINS\\CALLS.LOG", Kind::entry, "twins/Calls.LOG"},  // first in byte order
      {"D:\\EXACT\\abc", Kind::entry, "exact/abc"},              // exact match first
      {"D:\\EXACT\\Abc", Kind::entry, "exact/ABC"},
      {"D:\\", Kind::entry, ""},
      {"D:\\LOGS\\", Kind::entry, "Logs"},
      {"D:\\LOGS\\061407.ZIP", Kind::missing, "Logs/061407.ZIP"},
      {"D:\\NEW", Kind::missing, "NEW"},
  });
}

// The path is built from the name alone, with no correction of case: LOGS/CALLS.LOG is returned
// although the tree has only Logs/Calls.log. There is no path for a name directly in the working
// directory (here the root of D), for the root itself, for a device, for dot components, or for an
// unmapped or absent drive.
TEST_F(HostPaths, ANameIsWorthOpeningAsWrittenOnlyWhenThatIsWhereTheLookupCouldLead) {
  struct Case {
    std::string_view full_name;
    std::optional<std::string_view> relative;
  };
  for (const Case& c : {Case{"D:\\LOGS\\CALLS.LOG", "LOGS/CALLS.LOG"}, Case{"D:\\Logs\\sub dir\\a.txt", "Logs/sub dir/a.txt"},
                        Case{"d:/LOGS//X", "LOGS/X"}, Case{"D:\\CALLS.LOG", std::nullopt},
                        Case{"D:\\", std::nullopt}, Case{"D:\\LOGS\\NUL.TXT", std::nullopt},
                        Case{"D:\\LOGS\\..\\X", std::nullopt}, Case{"D:\\.\\LOGS\\X", std::nullopt},
                        Case{"Z:\\LOGS\\X", std::nullopt}, Case{"D", std::nullopt}}) {
    const std::optional<std::string> path = path_as_written(drives, c.full_name);
    EXPECT_EQ(path, c.relative ? std::optional(tree.path(*c.relative)) : std::nullopt) << c.full_name;
  }
}

// The map reports the directory work as WORK, which is also the exact name of its twin. C:\WORK
// must still lead to work, where the process really is. Only that spelling is special: C:\Work
// matches neither twin exactly and gets WORK by byte order, and C:\WORKS shows that the whole
// component has to match, not a prefix.
TEST(HostPathsFromTheWorkingDirectory, TheCurrentDirectoryIsTheWorkingDirectoryWhateverItsTwins) {
  const testing::HostTree tree;
  tree.file("work/trund.cfg", "in the working directory");
  tree.file("work/sub/a.txt", "a");
  tree.file("WORK/trund.cfg", "a twin that only differs in case");
  tree.file("WORK/sub/a.txt", "a");
  tree.file("Logs/calls.log", "x");
  const DriveMap drives("C=" + tree.root(), tree.path("work"));
  // The cases below mean something only if the map gives this name, so the test stops here
  // otherwise.
  ASSERT_EQ(drives.current_directory('C'), "WORK");
  struct Case {
    std::string_view full_name;
    Kind kind;
    std::string_view relative;
  };
  for (const Case& c : {Case{"C:\\WORK\\TRUND.CFG", Kind::entry, "work/trund.cfg"},
                        Case{"C:\\WORK\\SUB\\A.TXT", Kind::entry, "work/sub/a.txt"},
                        Case{"C:\\WORK\\NEW.LOG", Kind::missing, "work/NEW.LOG"},
                        Case{"C:\\WORK", Kind::entry, "work"},
                        Case{"C:\\WORK\\", Kind::entry, "work"},
                        // the lookup rule as ever elsewhere: the exact twin first
                        Case{"C:\\WORKS", Kind::missing, "WORKS"},
                        Case{"C:\\LOGS\\CALLS.LOG", Kind::entry, "Logs/calls.log"},
                        Case{"C:\\work\\trund.cfg", Kind::entry, "work/trund.cfg"},
                        Case{"C:\\Work\\trund.cfg", Kind::entry, "WORK/trund.cfg"}}) {
    const auto answer = locate(drives, c.full_name);
    ASSERT_TRUE(succeeded(answer)) << c.full_name;
    EXPECT_EQ(std::get<HostLocation>(answer).kind, c.kind) << c.full_name;
    EXPECT_EQ(std::get<HostLocation>(answer).path, tree.path(c.relative)) << c.full_name;
  }
  // The current directory is replaced by its host path and the rest stays as written, hence
  // work/SUB/A.TXT although the entry on the host is sub/a.txt.
  EXPECT_EQ(path_as_written(drives, "C:\\WORK\\SUB\\A.TXT"), tree.path("work/SUB/A.TXT"));
  EXPECT_EQ(path_as_written(drives, "C:\\WORK\\TRUND.CFG"), std::nullopt);  // one listing settles it
  EXPECT_EQ(path_as_written(drives, "C:\\WORK"), std::nullopt);
  // A parent step is refused with code 3 even from the current directory; it is not resolved to
  // C:\X.
  const auto above = locate(drives, "C:\\WORK\\..\\X");
  ASSERT_TRUE(std::holds_alternative<platform::DosError>(above));
  EXPECT_EQ(std::get<platform::DosError>(above).code, 3);
}

// A name below the working directory is settled by listing it alone, with
// no question about the name as written; it must find what the rule finds:
// the exact entry, else the first case twin in byte order.
TEST(HostPathsOneListing, ANameInTheWorkingDirectoryFindsTheEntryTheRuleFinds) {
  const testing::HostTree tree;
  tree.file("work/TRUND.CFG", "capitals");
  tree.file("work/Trund.cfg", "mixed");
  tree.file("work/trund.cfg", "lower");
  const DriveMap drives("C=" + tree.root(), tree.path("work"));
  // A failed lookup becomes a word that cannot equal an absolute path, so the comparisons below
  // report it instead of std::get throwing.
  const auto found = [&](std::string_view full_name) {
    const auto answer = locate(drives, full_name);
    return succeeded(answer) ? std::get<HostLocation>(answer).path : std::string("refused");
  };
  EXPECT_EQ(found("C:\\WORK\\TRUND.CFG"), tree.path("work/TRUND.CFG"));
  EXPECT_EQ(found("C:\\WORK\\trund.cfg"), tree.path("work/trund.cfg"));  // exact, though not first
  // Each removal takes away the entry that just won, so the same name must fall to the next twin:
  // Trund.cfg, then trund.cfg. The map stays the same throughout, so an answer remembered from
  // before the removal would fail here.
  std::filesystem::remove(tree.path("work/TRUND.CFG"));
  EXPECT_EQ(found("C:\\WORK\\TRUND.CFG"), tree.path("work/Trund.cfg"));
  std::filesystem::remove(tree.path("work/Trund.cfg"));
  EXPECT_EQ(found("C:\\WORK\\TRUND.CFG"), tree.path("work/trund.cfg"));
}

// A listing longer than one read of the directory, with case twins in
// every read: the best twin so far is kept, though each later read reuses
// the buffer it was read into.
TEST(HostPathsOneListing, TheBestTwinOutlivesTheLaterReadsOfALongListing) {
  const testing::HostTree tree;
  const std::string letters = "ABCDEFGHIJ";
  // With the ten letters this makes names of 110 bytes; 1,023 of them come to over 110 KB of names
  // alone, which is what makes the listing long.
  const std::string tail(100, '0');  // no case: every variant is as long
  // Each bit set in the counter makes one letter lowercase, from 1 up to 1023. Zero would give the
  // exact spelling, which would win at once and leave no twins to compare.
  for (unsigned lower = 1; lower < (1u << letters.size()); ++lower) {  // all but the exact spelling
    std::string name = letters;
    for (std::size_t i = 0; i < name.size(); ++i) {
      // The highest bit belongs to the first letter, so counting order is also byte order: 1 gives
      // ABCDEFGHIj, the smallest name and the expected winner, and 512 gives aBCDEFGHIJ.
      if ((lower >> (name.size() - 1 - i)) & 1u) name[i] = static_cast<char>(name[i] - 'A' + 'a');
    }
    tree.file("work/" + name + tail, "");
  }
  const DriveMap drives("C=" + tree.root(), tree.path("work"));
  const auto answer = locate(drives, "C:\\WORK\\" + letters + tail);
  ASSERT_TRUE(succeeded(answer));
  EXPECT_EQ(std::get<HostLocation>(answer).path, tree.path("work/ABCDEFGHIj" + tail));
}

// A directory that may be searched but not read cannot be listed: the entry
// of exactly the name is still found there, as when it was asked first.
TEST(HostPathsOneListing, ADirectoryThatCannotBeListedStillGivesTheExactEntry) {
  const testing::HostTree tree;
  tree.file("work/TRUND.CFG", "capitals");
  tree.file("work/lower.txt", "lower");
  // Both levels need the search right for others: mkdtemp makes the root accessible to its owner
  // alone, and user nobody could not even pass through it to reach work.
  for (const std::string& dir : {tree.root(), tree.path("work")}) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  }
  // The check returns a bool rather than using EXPECT because it may run in a forked child, whose
  // recorded failures would not reach this process.
  EXPECT_TRUE(testing::holds_unprivileged([&] {
    const DriveMap drives("C=" + tree.root(), tree.path("work"));
    const auto exact = locate(drives, "C:\\WORK\\TRUND.CFG");
    // Finding lower.txt under this name takes a listing, so the refusal surfaces as code 5 and not
    // as a missing entry.
    const auto twin = locate(drives, "C:\\WORK\\LOWER.TXT");
    return succeeded(exact) && std::get<HostLocation>(exact).path == tree.path("work/TRUND.CFG") &&
           std::holds_alternative<platform::DosError>(twin) && std::get<platform::DosError>(twin).code == 5;
  }));
}

// The third argument names a host path already found absent. In the first case exact/abc does
// exist, yet it is still found: the hint saves a question about that path but does not strike the
// entry from the listing.
TEST_F(HostPaths, APathKnownMissingIsNotAskedAgainAndTheListingStillPrefersTheExactEntry) {
  struct Case {
    std::string_view full_name;
    std::string_view known_missing;
    std::string_view relative;
  };
  for (const Case& c : {Case{"D:\\EXACT\\abc", "exact/abc", "exact/abc"},
                        Case{"D:\\TWINS\\CALLS.LOG", "TWINS/CALLS.LOG", "twins/Calls.LOG"},
                        Case{"D:\\LOGS\\CALLS.LOG", "LOGS/CALLS.LOG", "Logs/Calls.log"}}) {
    const auto answer = locate(drives, c.full_name, tree.path(c.known_missing));
    ASSERT_TRUE(succeeded(answer)) << c.full_name;
    EXPECT_EQ(std::get<HostLocation>(answer).kind, Kind::entry) << c.full_name;
    EXPECT_EQ(std::get<HostLocation>(answer).path, tree.path(c.relative)) << c.full_name;
  }
}

// An alias is the first six characters without blanks, a tilde, a number and the extension, as in
// LONGDI~1 for "long directory". Numbers follow byte order, not creation: application.log is made
// first but is APPLIC~2.LOG, after Application.log. An alias that fits nothing is a missing entry
// under the spelling asked for.
TEST_F(HostPaths, LongHostNamesAreReachedByTheirAliasesLast) {
  tree.file("long/application.log", "1");
  tree.file("long/Application.log", "2");
  tree.file("long/ABC~1.LOG", "literal");
  tree.file("long/abcdefghij.log", "3");
  tree.file("long/long directory/nginx-error.log", "4");
  tree.file("long/short", "5");
  expect_locations({
      {"D:\\LONG\\APPLIC~1.LOG", Kind::entry, "long/Application.log"},  // byte order: "A" before "a"
      {"D:\\LONG\\APPLIC~2.LOG", Kind::entry, "long/application.log"},
      {"D:\\LONG\\applic~2.log", Kind::entry, "long/application.log"},
      {"D:\\LONG\\ABC~1.LOG", Kind::entry, "long/ABC~1.LOG"},  // a host name that is the alias wins
      {"D:\\LONG\\ABCDEF~1.LOG", Kind::entry, "long/abcdefghij.log"},
      {"D:\\LONG\\LONGDI~1\\NGINX-~1.LOG", Kind::entry, "long/long directory/nginx-error.log"},
      {"D:\\LONG\\SHORT", Kind::entry, "long/short"},
      {"D:\\LONG\\APPLIC~3.LOG", Kind::missing, "long/APPLIC~3.LOG"},  // N past the entries
      {"D:\\LONG\\APPLIC~0.LOG", Kind::missing, "long/APPLIC~0.LOG"},
      {"D:\\LONG\\APPLIC~.LOG", Kind::missing, "long/APPLIC~.LOG"},
      {"D:\\LONG\\APPLIC~1.TXT", Kind::missing, "long/APPLIC~1.TXT"},
      {"D:\\LONG\\SHORT~1", Kind::missing, "long/SHORT~1"},  // a DOS name has no alias
      {"D:\\LONG\\APPLICAT.LOG", Kind::missing, "long/APPLICAT.LOG"},
  });
  // The same kind of unmatched alias in the middle of a name is a path not found, code 3, since
  // nothing can be looked up below it.
  const auto wrong_directory = locate(drives, "D:\\LONG\\LONGDI~2\\NGINX-~1.LOG");
  ASSERT_TRUE(std::holds_alternative<platform::DosError>(wrong_directory));
  EXPECT_EQ(std::get<platform::DosError>(wrong_directory).code, 3);
}

// Code 3 covers whatever stops the walk before the last component, as well as dot components and
// names without a usable drive. A device does not excuse the directory before it: D:\NOPE\NUL and
// E:\NUL fail too.
TEST_F(HostPaths, MissingOrNonDirectoryPathComponentsAreAPathNotFound) {
  for (const std::string_view full_name :
       {"D:\\NOPE\\CALLS.LOG", "D:\\LOGS\\CALLS.LOG\\X", "D:\\NOPE\\NUL", "D:\\NUL\\X", "Z:\\CALLS.LOG", "E:\\X", "D:\\..\\ETC",
        "D:\\LOGS\\.", "", "D", "DX\\A",
        // a drive whose directory is missing or a file; a link to a file
        "E:\\", "E:\\NUL", "F:\\", "F:\\X", "F:\\NUL", "D:\\FILELINK\\X"}) {
    const auto answer = locate(drives, full_name);
    ASSERT_TRUE(std::holds_alternative<platform::DosError>(answer)) << full_name;
    EXPECT_EQ(std::get<platform::DosError>(answer).code, 3) << full_name;
  }
  // The length is given because the literal would otherwise end at the NUL and ask for D:\LOGS\A,
  // which is merely missing.
  const std::string with_nul("D:\\LOGS\\A\0B", 11);
  const auto answer = locate(drives, with_nul);
  ASSERT_TRUE(std::holds_alternative<platform::DosError>(answer));
  EXPECT_EQ(std::get<platform::DosError>(answer).code, 3);
}

// Case and extension are ignored, and the device is reported by its plain name: con gives CON and
// LPT3.X gives LPT3.
TEST_F(HostPaths, DeviceNamesAreReachedInAnyExistingDirectoryWithAnyExtension) {
  struct Case {
    std::string_view full_name;
    std::string_view device;
  };
  for (const Case& c : {Case{"D:\\NUL", "NUL"}, Case{"D:\\LOGS\\NUL.TXT", "NUL"}, Case{"D:\\LOGS\\con", "CON"},
                        Case{"D:\\CLOCK$", "CLOCK$"}, Case{"D:\\LPT3.X", "LPT3"}, Case{"D:\\COM4", "COM4"}}) {
    const auto answer = locate(drives, c.full_name);
    ASSERT_TRUE(succeeded(answer)) << c.full_name;
    const HostLocation& location = std::get<HostLocation>(answer);
    EXPECT_EQ(location.kind, Kind::device) << c.full_name;
    ASSERT_TRUE(location.device.has_value());
    EXPECT_EQ(location.device->name, c.device);
  }
  // The base name must match whole, so NULL is an ordinary name that does not exist.
  EXPECT_EQ(std::get<HostLocation>(locate(drives, "D:\\NULL")).kind, Kind::missing);
}

// A device without a host path is still recognised, so AUX gives a value with an empty host_path
// while COM5 gives no value at all. In X.NUL the device name stands in the extension, which does
// not count.
TEST(DosDevices, NulAndConHaveHostDevicesTheOthersNone) {
  EXPECT_EQ(dos_device("NUL")->host_path, "/dev/null");
  EXPECT_EQ(dos_device("CON.LOG")->host_path, "/dev/tty");
  for (const std::string_view name : {"AUX", "PRN", "COM1", "COM3", "LPT1", "LPT2", "CLOCK$"}) {
    ASSERT_TRUE(dos_device(name).has_value()) << name;
    EXPECT_EQ(dos_device(name)->host_path, std::nullopt) << name;
  }
  for (const std::string_view name : {"CONS", "NULL", "COM5", "LPT4", "CLOCK", "KYBD", "X.NUL"}) {
    EXPECT_FALSE(dos_device(name).has_value()) << name;
  }
}

// A refusal by permissions is kept apart from absence: code 5, where a missing component gives 3.
TEST_F(HostPaths, ADirectoryThatMayNotBeSearchedIsAccessDenied) {
  tree.file("locked/inner.txt", "x");
  std::filesystem::permissions(tree.root(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions(tree.path("locked"), std::filesystem::perms::none);
  EXPECT_TRUE(testing::holds_unprivileged([&] {
    const auto answer = locate(drives, "D:\\LOCKED\\INNER.TXT");
    // Any answer that is not a DosError gives a null pointer here, and so a plain false instead of
    // an exception.
    const auto* error = std::get_if<platform::DosError>(&answer);
    return error && error->code == 5;
  }));
}

}  // namespace
}  // namespace trund::host
