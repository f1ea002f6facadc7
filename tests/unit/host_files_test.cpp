/*
 * Exercises HostFiles on real host files, devices and descriptors and checks the DOS answers that
 * come back. The fixture maps a host tree to drive D; a test opens a DOS path, then uses the
 * handle for reads, seeks, device information and the close. Refusals are read from the answer
 * itself and, in some tests, from extended_error right after it. Tests that change process-wide
 * state, such as descriptor 0 or the descriptor limit, restore it before checking, and the one
 * that needs its own controlling terminal works in a forked child. The last test feeds errno
 * values straight into refusal_for.
 */
#include "services/platform/host/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host_tree.h"
#include "services/dos_answers.h"

namespace trund::host {
namespace {

using platform::CriticalError;
using trund::critical_error_on_character_device;
using platform::DosError;
using platform::Handle;

constexpr std::uint8_t read_only = 0x00;

// Gives 0 for a success and also for a CriticalError, as only a DosError carries the code looked
// for. A caller that must tell those two apart also asks succeeded or holds_alternative.
std::uint16_t dos_error_of(const auto& answer) {
  const auto* error = std::get_if<DosError>(&answer);
  return error ? error->code : 0;
}

class HostFilesTest : public ::testing::Test {
 protected:
  // Drive R leads straight to /dev, so host device nodes can be opened by DOS path. The log is
  // written after files was built, so an open has to look at the tree as it is at that moment.
  HostFilesTest() : files(DriveMap("D=" + tree.root() + ";R=/dev", tree.root())) {
    tree.file("Logs/Calls.log", "line one\r\nline two\r\n");
  }

  // A failed EXPECT does not end the test, so some handle must still be returned; std::get on a
  // refusal would throw.
  Handle open_ok(const std::string& name) {
    const auto answer = files.open(name, read_only);
    EXPECT_TRUE(succeeded(answer)) << name << " DOS error " << dos_error_of(answer);
    return succeeded(answer) ? std::get<Handle>(answer) : Handle{0xFFFF};
  }

