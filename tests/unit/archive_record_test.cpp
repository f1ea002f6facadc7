// The record of what was archived: kept in a private directory of the
// user, found for the same file by the same run, and used once.
#include "common/archive_record.h"
#include "common/record_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host_tree.h"

namespace trund::stand_in {
namespace {

class ArchiveRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A record belongs to the run, the process group: tests run side by
    // side by one ctest are runs of their own, not one run sharing records
    // (root's records are all in /run/trund).
    ::setpgid(0, 0);
    runtime_ = tree_.directory("runtime");
    ::chmod(runtime_.c_str(), 0700);
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    if (before != nullptr) before_ = before;
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    if (before_) ::setenv("XDG_RUNTIME_DIR", before_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }

  testing::HostTree tree_;
  std::string runtime_;
  std::optional<std::string> before_;
};

TEST_F(ArchiveRecordTest, KeptPrivatelyFoundForTheSameFileAndUsedOnce) {
  const ArchivedHead head{11, 22, 333, 0xDEADBEEF};
  ASSERT_EQ(keep_record("/logs/calls.log", head), 0);
  const auto place = private_record_directory();
  ASSERT_TRUE(place);
  struct stat directory {};
  ASSERT_EQ(::stat(place->c_str(), &directory), 0);
  EXPECT_EQ(directory.st_mode & 0777, 0700u);

  EXPECT_FALSE(take_record("/logs/other.log"));
  const auto taken = take_record("/logs/calls.log");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->device, 11u);
  EXPECT_EQ(taken->inode, 22u);
  EXPECT_EQ(taken->size, 333u);
  EXPECT_EQ(taken->crc, 0xDEADBEEFu);
  EXPECT_FALSE(take_record("/logs/calls.log"));

  ASSERT_EQ(keep_record("/logs/calls.log", head), 0);
  drop_record("/logs/calls.log");
  EXPECT_FALSE(take_record("/logs/calls.log"));
}

TEST_F(ArchiveRecordTest, ThisRunIsTheGroupTheProcessIsInWhenAsked) {
  const std::string own = this_run();
  // A group led by a child, which this process then joins.
  const pid_t leader = ::fork();
  if (leader == 0) {
    ::setpgid(0, 0);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(leader, 0);
  ::setpgid(leader, leader);
  const bool joined = ::setpgid(0, leader) == 0;
  const std::string joined_run = this_run();
  ::setpgid(0, 0);
  const std::string own_again = this_run();
  ::kill(leader, SIGKILL);
  ::waitpid(leader, nullptr, 0);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined_run.substr(0, joined_run.find('-')), std::to_string(leader));
  EXPECT_NE(joined_run, own);
  EXPECT_EQ(own_again, own);
}

