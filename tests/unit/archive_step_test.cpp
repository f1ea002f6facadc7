/*
 * Runs the archive step on a simulated DOS PC and checks the commands it starts, its echo, the
 * failures it raises and when it lets the watched file be deleted. A test scripts how a started
 * program ends and what it writes, calls the step, then looks at the requested commands: one means
 * the archiver ran alone, two mean the delete followed. Tests about the archive's contents use a
 * fresh simulated disk for each case but share the fixture's process, programs, console and clock,
 * so the loops clear the requested commands before each round.
 */
#include "check/archive_step.h"

#include <gtest/gtest.h>

#include "test_values.h"
#include "zip_fixture.h"

#include <optional>
#include <string>

#include "check/steps.h"
#include "saved_text_space.h"
#include "services/interrupt_vectors.h"
#include "sim/sim_clock.h"
#include "sim/sim_display.h"
#include "sim/sim_files.h"
#include "sim/sim_keyboard.h"
#include "sim/sim_process.h"
#include "sim/sim_programs.h"

namespace trund::check {
namespace {

// The watched file's length as the check measured it.
constexpr std::uint64_t measured_length = 600;

// An archive that holds entries of these names and lengths.
std::string zip_of(const std::vector<trund::testing::ZipEntry>& entries) {
  return trund::testing::zip_archive(entries).flat();
}

// One whole entry of exactly the measured length, the least that lets a delete of the whole file
// follow: 600 bytes are enough, 599 are not.
const std::string holding_the_file = zip_of({{"CALLS.LOG", measured_length}});

class ArchiveStepTest : public ::testing::Test {
 protected:
  ArchiveStepTest() {
    settings.target_file = test_text("C:\\LOGS\\CALLS.LOG");
    // The stamp is appended to this text as it stands, so the closing backslash is what makes it a
    // directory. "D:\ARC\OLD." gives OLD.060905 instead, which DOS cuts to OLD.060.
    settings.archive_dir = test_text("D:\\ARC\\");
    display.show_text(0, "C:\\>trund");
    // The cursor waits on the row below the prompt, so the empty line falls on row 1 and the echo
    // on row 2.
    display.place_cursor(0, 1, 0);
    vectors::take_over(process, system_settings);
    console.console_start();
  }

  // The failure the step raised, if any.
  std::optional<Failure> run() {
    // No failure does not mean that the file was deleted: a step that keeps the file because the
    // archive does not convince it also succeeds. Tests tell the two apart by the number of
    // requested commands.
    const Outcome<> outcome = archive_step(services, settings, measured_length);
    if (outcome) return std::nullopt;
    return outcome.failure();
  }

  // An archiver that ends with status 0 after writing bytes to the archive.
  sim::ScriptedRun archiver_writing(const std::string& archive, std::string bytes = holding_the_file) {
    // The name and the bytes are captured by value, so the script may run after the arguments are
    // gone. The write goes to the fixture's own files, so tests with a fresh disk script their own
    // lambda.
    return {platform::ChildEnd{0}, [this, archive, bytes] { files.add_file(archive, bytes); }};
  }

  // The command tails in the order of the requests, including a program that could not be started.
  std::vector<std::string> tails() const {
    std::vector<std::string> texts;
    for (const sim::StartedCommand& command : programs.requested) texts.push_back(command.tail_text());
    return texts;
  }