  // Must stay declared before files: members are built in this order and the drive map is made
  // from tree.root().
  testing::HostTree tree;
  HostFiles files;
};

TEST_F(HostFilesTest, AFileInAnotherCaseOpensReadsSeeksAndCloses) {
  const Handle handle = open_ok("D:\\LOGS\\CALLS.LOG");
  EXPECT_EQ(std::get<std::uint16_t>(files.device_information(handle)), 0);
  std::uint8_t buffer[4];
  EXPECT_EQ(std::get<std::size_t>(files.read(handle, buffer)), 4u);
  EXPECT_EQ(std::string(buffer, buffer + 4), "line");
  EXPECT_EQ(std::get<std::uint64_t>(files.seek(handle, 0, platform::SeekOrigin::current)), 4u);
  // 20 is the whole file: two lines of 8 characters, each followed by CR and LF.
  EXPECT_EQ(std::get<std::uint64_t>(files.seek(handle, 0, platform::SeekOrigin::end)), 20u);
  EXPECT_EQ(std::get<std::uint64_t>(files.seek(handle, 4, platform::SeekOrigin::start)), 4u);
  EXPECT_EQ(std::get<std::size_t>(files.read(handle, buffer)), 4u);
  EXPECT_EQ(std::string(buffer, buffer + 4), " one");
  EXPECT_EQ(dos_error_of(files.set_device_information(handle, 0x20)), 1) << "raw mode is for devices";
  EXPECT_TRUE(succeeded(files.close(handle)));
  EXPECT_EQ(dos_error_of(files.close(handle)), 6);
  EXPECT_EQ(dos_error_of(files.read(handle, buffer)), 6);
}

// The host keeps the position of a file it opened without moving the
// descriptor; every read must still come from the position the moves left.
TEST_F(HostFilesTest, ReadsComeFromWherePositionMovesLeftThem) {
  using platform::SeekOrigin;
  const Handle handle = open_ok("D:\\LOGS\\CALLS.LOG");
  std::uint8_t buffer[4];
  const auto read_text = [&] {
    const std::size_t count = std::get<std::size_t>(files.read(handle, buffer));
    return std::string(buffer, buffer + count);
  };
  const auto position = [&](std::int64_t offset, SeekOrigin origin) {
    return std::get<std::uint64_t>(files.seek(handle, offset, origin));
  };
  EXPECT_EQ(position(0, SeekOrigin::end), 20u);
  // 20 - 4 = 16. The second line starts at 10, so its "wo" and line end are what is left to read.
  EXPECT_EQ(position(-4, SeekOrigin::current), 16u);
  EXPECT_EQ(read_text(), "wo\r\n");
  EXPECT_EQ(position(5, SeekOrigin::start), 5u);
  EXPECT_EQ(position(0, SeekOrigin::current), 5u);
  EXPECT_EQ(read_text(), "one\r");
  EXPECT_EQ(position(30, SeekOrigin::start), 30u);
  EXPECT_EQ(read_text(), "") << "beyond the end nothing is read";
  // The empty read left the position at 30, so the move lands on 30 - 26 = 4.
  EXPECT_EQ(position(-26, SeekOrigin::current), 4u);
  EXPECT_EQ(read_text(), " one");
  // A move before the start is refused and leaves the position as it was.
  EXPECT_EQ(dos_error_of(files.seek(handle, -9, SeekOrigin::current)), 1);
  // Both refused moves aim at -1: the last read ended at 8, and 8 - 9 = -1, as is 20 - 21. The
  // next read therefore starts at 8, on the first line end.
  EXPECT_EQ(dos_error_of(files.seek(handle, -21, SeekOrigin::end)), 1);
  EXPECT_EQ(read_text(), "\r\nli");
  EXPECT_TRUE(succeeded(files.close(handle)));
}

// The length at the open answers a move from the end only until the file
// is read: after a read, a file that grew meanwhile shows its new length.
TEST_F(HostFilesTest, TheEndIsTheLengthAtTheOpenOnlyUntilARead) {
  const Handle handle = open_ok("D:\\LOGS\\CALLS.LOG");
  // The third line adds 12 bytes, so the file goes from 20 to 32 while the handle is open.
  tree.file("Logs/Calls.log", "line one\r\nline two\r\nline three\r\n");
  EXPECT_EQ(std::get<std::uint64_t>(files.seek(handle, 0, platform::SeekOrigin::end)), 20u);
  std::uint8_t buffer[4];
  EXPECT_TRUE(succeeded(files.read(handle, buffer)));
  EXPECT_EQ(std::get<std::uint64_t>(files.seek(handle, 0, platform::SeekOrigin::end)), 32u);
  EXPECT_TRUE(succeeded(files.close(handle)));
}

TEST_F(HostFilesTest, RefusedOpensGiveTheirDosErrorAndTheExtendedError) {
  tree.directory("Arc");
  struct Case {
    std::string_view name;
    std::uint16_t code;
  };
  // Code 2 means that only the last part is missing. Code 3 covers a missing directory, a file
  // used as a directory and a drive that is not mapped. Code 5 is a directory named where a file
  // is wanted, with or without a trailing backslash.
  for (const Case& c : {Case{"D:\\LOGS\\NOPE.LOG", 2}, Case{"D:\\NOPE\\CALLS.LOG", 3},
                        Case{"D:\\LOGS\\CALLS.LOG\\X", 3}, Case{"Q:\\CALLS.LOG", 3}, Case{"D:\\ARC", 5},
                        Case{"D:\\ARC\\", 5}, Case{"D:\\", 5}}) {
    EXPECT_EQ(dos_error_of(files.open(std::string(c.name), read_only)), c.code) << c.name;
    EXPECT_EQ(files.extended_error(), c.code) << c.name;
  }
}

TEST_F(HostFilesTest, NamesSpelledAsOnTheHostOpenAsLookedUpOnes) {
  // These two differ only in case, and their first letters tell which one was opened: the exact
  // spelling has to win over a match that ignores case. This needs a host file system that keeps
  // both names apart.
  tree.file("Logs/twin", "small");
  tree.file("Logs/TWIN", "CAPITAL");
  tree.file("top.TXT", "Top");
  tree.directory("Logs/Arc");
  ASSERT_EQ(mkfifo(tree.path("Logs/pipe").c_str(), 0600), 0);
  // The link exists but its target does not; the open answers 2, as for a name that is not there.
  std::filesystem::create_symlink(tree.path("Logs/gone"), tree.path("Logs/dangling"));
  struct Case {
    std::string_view name;
    std::uint16_t code;         // 0: opens
    std::string_view first_byte;  // of a file that opens, "" for a device
  };
  for (const Case& c : {Case{"D:\\Logs\\Calls.log", 0, "l"}, Case{"D:\\Logs\\twin", 0, "s"},
                        Case{"D:\\Logs\\TWIN", 0, "C"}, Case{"D:\\Logs\\pipe", 0, ""},
                        Case{"D:\\Logs\\Arc", 5, ""}, Case{"D:\\Logs\\New.log", 2, ""},
                        Case{"D:\\Logs\\Calls.log\\X", 3, ""}, Case{"D:\\Logs\\dangling", 2, ""},
                        Case{"D:\\top.TXT", 0, "T"}, Case{"D:\\TOP.TXT", 0, "T"}, Case{"D:\\TOP.txt\\X", 3, ""}}) {
    const auto answer = files.open(std::string(c.name), read_only);
    EXPECT_EQ(dos_error_of(answer), c.code) << c.name;
    if (!succeeded(answer)) continue;
    const Handle handle = std::get<Handle>(answer);
    // An empty first_byte marks the pipe, which must answer 0x80 and is not read.
    EXPECT_EQ(std::get<std::uint16_t>(files.device_information(handle)), c.first_byte.empty() ? 0x80 : 0) << c.name;
    if (!c.first_byte.empty()) {
      std::uint8_t byte[1];
      EXPECT_EQ(std::get<std::size_t>(files.read(handle, byte)), 1u) << c.name;
      EXPECT_EQ(static_cast<char>(byte[0]), c.first_byte[0]) << c.name;
    }
    files.close(handle);
  }
}

TEST_F(HostFilesTest, AFileThatMayNotBeReadIsAccessDenied) {
  tree.file("secret.txt", "x");
  // Others may pass through the root directory but not list it, and the file itself grants
  // nothing. The open has to run without privileges, since a privileged process bypasses
  // permission bits.
  std::filesystem::permissions(tree.root(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions(tree.path("secret.txt"), std::filesystem::perms::none);
  EXPECT_TRUE(testing::holds_unprivileged([&] {
    HostFiles unprivileged(DriveMap("D=" + tree.root(), tree.root()));
    const auto answer = unprivileged.open("D:\\SECRET.TXT", read_only);
    return dos_error_of(answer) == 5 && unprivileged.extended_error() == 5;
  }));
}

TEST_F(HostFilesTest, NothingIsOpenedForWritingOrCreated) {
  // The low bits of the request hold the access: 1 is writing, 2 is both. 0x42 is 2 with sharing
  // bits set, which must not hide the wish to write.
  for (const std::uint8_t request : {std::uint8_t{0x01}, std::uint8_t{0x02}, std::uint8_t{0x42}}) {
    EXPECT_EQ(dos_error_of(files.open("D:\\LOGS\\CALLS.LOG", request)), 12);
  }
  EXPECT_EQ(dos_error_of(files.open("D:\\LOGS\\NEW.LOG", read_only)), 2);
  EXPECT_FALSE(std::filesystem::exists(tree.path("Logs/NEW.LOG")));
  const Handle handle = open_ok("D:\\LOGS\\CALLS.LOG");
  const std::uint8_t bytes[] = {'x'};
  // The handle is valid but was opened for reading, so the answer is 5 and not the 6 of a bad
  // handle.
  EXPECT_EQ(dos_error_of(files.write(handle, bytes)), 5);
  files.close(handle);
}

TEST_F(HostFilesTest, NulAndHostCharacterDevicesAreCharacterDevices) {
  // NUL is recognised in a subdirectory and with an extension too, although no such file is in the
  // tree. NULL and ZERO are nodes under /dev, found in spite of the capitals.
  for (const std::string name : {"D:\\NUL", "D:\\LOGS\\NUL.TXT", "R:\\NULL", "R:\\ZERO"}) {
    const Handle handle = open_ok(name);
    EXPECT_EQ(std::get<std::uint16_t>(files.device_information(handle)), 0x80) << name;
    // 0xA0 is the device bit 0x80 with the raw mode bit 0x20; on a plain file a raw mode request
    // is refused with 1.
    EXPECT_TRUE(succeeded(files.set_device_information(handle, 0xA0))) << name;
    files.close(handle);
  }
  std::uint8_t byte[1];
  const Handle nul = open_ok("D:\\NUL");
  EXPECT_EQ(std::get<std::size_t>(files.read(nul, byte)), 0u);
  files.close(nul);
  EXPECT_EQ(dos_error_of(files.open("D:\\NOPE\\NUL", read_only)), 3) << "the directory must exist";
}

TEST_F(HostFilesTest, AFifoWithoutWriterOpensAtOnceAsACharacterDevice) {
  ASSERT_EQ(mkfifo(tree.path("pipe").c_str(), 0600), 0);
  // A blocking open of a FIFO for reading waits until a writer comes, which would hang the test
  // here.
  const Handle handle = open_ok("D:\\PIPE");
  EXPECT_EQ(std::get<std::uint16_t>(files.device_information(handle)), 0x80);
  files.close(handle);
}

TEST_F(HostFilesTest, DeviceNamesWithoutHostDeviceAreNotReady) {
  for (const std::string name : {"D:\\AUX", "D:\\PRN.TXT", "D:\\COM1", "D:\\COM4", "D:\\LPT1", "D:\\LPT3",
                                 "D:\\LOGS\\CLOCK$"}) {
    const auto answer = files.open(name, read_only);
    ASSERT_TRUE(std::holds_alternative<CriticalError>(answer)) << name;
    EXPECT_EQ(std::get<CriticalError>(answer).code(), 2) << name;
    EXPECT_TRUE(critical_error_on_character_device(std::get<CriticalError>(answer))) << name;
    // DOS numbers critical errors from 0x13 upwards in its extended errors: 0x13 + 2 = 0x15.
    EXPECT_EQ(files.extended_error(), 0x15) << name;
  }
}

TEST_F(HostFilesTest, NoDescriptorLeftIsNoHandleLeft) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup takes the lowest free number, so every number below it is in use. A limit equal to it
  // allows only lower ones: with 0 to 4 open, a limit of 5 leaves none for the open.
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const auto answer = files.open("D:\\LOGS\\CALLS.LOG", read_only);
  // Restored before the check, so that neither a failure report nor a later test runs under the
  // tight limit.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(dos_error_of(answer), 4);
}

TEST_F(HostFilesTest, AClosedStandardHandleIsAnInvalidHandle) {
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  const auto information = files.device_information(platform::standard_input);
  // Puts descriptor 0 back before anything is checked, since the whole test process shares it.
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(dos_error_of(information), 6);
}

TEST_F(HostFilesTest, TheDrivesGiveTheCurrentDriveAndDirectory) {
  EXPECT_EQ(files.current_drive(), 'D');
  EXPECT_EQ(std::get<std::string>(files.current_directory('D')), "");
  // Drive letters are taken in either case. For the unmapped E the answer is 15, whereas opening a
  // file on an unmapped drive gives 3.
  EXPECT_EQ(std::get<std::string>(files.current_directory('r')), "");
  EXPECT_EQ(dos_error_of(files.current_directory('E')), 15);
}

// In a child of its own session with a pseudo-terminal as its controlling
// terminal: CON and a descriptor of that terminal are the console device;
// another terminal is a character device only.
TEST(HostFilesConsole, OnlyTheControllingTerminalIsTheConsoleDevice) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit, so it never runs the rest of the test program. An EXPECT
  // failing here would be recorded in the child's memory and lost to the parent, so each step has
  // its own exit code instead.
  if (child == 0) {
    auto pty = [](int flags) -> int {
      const int master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(10);
      const char* name = ptsname(master);
      return name ? ::open(name, O_RDWR | flags) : -1;
    };
    // Must come before the terminals are opened: a new session has no controlling terminal, and on
    // Linux the first terminal its leader opens without O_NOCTTY becomes that. O_NOCTTY keeps the
    // second one from taking the role.
    if (setsid() < 0) _exit(11);
    const int controlling = pty(0);
    const int other = pty(O_NOCTTY);
    if (controlling < 0 || other < 0) _exit(12);
    HostFiles files(DriveMap("C=/", "/"));
    const auto con = files.open("C:\\TMP\\CON.TXT", read_only);
    if (!succeeded(con)) _exit(13);
    // 0x83 is the device bit 0x80 with 0x01 for console input and 0x02 for console output.
    if (std::get<std::uint16_t>(files.device_information(std::get<Handle>(con))) != 0x83) _exit(14);
    // Handles 0 and 1 follow the process's own descriptors, so replacing those changes what the
    // next two questions are about.
    if (dup2(controlling, 0) < 0 || dup2(other, 1) < 0) _exit(15);
    if (std::get<std::uint16_t>(files.device_information(0)) != 0x83) _exit(16);
    if (std::get<std::uint16_t>(files.device_information(1)) != 0x80) _exit(17);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HostErrors, HostErrorsBecomeDosAnswers) {
  struct Case {
    int host_error;
    std::uint16_t dos_code;
  };
  // EBADF gives 5 here, although a closed handle answers 6 elsewhere; POSIX also reports EBADF for
  // a write to a descriptor that was opened only for reading.
  for (const Case& c : {Case{ENOENT, 2}, Case{ENOTDIR, 3}, Case{ENAMETOOLONG, 3}, Case{ELOOP, 3}, Case{EACCES, 5},
                        Case{EPERM, 5}, Case{EISDIR, 5}, Case{EBADF, 5}, Case{EMFILE, 4}, Case{ENFILE, 4},
                        Case{ESPIPE, 1}, Case{EINVAL, 1}, Case{EROFS, 31}}) {
    const Refusal refusal = refusal_for(c.host_error, false);
    ASSERT_TRUE(std::holds_alternative<DosError>(refusal)) << c.host_error;
    EXPECT_EQ(std::get<DosError>(refusal).code, c.dos_code) << c.host_error;
  }
  struct CriticalCase {
    int host_error;
    bool character_device;
    std::uint8_t code;
  };
  for (const CriticalCase& c : {CriticalCase{ENOMEDIUM, false, 2}, CriticalCase{ENXIO, true, 2},
                                CriticalCase{ENODEV, true, 2}, CriticalCase{EIO, false, 11},
                                CriticalCase{EIO, true, 11}}) {
    const Refusal refusal = refusal_for(c.host_error, c.character_device);
    ASSERT_TRUE(std::holds_alternative<CriticalError>(refusal)) << c.host_error;
    EXPECT_EQ(std::get<CriticalError>(refusal).code(), c.code) << c.host_error;
    EXPECT_EQ(critical_error_on_character_device(std::get<CriticalError>(refusal)), c.character_device)
        << c.host_error;
  }
}

}  // namespace
}  // namespace trund::host
