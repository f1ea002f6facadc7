/*
 * Checks how DOS critical errors become error numbers. The first tests give codes and register
 * values straight to critical_error_number; the later ones go through handle_critical_error with
 * simulated files and a simulated DOS version, where the extended error and the disk reset come
 * into play.
 */
#include "services/dos_answers.h"

#include <gtest/gtest.h>

#include "sim/sim_files.h"
#include "sim/sim_process.h"

namespace trund {
namespace {

// Codes 2 and 7 are the ones in this table where the kind of unit changes the number. With true as
// the second argument the code no longer matters, and the answer is 70 for both kinds.
TEST(CriticalErrorTable, EachCodeGivesItsNumberForDisksAndCharacterDevices) {
  struct Row {
    std::uint8_t code;
    ErrorNumber disk;
    ErrorNumber character_device;
  };
  for (const Row& row : {Row{0, 70, 70}, Row{1, 68, 68}, Row{2, 71, 24}, Row{7, 72, 57}, Row{9, 27, 27},
                         Row{10, 25, 25}, Row{3, 57, 57}, Row{8, 57, 57}, Row{11, 57, 57}, Row{12, 57, 57},
                         Row{255, 57, 57}}) {
    const platform::CriticalError on_disk = platform::disk_critical_error(row.code);
    const platform::CriticalError on_device = platform::character_device_critical_error(row.code);
    EXPECT_EQ(critical_error_number(on_disk, false), row.disk) << int{row.code};
    EXPECT_EQ(critical_error_number(on_device, false), row.character_device) << int{row.code};
    EXPECT_EQ(critical_error_number(on_device, true), 70) << int{row.code};
    EXPECT_EQ(critical_error_number(on_disk, true), 70) << int{row.code};
  }
}

// The kind of unit comes from the registers: AH's bit 7 and bit 7 of the
// low byte of the device attribute, whatever else they hold.
TEST(CriticalErrorTable, TheUnitKindComesFromAhAndTheDeviceAttribute) {
  struct Case {
    std::uint8_t ah;
    std::uint16_t attribute;
    ErrorNumber not_ready;
  };
  // A character device needs AH's bit 7 set and the attribute's bit 7 clear. So 0xBF with 0x7F7F
  // gives 24, 0x80 with 0x8080 gives 71, and 0x7F gives 71 whatever the attribute holds.
  for (const Case& c : {Case{0x80, 0x8000, 24}, Case{0x80, 0x8013, 24}, Case{0x80, 0x0000, 24},
                        Case{0xBF, 0x7F7F, 24}, Case{0x80, 0x8080, 71}, Case{0x80, 0x0080, 71},
                        Case{0x00, 0x8000, 71}, Case{0x7F, 0x8000, 71}, Case{0x1A, 0x0842, 71}}) {
    // The code is DI's low byte; its high byte does not count.
    const platform::CriticalError error{c.ah, c.attribute, 0xAB02};
    EXPECT_EQ(critical_error_number(error, false), c.not_ready)
        << std::hex << int{c.ah} << " " << c.attribute;
  }
}

TEST(CriticalErrorHandler, ASharingViolationCountsOnlyUnderDos3) {
  struct Case {
    platform::DosVersion version;
    std::uint16_t extended;
    ErrorNumber expected;
  };
  // Extended errors 32 and 33 turn the disk's 71 into 70 from version 3.0 on. Under 2.x they are
  // passed over, and 34 has no effect even under 6.22.
  for (const Case& c : {Case{{3, 0}, 32, 70}, Case{{3, 30}, 33, 70}, Case{{6, 22}, 34, 71}, Case{{2, 11}, 32, 71},
                        Case{{2, 0}, 33, 71}}) {
    sim::SimFiles files;
    sim::SimProcess process;
    process.dos_version = c.version;
    files.scripted_extended_error = c.extended;
    EXPECT_EQ(handle_critical_error(files, process, platform::disk_critical_error(2)), c.expected)
        << int{c.version.major} << "." << int{c.version.minor} << " " << c.extended;
  }
}

// The reset is itself refused with code 2, which alone would give 71; the answer must still be the
// 70 of the first error.
TEST(CriticalErrorHandler, AWriteProtectedDiskResetsTheDisksFirstAndIgnoresTheirFailure) {
  sim::SimFiles files;
  sim::SimProcess process;
  files.reset_refusal = platform::disk_critical_error(2);
  EXPECT_EQ(handle_critical_error(files, process, platform::disk_critical_error(0)), 70);
  EXPECT_EQ(files.disk_resets, 1);
  EXPECT_EQ(handle_critical_error(files, process, platform::disk_critical_error(2)), 71);
  EXPECT_EQ(files.disk_resets, 1) << "only for a write-protected disk";
}

}  // namespace
}  // namespace trund
