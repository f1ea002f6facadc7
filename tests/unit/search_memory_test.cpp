#include "command/search_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "command/program_search.h"
#include "host_tree.h"

namespace trund::interpreter {
namespace {

struct stat status_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

timespec seconds_after_change(const std::string& directory, long seconds) {
  return timespec{status_of(directory).st_ctim.tv_sec + seconds, 0};
}

const PassOver none_passed_over = [](const std::string&) { return std::nullopt; };

// The fault this guards against: a program put into a directory that an
// earlier search found without it must be found, not remembered away.
TEST(SearchMemory, ADirectoryFoundWithoutTheProgramIsLearntAndListedAgainOnceItChanges) {
  const testing::HostTree tree;
  const std::string bin = tree.directory("bin");
  tree.file("bin/other", "#!/bin/sh\n");
  const std::string own = tree.file("own/pkzip", "#!/bin/sh\n");
  ::chmod(own.c_str(), 0755);
  const std::vector<std::string> directories{bin, tree.path("own")};
  const timespec later = seconds_after_change(bin, 10);

  SearchMemory memory(later);
  EXPECT_EQ(find_program("pkzip", directories, none_passed_over, memory).found, own);
  ASSERT_TRUE(memory.learnt_something());
  // Kept as text and read back, it still knows the directory, in any case.
  const SearchMemory recalled = SearchMemory::from_text(memory.text(), later);
  EXPECT_TRUE(recalled.holds_none("PKZIP", status_of(bin)));
  EXPECT_FALSE(recalled.holds_none("other", status_of(bin)));
  // Searched again with it, nothing new is learnt: the kept file is not
  // written again.
  SearchMemory again = SearchMemory::from_text(memory.text(), later);
  EXPECT_EQ(find_program("pkzip", directories, none_passed_over, again).found, own);
  EXPECT_FALSE(again.learnt_something());

  const std::string added = tree.file("bin/PkZip", "#!/bin/sh\n");
  ::chmod(added.c_str(), 0755);
  SearchMemory after_change = SearchMemory::from_text(memory.text(), seconds_after_change(bin, 10));
  EXPECT_FALSE(after_change.holds_none("pkzip", status_of(bin)));
  EXPECT_EQ(find_program("pkzip", directories, none_passed_over, after_change).found, added);
}

// A directory the memory knows unchanged is not listed: here the memory is
// made to know one that does hold the program, and the search goes past it.
TEST(SearchMemory, AnUnchangedDirectoryKnownToHoldNoneIsNotListed) {
  const testing::HostTree tree;
  const std::string bin = tree.directory("bin");
  const std::string there = tree.file("bin/pkzip", "#!/bin/sh\n");
  const std::string own = tree.file("own/pkzip", "#!/bin/sh\n");
  for (const auto& program : {there, own}) ::chmod(program.c_str(), 0755);
  const struct stat info = status_of(bin);
  const timespec later = seconds_after_change(bin, 10);
  SearchMemory memory = SearchMemory::from_text(std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) +
                                                    " " + std::to_string(info.st_ctim.tv_sec) + " " +
                                                    std::to_string(info.st_ctim.tv_nsec) + " pkzip\n",
                                                later);
  EXPECT_EQ(find_program("pkzip", {bin, tree.path("own")}, none_passed_over, memory).found, own);
}

// What is not learnt: a directory changed within the last two seconds (a
// change to come may get the same time), one whose entry of the name is
// there but does not count, one that cannot be listed, and a name that
// is no single printable word.
TEST(SearchMemory, OnlyASettledListingWithoutAnyEntryOfTheNameIsLearnt) {
  const testing::HostTree tree;
  const std::string bin = tree.directory("bin");
  tree.file("bin/PKZIP", "not executable\n");
  const std::string empty = tree.directory("empty");
  struct Case {
    const char* what;
    std::string directory;
    std::string name;
    long seconds_since_change;
  };
  const std::vector<Case> cases = {
      {"changed a second ago", empty, "pkzip", 1},
      {"an entry that does not count", bin, "pkzip", 10},
      {"a missing directory", tree.path("missing"), "pkzip", 10},
      {"a name with a blank", empty, "pk zip", 10},
  };
  for (const auto& c : cases) {
    SearchMemory memory(seconds_after_change(bin, c.seconds_since_change));
    EXPECT_FALSE(find_program(c.name, {c.directory}, none_passed_over, memory).found) << c.what;
    EXPECT_FALSE(memory.learnt_something()) << c.what;
  }
}

TEST(SearchMemory, LinesThatCannotBeReadAreLeftOut) {
  const testing::HostTree tree;
  const std::string bin = tree.directory("bin");
  const struct stat info = status_of(bin);
  const std::string known = std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " " +
                            std::to_string(info.st_ctim.tv_sec) + " " + std::to_string(info.st_ctim.tv_nsec);
  const SearchMemory memory =
      SearchMemory::from_text("garbage\n" + known + " pkzip trailing\n" + known + "\n" + known + " zip\n", timespec{});
  EXPECT_FALSE(memory.holds_none("pkzip", info));
  EXPECT_TRUE(memory.holds_none("zip", info));
  EXPECT_EQ(memory.text(), known + " zip\n");
}

}  // namespace
}  // namespace trund::interpreter
