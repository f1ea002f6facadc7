/*
 * Checks when an archive counts as holding a file: its end record, directory, entry and local
 * header have to agree, and the entry must record at least the length measured. zip_archive builds
 * each archive in memory, a test may then spoil some of its bytes, and zip_holds_entry reads it
 * through ZipBytes. ZipBytes counts the reads and the bytes asked for and does not reset them, so
 * tests of the cost run one check on each archive. The last test covers the matching of names by
 * itself.
 */
#include "services/zip_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zip_fixture.h"

namespace trund {
namespace {

using testing::zip_archive;
using testing::ZipBytes;
using testing::ZipEntry;
using testing::ZipLayout;

// The least size an entry must record: 1070 passes as a file that has grown, 999 does not.
constexpr std::uint64_t measured = 1000;

// The name is 9 bytes long, which is the 9 in the byte places worked out below.
ZipEntry calls_log(std::uint64_t size = measured) { return ZipEntry{"CALLS.LOG", size}; }

TEST(ZipDirectory, HoldsTheFileOnlyInAWellFormedDirectoryWithEnoughBytes) {
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    ZipLayout layout;
    std::function<void(ZipBytes&)> spoil;
    bool held;
  };
  // Works on the archive's last run, which holds the directory, the end records and the comment,
  // so a small cut leaves the entries' data whole.
  const auto cut = [](std::size_t bytes) { return [bytes](ZipBytes& a) { a.tail().resize(a.tail().size() - bytes); }; };
  // Counts back from the end, 1 being the last byte. Without a comment the end record is the last
  // 22 bytes, so 22 - 10 reaches its field at offset 10, the entry count, and 22 + 46 + 9 reaches
  // the start of a directory with one entry: 46 fixed bytes and the name.
  const auto set_byte = [](std::size_t from_end, char value) {
    return [from_end, value](ZipBytes& a) { a.tail()[a.tail().size() - from_end] = value; };
  };
  const ZipEntry other{"OTHER.TXT", 5000};
  ZipEntry descriptor = calls_log();
  // The local header then gives zero sizes, so the size has to come from the directory.
  descriptor.data_descriptor = true;
  ZipEntry zip64 = calls_log();
  zip64.zip64 = true;
  ZipEntry zip64_short = calls_log(measured - 1);
  zip64_short.zip64 = true;
  // Ten bytes of data recorded as 1000, as compression would leave them: the recorded size is what
  // counts, not the room the data takes.
  ZipEntry recorded_longer = calls_log(10);
  recorded_longer.recorded_size = measured;
  const Case cases[] = {
      {"the file alone", {calls_log()}, {}, {}, true},
      {"the file after others", {other, ZipEntry{"CALLS.LOG", 0}, calls_log()}, {}, {}, true},
      {"the file grown by appends", {calls_log(measured + 70)}, {}, {}, true},
      {"an entry in lower case", {ZipEntry{"calls.log", measured}}, {}, {}, true},
      {"a variant of a name taken", {calls_log(3), ZipEntry{"CALLS~2.LOG", measured}}, {}, {}, true},
      {"sizes in a data descriptor", {descriptor}, {}, {}, true},
      {"an archive comment", {calls_log()}, {false, "kept by PKZIP -z"}, {}, true},
      {"a comment that holds an end record", {calls_log()}, {false, std::string("PK\x05\x06", 4) + std::string(18, '\0') + "more"}, {}, true},
      {"ZIP64 records", {other, zip64}, {true, ""}, {}, true},
      {"no entries", {}, {}, {}, false},
      {"no entry for the file", {other}, {}, {}, false},
      {"a name that only begins like it", {ZipEntry{"CALLS.LOGX", measured}}, {}, {}, false},
      {"not a variant", {ZipEntry{"CALLS~0.LOG", measured}, ZipEntry{"CALLS~.LOG", measured}, ZipEntry{"CALLS~1.TXT", measured}}, {}, {}, false},
      {"fewer bytes than measured", {calls_log(measured - 1)}, {}, {}, false},
      {"ZIP64 with fewer bytes", {zip64_short}, {true, ""}, {}, false},
      {"data compressed below the file's length", {recorded_longer, other}, {}, {}, true},
      {"the end record cut", {calls_log()}, {}, cut(1), false},
      {"the comment cut", {calls_log()}, {false, "a comment"}, cut(1), false},
      {"bytes appended", {calls_log()}, {}, [](ZipBytes& a) { a.append("\r\n"); }, false},
      {"bytes before the directory", {calls_log()}, {}, [](ZipBytes& a) { a.tail().insert(0, "PK\x03\x04"); }, false},
      {"an entry count one too many", {calls_log()}, {}, set_byte(22 - 10, 2), false},
      {"a directory size one too many", {calls_log()}, {}, set_byte(22 - 12, 46 + 9 + 1), false},
      {"the directory on another disk", {calls_log()}, {}, set_byte(22 - 6, 1), false},
      {"a spoilt directory signature", {calls_log()}, {}, set_byte(22 + 46 + 9, 'X'), false},
      {"full fields without ZIP64 records", {calls_log()}, {}, [](ZipBytes& a) { a.tail().replace(a.tail().size() - 6, 4, "\xff\xff\xff\xff"); }, false},
      {"a spoilt ZIP64 locator", {zip64}, {true, ""}, set_byte(22 + 20, 'X'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipBytes archive = zip_archive(c.entries, c.layout);
    // Cases given {} hold an empty function, which must not be called.
    if (c.spoil) c.spoil(archive);
    EXPECT_EQ(zip_holds_entry(archive, "CALLS.LOG", measured), c.held);
  }
}

TEST(ZipDirectory, AnEntryWhoseLocalHeaderIsNotThereIsNotTheFile) {
  // An archiver that wrote the directory but not all the data before it:
  // the entry's data would run into the directory.
  ZipBytes archive;
  const ZipBytes whole = zip_archive({calls_log()});
  std::string bytes = whole.flat();
  // The data starts after the local header's 30 fixed bytes and the name, at offset 39. With ten
  // bytes gone the directory begins ten bytes before the place the end record gives.
  bytes.erase(30 + 9, 10);  // ten data bytes missing, the directory's places unchanged
  archive.append(bytes);
  EXPECT_FALSE(zip_holds_entry(archive, "CALLS.LOG", measured));
  ZipBytes local_spoilt;
  bytes = whole.flat();
  // Breaks only the local header's signature; the directory and the end record still agree, so
  // reading those alone would not notice.
  bytes[0] = 'X';
  local_spoilt.append(bytes);
  EXPECT_FALSE(zip_holds_entry(local_spoilt, "CALLS.LOG", measured));
}

TEST(ZipDirectory, AGigabyteArchiveCostsAFewSmallReads) {
  for (const bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64);
    // The gigabyte is only a count of zeros in ZipBytes, so the test needs little memory.
    ZipEntry big = calls_log(std::uint64_t{1} << 30);
    big.zip64 = zip64;
    ZipBytes archive = zip_archive({big}, ZipLayout{zip64, ""});
    EXPECT_TRUE(zip_holds_entry(archive, "CALLS.LOG", std::uint64_t{1} << 30));
    // The tail, (ZIP64's locator and end record,) the entry's record and
    // name, (its ZIP64 field's header and data,) its local header.
    EXPECT_LE(archive.reads, zip64 ? 8 : 4);
    EXPECT_LE(archive.bytes_read, 512u);
  }
}

TEST(ZipDirectory, BeyondFourGigabytesTheSizeComesFromZip64) {
  // 5,368,709,120 does not fit in 32 bits. The directory's own size fields are full, and the real
  // size stands in the ZIP64 extra field.
  const std::uint64_t five_gigabytes = std::uint64_t{5} << 30;
  ZipEntry big = calls_log(five_gigabytes);
  big.zip64 = true;
  ZipBytes archive = zip_archive({ZipEntry{"OTHER.TXT", 100}, big}, ZipLayout{true, ""});
  EXPECT_TRUE(zip_holds_entry(archive, "CALLS.LOG", five_gigabytes));
  // One byte more is refused, which shows that the exact size is compared and not merely a full
  // field accepted.
  EXPECT_FALSE(zip_holds_entry(archive, "CALLS.LOG", five_gigabytes + 1));
}

TEST(ZipDirectory, ALongCommentIsSearchedToItsStartAndNoFurther) {
  // 0xFFFF is the most that the two-byte comment length can hold, so the end record has 65,536
  // possible places. At 107 places to a window of 128 bytes that takes 613 windows, or 78,464
  // bytes, which the limit of 80,000 below leaves room for.
  ZipBytes longest = zip_archive({calls_log()}, ZipLayout{false, std::string(0xFFFF, 'c')});
  EXPECT_TRUE(zip_holds_entry(longest, "CALLS.LOG", measured));
  // Bytes past the longest comment an end record can have.
  ZipBytes past = zip_archive({calls_log()}, ZipLayout{false, std::string(0xFFFF, 'c')});
  // Moves the end record one place beyond that reach.
  past.append("x");
  EXPECT_FALSE(zip_holds_entry(past, "CALLS.LOG", measured));
  // The reach of the longest comment, read once but for small overlaps.
  for (const ZipBytes* archive : {&longest, &past}) EXPECT_LE(archive->bytes_read, 80000u);
}

TEST(ZipDirectory, TheEndRecordIsFoundWhereTheTailWindowsMeet) {
  // The tail is read in windows of 128 bytes that overlap by 21: 107 end
  // record places each, the first window's from the highest place down.
  for (const std::size_t comment : {std::size_t{105}, std::size_t{106}, std::size_t{107}, std::size_t{108},
                                    std::size_t{212}, std::size_t{213}, std::size_t{214}, std::size_t{0xFFFE}}) {
    SCOPED_TRACE(comment);
    // The comment's length sets the end record's place: 106 is the last place in the first window
    // and 107 the first in the second; 213 and 214 meet in the same way at the next border.
    ZipBytes archive = zip_archive({calls_log()}, ZipLayout{false, std::string(comment, 'c')});
    EXPECT_TRUE(zip_holds_entry(archive, "CALLS.LOG", measured));
  }
}

// Letter case does not matter. A variant has "~" and a number right before the last dot, or at the
// end of a name without one; the number is digits only and does not start with 0. The extension
// must still match, and a stored path is not the bare name.
TEST(ZipDirectory, StoredNames) {
  struct Case {
    const char* stored;
    const char* file;
    bool stored_for_it;
  };
  const Case cases[] = {
      {"CALLS.LOG", "CALLS.LOG", true},   {"Calls.Log", "CALLS.LOG", true},
      {"CALLS~1.LOG", "CALLS.LOG", true}, {"CALLS~12.LOG", "CALLS.LOG", true},
      {"README~3", "README", true},       {"A.B~1.C", "A.B.C", true},
      {"CALLS~0.LOG", "CALLS.LOG", false}, {"CALLS~01.LOG", "CALLS.LOG", false},
      {"CALLS~.LOG", "CALLS.LOG", false},  {"CALLS~1X.LOG", "CALLS.LOG", false},
      {"CALLS~1.LOG", "CALLS.TXT", false}, {"CALLS.LOG~1", "CALLS.LOG", false},
      {"LOGS\\CALLS.LOG", "CALLS.LOG", false}, {"", "CALLS.LOG", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_stored_name(c.stored, c.file), c.stored_for_it) << c.stored << " " << c.file;
}

}  // namespace
}  // namespace trund
