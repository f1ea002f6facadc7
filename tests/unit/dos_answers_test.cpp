#include "services/dos_answers.h"

#include <gtest/gtest.h>

#include "sim/sim_files.h"
#include "sim/sim_process.h"

namespace trund {
namespace {

TEST(CriticalErrorTable, EachCodeGivesItsNumberForDisksAndCharacterDevices) {
  struct Row {
    std::uint8_t code;
    ErrorNumber disk;
    ErrorNumber character_device;
  };
  for (const Row& row : {Row{0, 70, 70}, Row{1, 68, 68}, Row{2, 71, 24}, Row{7, 72, 57}, Row{9, 27, 27},
                         Row{10, 25, 25}, Row{3, 57, 57}, Row{8, 57, 57}, Row{11, 57, 57}, Row{12, 57, 57},
                         Row{255, 57, 57}}) {
    EXPECT_EQ(critical_error_number({row.code, false}, false), row.disk) << int{row.code};
    EXPECT_EQ(critical_error_number({row.code, true}, false), row.character_device) << int{row.code};
    EXPECT_EQ(critical_error_number({row.code, true}, true), 70) << int{row.code};
    EXPECT_EQ(critical_error_number({row.code, false}, true), 70) << int{row.code};
  }
}

TEST(CriticalErrorHandler, ASharingViolationCountsOnlyUnderDos3) {
  struct Case {
    platform::DosVersion version;
    std::uint16_t extended;
    ErrorNumber expected;
  };
  for (const Case& c : {Case{{3, 0}, 32, 70}, Case{{3, 30}, 33, 70}, Case{{6, 22}, 34, 71}, Case{{2, 11}, 32, 71},
                        Case{{2, 0}, 33, 71}}) {
    sim::SimFiles files;
    sim::SimProcess process;
    process.dos_version = c.version;
    files.scripted_extended_error = c.extended;
    EXPECT_EQ(handle_critical_error(files, process, {2, false}), c.expected)
        << int{c.version.major} << "." << int{c.version.minor} << " " << c.extended;
  }
}

TEST(CriticalErrorHandler, AWriteProtectedDiskResetsTheDisksFirstAndIgnoresTheirFailure) {
  sim::SimFiles files;
  sim::SimProcess process;
  files.reset_refusal = platform::CriticalError{2, false};
  EXPECT_EQ(handle_critical_error(files, process, {0, false}), 70);
  EXPECT_EQ(files.disk_resets, 1);
  EXPECT_EQ(handle_critical_error(files, process, {2, false}), 71);
  EXPECT_EQ(files.disk_resets, 1) << "only for a write-protected disk";
}

}  // namespace
}  // namespace trund