  // Members are initialised in the order of their declaration, and later ones are built from
  // earlier ones: the runner needs the process, programs, console and system settings, and the
  // services need the runner. Keep that order when adding a member.
  sim::SimProcess process;
  sim::SimPrograms programs{process};
  sim::SimDisplay display;
  sim::SimKeyboard keyboard;
  sim::SimFiles files;
  sim::SimClock clock;
  Console console{display, keyboard, files};
  FileInput file_input{files, process};
  FailureState failures;
  SystemSettings system_settings;
  CommandRunner runner{process, programs, console, system_settings};
  Services services{failures, file_input, console, runner, clock};
  Settings settings;
  trund::testing::SavedTextSpace saved_text_space;
};

TEST_F(ArchiveStepTest, TheWorkedExampleEchoesTheCommandThenArchivesThenDeletes) {
  programs.script.push_back(archiver_writing("D:\\ARC\\060905.ZIP"));
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(tails(), (std::vector<std::string>{"/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG",
                                               "/C del C:\\LOGS\\CALLS.LOG"}));
  EXPECT_EQ(clock.time_reads, 2);
  // No clear: the echo follows what the screen showed, after an empty line.
  EXPECT_EQ(display.row_text(0).substr(0, 10), "C:\\>trund ");
  EXPECT_EQ(display.row_text(1), std::string(80, ' '));
  // The command has 40 characters; the blank after it shows that the echo ends there. The
  // interpreter's /C is in the tail but not in the echo.
  EXPECT_EQ(display.row_text(2).substr(0, 41), "pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG ");
}

TEST_F(ArchiveStepTest, TheStampTakesTheHourAndTheMinutesFromTwoReadings) {
  struct Case {
    platform::DosDate date;
    platform::DosTime first;
    platform::DosTime second;
    std::string stamp;
  };
  // The stamp is month, hour and minute, with the time rounded to whole seconds first. 23:59:59.50
  // becomes 24:00:00 and so gives 2400 with the date unchanged. In the third case the first
  // reading, 10:59:59.40, rounds down and gives hour 10, while the second, 10:59:59.55, rounds up
  // to 11:00:00 and gives minute 00. Taking both parts from one reading would give 1059 or 1100.
  const Case cases[] = {
      {{1996, 6, 14}, {23, 59, 59, 50}, {23, 59, 59, 50}, "062400"},
      {{1996, 6, 14}, {9, 5, 59, 60}, {9, 5, 59, 60}, "060906"},
      {{1996, 6, 14}, {10, 59, 59, 40}, {10, 59, 59, 55}, "061000"},
      // Other days and years of the same month, hour and minute: same name.
      {{2003, 6, 2}, {9, 5, 1, 0}, {9, 5, 1, 0}, "060905"},
      {{1980, 12, 31}, {0, 0, 0, 0}, {0, 0, 0, 0}, "120000"},
  };
  for (const Case& c : cases) {
    programs.requested.clear();
    clock.today = c.date;
    // The order matters: the first reading supplies the hour, the second the minutes. No archiver
    // is scripted, as only the text of the first command is compared.
    clock.readings = {c.first, c.second};
    EXPECT_FALSE(run().has_value());
    // Stops the test here if nothing was started, because front() on an empty vector is undefined.
    ASSERT_FALSE(programs.requested.empty());
    EXPECT_EQ(tails().front(), "/C pkzip -a D:\\ARC\\" + c.stamp + " C:\\LOGS\\CALLS.LOG") << c.stamp;
  }
}

TEST_F(ArchiveStepTest, AnArchiverThatDidNotSucceedKeepsTheFile) {
  // Rises by one each round, because the fixture's disk keeps the archive of the round before and
  // the next one has to be longer to count as grown.
  std::uint64_t archived_length = measured_length;
  for (const std::uint8_t status : {std::uint8_t{1}, std::uint8_t{143}, std::uint8_t{255}}) {
    programs.requested.clear();
    // Even an archive that grew and holds the file does not outweigh the
    // status.
    const std::string archive = zip_of({{"CALLS.LOG", archived_length++}});
    // Capturing the local archive by reference works because the script runs inside run(), before
    // this round ends.
    programs.script.push_back({platform::ChildEnd{status}, [&] { files.add_file("D:\\ARC\\060905.ZIP", archive); }});
    EXPECT_FALSE(run().has_value());
    EXPECT_EQ(tails(), (std::vector<std::string>{"/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"}))
        << int{status};
  }
}

// The interpreter may end with status 0 whatever the archiver did: only an
// archive that exists afterwards, is longer than before and holds the file
// with the length measured lets the delete run.
TEST_F(ArchiveStepTest, StatusZeroDeletesOnlyWhenTheNamedArchiveGrewAndHoldsTheFile) {
  struct Case {
    const char* name;
    std::string archive_dir;
    std::optional<std::string> archive_before;  // under the archive's name
    std::optional<std::string> archive_after;   // written by the archiver
    std::string archive;                        // the archive's full name
    bool deleted;
    std::string target_file = "C:\\LOGS\\CALLS.LOG";
  };
  const std::string other = zip_of({{"OTHER.TXT", 50}});
  const std::string other_then_file = zip_of({{"OTHER.TXT", 50}, {"CALLS.LOG", measured_length}});
  const std::string file_twice = zip_of({{"CALLS.LOG", measured_length}, {"CALLS~1.LOG", measured_length}});
  // What an archiver leaves that adds part of an entry and then fails.
  const std::string part_added = holding_the_file + zip_of({{"CALLS.LOG", measured_length}}).substr(0, 100);
  // Each refused case breaks one condition and leaves others met. With part of an entry added, the
  // archive is longer and its old entry is whole, yet the file stays. CALLS.TXT and CALLS.LOG are
  // equally long names, so that rewritten archive holds the file but has not grown. An entry of
  // 609 bytes passes, since the length must be at least the one measured, not equal to it.
  const Case cases[] = {
      {"a new archive", "D:\\ARC\\", std::nullopt, holding_the_file, "D:\\ARC\\060905.ZIP", true},
      {"an archive that grew", "D:\\ARC\\", other, other_then_file, "D:\\ARC\\060905.ZIP", true},
      {"a second run in the minute", "D:\\ARC\\", holding_the_file, file_twice, "D:\\ARC\\060905.ZIP", true},
      {"the file more than measured", "D:\\ARC\\", std::nullopt, zip_of({{"CALLS.LOG", measured_length + 9}}),
       "D:\\ARC\\060905.ZIP", true},
      {"the file less than measured", "D:\\ARC\\", std::nullopt, zip_of({{"CALLS.LOG", measured_length - 1}}),
       "D:\\ARC\\060905.ZIP", false},
      {"no entry for the file", "D:\\ARC\\", other, zip_of({{"OTHER.TXT", 50}, {"OTHER~1.TXT", 50}}),
       "D:\\ARC\\060905.ZIP", false},
      {"part of an entry added", "D:\\ARC\\", holding_the_file, part_added, "D:\\ARC\\060905.ZIP", false},
      {"not an archive", "D:\\ARC\\", std::nullopt, "PK\x03\x04", "D:\\ARC\\060905.ZIP", false},
      {"no archive written", "D:\\ARC\\", std::nullopt, std::nullopt, "D:\\ARC\\060905.ZIP", false},
      {"an archive left as it was", "D:\\ARC\\", holding_the_file, std::nullopt, "D:\\ARC\\060905.ZIP", false},
      {"an archive rewritten as long", "D:\\ARC\\", zip_of({{"CALLS.TXT", measured_length}}), holding_the_file,
       "D:\\ARC\\060905.ZIP", false},
      {"an archive that shrank", "D:\\ARC\\", other_then_file, holding_the_file, "D:\\ARC\\060905.ZIP", false},
      {"an empty archive", "D:\\ARC\\", std::nullopt, "", "D:\\ARC\\060905.ZIP", false},
      {"another archive than the named one", "D:\\ARC\\", std::nullopt, holding_the_file, "D:\\ARC\\060905", false},
      // A last component with an extension is the archive's whole name.
      {"a named extension", "D:\\ARC\\OLD.", std::nullopt, holding_the_file, "D:\\ARC\\OLD.060", true},
      {"a relative directory", "arc\\", std::nullopt, holding_the_file, "C:\\ARC\\060905.ZIP", true},
      // The entry is known by the last component of the file's full name.
      {"a relative lower-case file", "D:\\ARC\\", std::nullopt, holding_the_file, "D:\\ARC\\060905.ZIP", true,
       "logs\\calls.log"},
      {"a name cut to 8.3", "D:\\ARC\\", std::nullopt, zip_of({{"CALLSLOG.FIL", measured_length}}),
       "D:\\ARC\\060905.ZIP", true, "C:\\LOGS\\callslogfile"},
      {"slashes", "D:\\ARC\\", std::nullopt, holding_the_file, "D:\\ARC\\060905.ZIP", true, "C:/LOGS/CALLS.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new disk for each case: an archive left by an earlier case would count as the one that was
    // there before and spoil the comparison of lengths.
    sim::SimFiles fresh;
    FileInput fresh_input{fresh, process};
    Services fresh_services{failures, fresh_input, console, runner, clock};
    fresh.add_directory("D:\\ARC");
    if (c.archive_before) fresh.add_file(c.archive, *c.archive_before);
    programs.requested.clear();
    // Only the archiver is scripted. It takes this entry when it starts, so the archive changes
    // between the step's look before the run and its look after it.
    programs.script.push_back({platform::ChildEnd{0}, [&] {
                                 if (c.archive_after) fresh.add_file(c.archive, *c.archive_after);
                               }});
    settings.archive_dir = test_text(c.archive_dir);
    settings.target_file = test_text(c.target_file);
    const Outcome<> outcome = archive_step(fresh_services, settings, measured_length);
    EXPECT_TRUE(outcome);
    // The archiver is always requested, so the second command can only be the delete.
    EXPECT_EQ(programs.requested.size(), c.deleted ? 2u : 1u);
    EXPECT_EQ(fresh.open_handle_count(), 0u) << "each look at the archive closes it again";
  }
}

// A del that removes only what the archiver stored (the host's rotation)
// may follow an entry shorter than the file: it keeps the rest. DOS's del
// removes the whole file, so there the entry must hold all of it.
TEST_F(ArchiveStepTest, AnEntryShorterThanTheFileIsEnoughOnlyForADeleteThatKeepsTheRest) {
  struct Case {
    const char* entry;
    std::uint64_t length;
    bool rotating;
    bool deleted;
  };
  // With 600 bytes measured, an entry of 500 stops the ordinary delete but not the rotating one,
  // and even an empty entry is enough for the latter. The name must match in both modes.
  const Case cases[] = {
      {"CALLS.LOG", measured_length - 100, false, false},
      {"CALLS.LOG", measured_length - 100, true, true},
      {"CALLS.LOG", 0, true, true},
      // No entry for the file is not enough for either.
      {"OTHER.LOG", measured_length, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << (c.rotating ? " rotating" : ""));
    sim::SimFiles fresh;
    FileInput fresh_input{fresh, process};
    Services fresh_services{failures, fresh_input, console, runner, clock};
    // Set in every round, as the programs object is shared and would otherwise keep the mode of
    // the case before.
    programs.rotating_delete = c.rotating;
    programs.requested.clear();
    const std::string archive = zip_of({{c.entry, c.length}});
    programs.script.push_back({platform::ChildEnd{0}, [&] { fresh.add_file("D:\\ARC\\060905.ZIP", archive); }});
    EXPECT_TRUE(archive_step(fresh_services, settings, measured_length));
    EXPECT_EQ(programs.requested.size(), c.deleted ? 2u : 1u);
  }
}

TEST_F(ArchiveStepTest, AnArchiveThatCannotBeOpenedMeasuredOrReadKeepsTheFileAndRaisesNothing) {
  // One error that DOS returns and one critical error from the drive: both must end in keeping the
  // file, not in a failure of the step.
  const sim::Refusal refusals[] = {platform::DosError{5}, platform::disk_critical_error(platform::critical_code::not_ready)};
  for (const sim::Call call : {sim::Call::open, sim::Call::seek, sim::Call::read}) {
    for (const sim::Refusal& refusal : refusals) {
      sim::SimFiles fresh;
      FileInput fresh_input{fresh, process};
      Services fresh_services{failures, fresh_input, console, runner, clock};
      fresh.refuse(call, "D:\\ARC\\060905.ZIP", refusal);
      programs.requested.clear();
      // The archiver succeeds and leaves an archive that would allow the delete, so the refused
      // call is the only reason for the file to stay.
      programs.script.push_back({platform::ChildEnd{0}, [&] { fresh.add_file("D:\\ARC\\060905.ZIP", holding_the_file); }});
      EXPECT_TRUE(archive_step(fresh_services, settings, measured_length));
      EXPECT_EQ(programs.requested.size(), 1u) << "no delete";
      EXPECT_EQ(fresh.open_handle_count(), 0u);
    }
  }
}

TEST_F(ArchiveStepTest, FailuresEndTheStepAtOnceWithTheStepsPlace) {
  struct Case {
    std::string archive_dir;
    std::deque<sim::ScriptedRun> script;
    ErrorNumber number;
    Place place;
    std::size_t requested;
  };
  const std::string longest_dir = "D:\\" + std::string(87, 'A') + "\\";  // 108 bytes with the file
  // The tail is "/C pkzip -a " with 12 bytes, the directory text, 6 for the stamp, a space and 17
  // for the file. The longest directory has 91, which makes 127; the added B makes 128, so the
  // step fails before it requests a program. A program that cannot be started still counts as
  // requested.
  const Case cases[] = {
      {longest_dir + "B", {}, error::illegal_function_call, steps::run_archiver, 0},
      {"D:\\ARC\\", {{platform::DosError{2}, {}}}, error::illegal_function_call, steps::run_archiver, 1},
      {"D:\\ARC\\", {{platform::DosError{8}, {}}}, error::out_of_memory, steps::run_archiver, 1},
      {"D:\\ARC\\",
       {archiver_writing("D:\\ARC\\060905.ZIP"), {platform::DosError{2}, {}}},
       error::illegal_function_call,
       steps::run_delete,
       2},
  };
  for (const Case& c : cases) {
    programs.requested.clear();
    // Replaces the whole script, so no entry left from an earlier case can run. The last case
    // needs the archive to be new; the cases before it write none.
    programs.script = c.script;
    settings.archive_dir = test_text(c.archive_dir);
    const std::optional<Failure> failure = run();
    ASSERT_TRUE(failure.has_value()) << c.archive_dir;
    EXPECT_EQ(failure->number(), c.number);
    EXPECT_EQ(failure->place(), c.place);
    EXPECT_EQ(programs.requested.size(), c.requested);
  }
  programs.requested.clear();
  // The same directory without the B just fits. Its 87 letters are cut to 8.3 on disk, so the
  // archive has to be written under AAAAAAAA.AAA to be found.
  programs.script = {archiver_writing("D:\\AAAAAAAA.AAA\\060905.ZIP")};
  settings.archive_dir = test_text(longest_dir);
  EXPECT_FALSE(run().has_value());
  ASSERT_EQ(programs.requested.size(), 2u);
  // A DOS command tail starts with its length byte, and 127 is the sum worked out above.
  EXPECT_EQ(programs.requested.front().request.command_tail.front(), 127);
}

TEST_F(ArchiveStepTest, ExhaustedTextSpaceRaisesFourteenWhileBuildingAndLetsGoOfWhatItMade) {
  const std::size_t saved = TextSpace::capacity();
  const std::size_t in_use = TextSpace::in_use();
  // Twenty more bytes cannot hold the archiver's command of 40 characters, so building it fails
  // before any program is requested.
  TextSpace::set_capacity(in_use + 20);
  const std::optional<Failure> failure = run();
  // Put back before the first ASSERT, which would leave the function and keep the small capacity
  // in force.
  TextSpace::set_capacity(saved);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number(), error::out_of_string_space);
  EXPECT_EQ(failure->place(), steps::build_commands);
  EXPECT_EQ(TextSpace::in_use(), in_use) << "the abandoned step's texts were given back";
  EXPECT_TRUE(programs.requested.empty());
}

}  // namespace
}  // namespace trund::check
