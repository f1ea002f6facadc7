#include "check/archive_step.h"

#include <gtest/gtest.h>

#include "test_values.h"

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

class ArchiveStepTest : public ::testing::Test {
 protected:
  ArchiveStepTest() {
    settings.target_file = test_text("C:\\LOGS\\CALLS.LOG");
    settings.archive_dir = test_text("D:\\ARC\\");
    display.show_text(0, "C:\\>trund");
    display.place_cursor(0, 1, 0);
    vectors::take_over(process, system_settings);
    console.console_start();
  }

  // The failure the step raised, if any.
  std::optional<Failure> run() {
    const Outcome<> outcome = archive_step(services, settings);
    if (outcome) return std::nullopt;
    return outcome.failure();
  }

  std::vector<std::string> tails() const {
    std::vector<std::string> texts;
    for (const sim::StartedCommand& command : programs.requested) texts.push_back(command.tail_text());
    return texts;
  }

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
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(tails(), (std::vector<std::string>{"/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG",
                                               "/C del C:\\LOGS\\CALLS.LOG"}));
  EXPECT_EQ(clock.time_reads, 2);
  // No clear: the echo follows what the screen showed, after an empty line.
  EXPECT_EQ(display.row_text(0).substr(0, 10), "C:\\>trund ");
  EXPECT_EQ(display.row_text(1), std::string(80, ' '));
  EXPECT_EQ(display.row_text(2).substr(0, 41), "pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG ");
}

TEST_F(ArchiveStepTest, TheStampTakesTheHourAndTheMinutesFromTwoReadings) {
  struct Case {
    platform::DosDate date;
    platform::DosTime first;
    platform::DosTime second;
    std::string stamp;
  };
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
    clock.readings = {c.first, c.second};
    EXPECT_FALSE(run().has_value());
    ASSERT_FALSE(programs.requested.empty());
    EXPECT_EQ(tails().front(), "/C pkzip -a D:\\ARC\\" + c.stamp + " C:\\LOGS\\CALLS.LOG") << c.stamp;
  }
}

TEST_F(ArchiveStepTest, AnArchiverThatDidNotSucceedKeepsTheFile) {
  for (const std::uint8_t status : {std::uint8_t{1}, std::uint8_t{143}, std::uint8_t{255}}) {
    programs.requested.clear();
    programs.script.push_back({platform::ChildEnd{status}, {}});
    EXPECT_FALSE(run().has_value());
    EXPECT_EQ(tails(), (std::vector<std::string>{"/C pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"}))
        << int{status};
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
  const Case cases[] = {
      {longest_dir + "B", {}, error::illegal_function_call, steps::run_archiver, 0},
      {"D:\\ARC\\", {{platform::DosError{2}, {}}}, error::illegal_function_call, steps::run_archiver, 1},
      {"D:\\ARC\\", {{platform::DosError{8}, {}}}, error::out_of_memory, steps::run_archiver, 1},
      {"D:\\ARC\\", {{}, {platform::DosError{2}, {}}}, error::illegal_function_call, steps::run_delete, 2},
  };
  for (const Case& c : cases) {
    programs.requested.clear();
    programs.script = c.script;
    settings.archive_dir = test_text(c.archive_dir);
    const std::optional<Failure> failure = run();
    ASSERT_TRUE(failure.has_value()) << c.archive_dir;
    EXPECT_EQ(failure->number(), c.number);
    EXPECT_EQ(failure->place(), c.place);
    EXPECT_EQ(programs.requested.size(), c.requested);
  }
  programs.requested.clear();
  settings.archive_dir = test_text(longest_dir);
  EXPECT_FALSE(run().has_value());
  ASSERT_EQ(programs.requested.size(), 2u);
  EXPECT_EQ(programs.requested.front().request.command_tail.front(), 127);
}

TEST_F(ArchiveStepTest, ExhaustedTextSpaceRaisesFourteenWhileBuildingAndLetsGoOfWhatItMade) {
  const std::size_t saved = TextSpace::capacity();
  const std::size_t in_use = TextSpace::in_use();
  TextSpace::set_capacity(in_use + 20);
  const std::optional<Failure> failure = run();
  TextSpace::set_capacity(saved);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number(), error::out_of_string_space);
  EXPECT_EQ(failure->place(), steps::build_commands);
  EXPECT_EQ(TextSpace::in_use(), in_use) << "the abandoned step's texts were given back";
  EXPECT_TRUE(programs.requested.empty());
}

}  // namespace
}  // namespace trund::check