TEST(RecordPlace, RootsUnderRunAUsersInTheirOwnRuntimeDirectoryElseTheirHome) {
  struct Case {
    RecordPlaceFacts facts;
    std::optional<std::string> place;
  };
  const Case cases[] = {
      {{0, "/run/user/0", "/root/state", "/root"}, "/run/trund"},
      {{1000, "/run/user/1000", "/home/u/state", "/home/u"}, "/run/user/1000/trund"},
      {{1000, std::nullopt, "/home/u/state", "/home/u"}, "/home/u/state/trund"},
      {{1000, std::nullopt, "state", "/home/u"}, "/home/u/.local/state/trund"},
      {{1000, std::nullopt, std::nullopt, "/home/u"}, "/home/u/.local/state/trund"},
      {{1000, std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(record_place(c.facts), c.place) << c.facts.user;
}

TEST_F(ArchiveRecordTest, AUsersRecordsAreInTheirHomeWhenTheRuntimeDirectoryIsNotPrivate) {
  constexpr uid_t nobody = 65534;
  ::chmod(tree_.root().c_str(), 0755);
  const std::string runtime = tree_.directory("open-runtime");
  const std::string home = tree_.directory("home");
  ::chmod(runtime.c_str(), 0755);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(runtime.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);
  }
  // As root's records are always in /run/trund: as nobody, for root.
  EXPECT_TRUE(testing::holds_unprivileged([&] {
    const char* home_before = std::getenv("HOME");
    const std::string saved_home = home_before != nullptr ? home_before : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_STATE_HOME");
    struct stat place {};
    const bool kept = keep_record("/logs/calls.log", {1, 2, 3, 4}) == 0 &&
                      !std::filesystem::exists(runtime + "/trund") &&
                      ::stat((home + "/.local/state/trund").c_str(), &place) == 0 && (place.st_mode & 0777) == 0700 &&
                      take_record("/logs/calls.log").has_value();
    ::setenv("HOME", saved_home.c_str(), 1);
    return kept;
  }));
}

// The place is checked once a process, but only for the place found
// private: another one the environment names later is checked in its own
// right, and refused when it is not private.
TEST_F(ArchiveRecordTest, APlaceFoundPrivateOnceDoesNotStandForAnother) {
  constexpr uid_t nobody = 65534;
  ::chmod(tree_.root().c_str(), 0755);
  const std::string first = tree_.directory("first");
  const std::string second = tree_.directory("second");
  const std::string opened = tree_.directory("second/trund");
  ::chmod(opened.c_str(), 0755);
  for (const auto& runtime : {first, second}) ::chmod(runtime.c_str(), 0700);
  if (::geteuid() == 0) {
    for (const auto& directory : {first, second, opened}) ASSERT_EQ(::chown(directory.c_str(), nobody, nobody), 0);
  }
  // As root's place is always /run/trund: as nobody, for root.
  EXPECT_TRUE(testing::holds_unprivileged([&] {
    ::setenv("XDG_RUNTIME_DIR", first.c_str(), 1);
    const bool first_private = private_record_directory() == first + "/trund";
    ::setenv("XDG_RUNTIME_DIR", second.c_str(), 1);
    const bool second_refused = !private_record_directory().has_value();
    ::setenv("XDG_RUNTIME_DIR", first.c_str(), 1);
    return first_private && second_refused && private_record_directory() == first + "/trund";
  }));
}

// A process group whose leader has ended while one member lives on (the
// member waits for its standard input to close); the test process takes
// the member over as its parent, so that it is reaped when it ends.
class LeaderlessGroup {
 public:
  LeaderlessGroup() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int member_input[2];
    if (::pipe(member_input) != 0) return;
    const pid_t leader = ::fork();
    if (leader == 0) {
      ::setpgid(0, 0);
      if (::fork() == 0) {
        ::close(member_input[1]);
        char byte;
        while (::read(member_input[0], &byte, 1) > 0) {
        }
        ::_exit(0);
      }
      ::_exit(0);
    }
    ::close(member_input[0]);
    member_input_ = member_input[1];
    ::waitpid(leader, nullptr, 0);
    group_ = leader;
  }
  ~LeaderlessGroup() { end(); }
  LeaderlessGroup(const LeaderlessGroup&) = delete;
  LeaderlessGroup& operator=(const LeaderlessGroup&) = delete;

  pid_t group() const { return group_; }
  void end() {
    if (member_input_ < 0) return;
    ::close(member_input_);
    member_input_ = -1;
    while (::waitpid(-group_, nullptr, 0) > 0) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

 private:
  pid_t group_ = 0;
  int member_input_ = -1;
};

// As if ended runs' records were last removed longer ago than the interval.
void age_records_sweep() {
  const std::string stamp = *private_record_directory() + "/" + records_swept_name;
  std::ofstream{stamp, std::ios::app};
  const auto long_ago = std::chrono::system_clock::now() - records_sweep_interval - std::chrono::seconds(5);
  const timespec times[2] = {{std::chrono::system_clock::to_time_t(long_ago), 0},
                             {std::chrono::system_clock::to_time_t(long_ago), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, stamp.c_str(), times, 0), 0);
}

TEST_F(ArchiveRecordTest, RecordsOfRunsWhoseGroupHasEndedAreRemovedByAnArchiverOnceTheIntervalHasPassed) {
  ASSERT_EQ(keep_record("/logs/calls.log", {1, 2, 3, 4}), 0);
  LeaderlessGroup group;
  ASSERT_GT(group.group(), 0);
  const std::string leaderless =
      *private_record_directory() + "/" + std::to_string(group.group()) + "-0-00000000000000aa";
  std::ofstream(leaderless) << "/logs/gone.log\n1 2 3 4\n";
  // A run leaves more than one (its lock's socket beside its record).
  const std::string beside = leaderless + ".lock";
  std::ofstream(beside) << "";

  age_records_sweep();
  ASSERT_EQ(keep_record("/logs/other.log", {1, 2, 3, 4}), 0);
  EXPECT_TRUE(std::filesystem::exists(leaderless)) << "a member of the run still lives";
  EXPECT_TRUE(std::filesystem::exists(beside));

  group.end();
  ASSERT_EQ(keep_record("/logs/other.log", {1, 2, 3, 4}), 0);
  EXPECT_TRUE(std::filesystem::exists(leaderless)) << "removed less than the interval ago: not listed again";

  age_records_sweep();
  ASSERT_EQ(keep_record("/logs/other.log", {1, 2, 3, 4}), 0);
  EXPECT_FALSE(std::filesystem::exists(leaderless));
  EXPECT_FALSE(std::filesystem::exists(beside));
  EXPECT_TRUE(take_record("/logs/calls.log")) << "the live run's own record stays";
}

TEST(HeadCrc, OfTheFirstBytesOnly) {
  testing::HostTree tree;
  const std::string path = tree.file("f", "0123456789");
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  const auto bytes = reinterpret_cast<const Bytef*>("01234");
  EXPECT_EQ(head_crc(descriptor, 5), static_cast<std::uint32_t>(crc32(0, bytes, 5)));
  EXPECT_EQ(head_crc(descriptor, 0), 0u);
  EXPECT_FALSE(head_crc(descriptor, 11));
  ::close(descriptor);
}

}  // namespace
}  // namespace trund::stand_in
