// The index file: its bytes, the start-up check across runs, loading, and the
// build's outcomes.
#include "catalog/index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>

#include "catalog/catalog_record.h"
#include "run/messages.h"
#include "search/index_screens.h"
#include "search/visit.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;

// Records spelled out from the layout, independently of the encoder.
std::string Txt(std::string_view text, size_t width) {
  // Cutting comes before padding, so the result is exactly `width` characters for a text of any
  // length: "NEWFILE.ZIP" at width 10 gives "NEWFILE.ZI", and "X.TXT" gets five blanks. The fixed
  // offsets of the records built from it rest on that.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The cast takes the value modulo 65536, so a negative number comes out in two's complement with
// the low byte first: -2 becomes 0xFFFE, stored as FE FF. There is no clamping here, so a test
// that expects a clamped count has to pass 32767 itself.
std::string Le16(int v) {
  const auto u = static_cast<uint16_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// Takes the low 32 bits, lowest byte first. 70000 is 0x00011170 and gives the bytes 70 11 01 00.
std::string Le32(int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
  return out;
}

std::string RecordBytes(std::string_view user, std::string_view file, std::string_view lib,
                        std::string_view keywords, int weeks, int64_t size, int count, int length,
                        int64_t offset) {
  return Txt(user, 13) + Txt(file, 10) + Le16(0) + Txt(lib, 2) + Txt(keywords, 67) + Le16(weeks) +
         Le32(size) + Le16(count) + Le16(length) + Le32(offset);
}

std::string HeaderBytes(std::string_view stamp, std::string_view note, int flag, int count,
                        int64_t catalogSize) {
  // The header shares the entry's 108-byte shape: the flag sits where an entry has its weeks (byte
  // 94), six zero bytes cover the size and the download count, the record count takes the length's
  // place (byte 102) and the catalog size the offset's (byte 104).
  return Txt(stamp, 13) + Txt("", 10) + Le16(0) + "  " + Txt(note, 67) + Le16(flag) +
         std::string(6, '\0') + Le16(count) + Le32(catalogSize);
}

// A number right-aligned in `width` characters.
std::string Right(size_t n, size_t width) {
  // `width` must be at least the number of digits, since the subtraction is unsigned and would
  // wrap around for a longer number.
  const std::string digits = std::to_string(n);
  return std::string(width - digits.size(), ' ') + digits;
}

// Free memory that gives this EntryLimit.
int64_t MemoryFor(int entryLimit) { return 8400 + 108 * int64_t{entryLimit}; }

const std::string kCatalog = test::CrLf({
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    "",
    "  Title   : AUTOSIG Version 6.8b: CIS communications program",
    "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES",
});

// The catalog A.CAT dated 15 March 1992 10:20:30, whose stamp is 920315102030.
void WriteCatalog(Flow& f, const std::string& bytes = kCatalog) {
  // The order matters: writing the file sets its time to now, so the fixed date has to be put on
  // afterwards.
  f.dir.Write("A.CAT", bytes);
  f.dir.SetTime("A.CAT", 1992, 3, 15, 10, 20, 30);
}

TEST(IndexFormatTest, EntryAndHeaderBytes) {
  IndexEntry e;
  e.userId = "[70000,1001] ";
  e.fileName = "ATO68B.EXE";
  e.library = " 1";
  e.keywords = "ATO AUTOSIG";
  e.weeksOld = 20;
  e.fileSize = 133248;
  e.downloadCount = -2;
  e.entryLength = 300;
  e.entryOffset = 70000;
  const IndexRecordBytes rec = EncodeIndexEntry(e);
  const std::string want =
      RecordBytes("[70000,1001] ", "ATO68B.EXE", " 1", "ATO AUTOSIG", 20, 133248, -2, 300, 70000);
  EXPECT_EQ(std::string(rec.data(), rec.size()), want);
  const IndexEntry back = DecodeIndexEntry(want);
  EXPECT_EQ(back.keywords, Txt("ATO AUTOSIG", 67));
  EXPECT_EQ(back.downloadCount, -2);
  EXPECT_EQ(back.entryOffset, 70000);

  FileStamp stamp{1992, 3, 5, 8, 9, 4, 10002};
  const IndexRecordBytes full = EncodeIndexHeader(MakeIndexHeader(stamp, 3, false));
  EXPECT_EQ(std::string(full.data(), full.size()), HeaderBytes("920305080904", " 4", 0, 4, 10002));
  const IndexRecordBytes ind = EncodeIndexHeader(MakeIndexHeader(stamp, 40000, true));
  EXPECT_EQ(std::string(ind.data(), ind.size()),
            HeaderBytes("920305080904", " 32767  Indicator Record Only", -1, 32767, 10002));
  // A damaged record shorter than 108 bytes reads as zeros past its end.
  EXPECT_EQ(DecodeIndexHeader("12").recordCount, 0);
}

TEST(IndexFormatTest, StampTextAndWideFields) {
  EXPECT_EQ(StampText({1992, 3, 15, 10, 20, 30, 0}), "920315102030");
  EXPECT_EQ(StampText({2005, 12, 1, 0, 0, 9, 0}), "051201000009");
  // Each value's last two characters in four columns, blanks as zeros: a
  // sign stays, a value too wide keeps its last digits.
  EXPECT_EQ(StampText({12345, -5, 0, -12, 100, 7, 0}), "45-500120007");
  EXPECT_EQ(Field16(32767), 32767);
  EXPECT_EQ(Field16(32768), 32767);
  EXPECT_EQ(Field16(70000), 32767);
  EXPECT_EQ(Field16(-40000), -32768);
  EXPECT_EQ(CatalogSizeField((int64_t{1} << 32) + 5), 5);
}

// The state CheckIndex leaves for A.CAT with this A.INX, at this EntryLimit.
struct CheckCase {
  const char* what;
  std::string inx;
  // Turned into free memory by MemoryFor, so that start-up computes this limit itself.
  int entryLimit;
  IndexState want;
};

TEST(CheckIndexTest, StatesInTheirOrder) {
  const int64_t size = static_cast<int64_t>(kCatalog.size());
  const std::string good = "920315102030";
  const std::string entry = RecordBytes("[1] ", "X", " 1", "", 0, 0, 0, 10, 0);
  const std::vector<CheckCase> cases = {
      {"matching", HeaderBytes(good, " 2", 0, 2, size) + entry, 5, IndexState::kReady},
      {"other date", HeaderBytes("920315102032", " 2", 0, 2, size) + entry, 5, IndexState::kNone},
      {"other size", HeaderBytes(good, " 2", 0, 2, size + 1) + entry, 5, IndexState::kNone},
      {"count above limit", HeaderBytes(good, " 7", 0, 7, size), 5, IndexState::kUnusable},
      {"count of limit + 1", HeaderBytes(good, " 6", 0, 6, size), 5, IndexState::kUnusable},
      {"count of limit", HeaderBytes(good, " 5", 0, 5, size), 5, IndexState::kReady},
      {"too large beats other date", HeaderBytes("x", " 9", 0, 9, 1), 5, IndexState::kUnusable},
      {"indicator", HeaderBytes(good, " 9", -1, 9, size), 10, IndexState::kIndicatorOnly},
      {"indicator of other date", HeaderBytes("x", " 3", -1, 3, 1), 10, IndexState::kIndicatorOnly},
      {"too large indicator", HeaderBytes(good, " 9", -1, 9, size), 7, IndexState::kUnusable},
      {"count -1", HeaderBytes(good, "", 0, -1, size), 5, IndexState::kReady},
      {"count 32767", HeaderBytes(good, "", 0, 32767, size), 32766, IndexState::kUnusable},
      {"109 bytes", HeaderBytes(good, " 1", 0, 1, size) + "z", 5, IndexState::kReady},
  };
  for (const CheckCase& c : cases) {
    Flow f;
    WriteCatalog(f);
    f.dir.Write("A.INX", c.inx);
    f.platform.memoryOverride = MemoryFor(c.entryLimit);
    f.Run();
    ASSERT_TRUE(f.scriptEnded) << c.what;
    ASSERT_EQ(f.ctx.catalogs.size(), 1u);
    EXPECT_EQ(f.ctx.catalogs[0].indexState, c.want) << c.what;
    EXPECT_EQ(f.ctx.catalogs[0].dayNumber, 92 * 365 + 59 + 15) << c.what;
    EXPECT_EQ(f.ctx.err.ProgramLoc, ProgramLocation::kIndexHeader) << c.what;
    EXPECT_FALSE(f.ctx.err.FatalError) << c.what;
  }
}

TEST(CheckIndexTest, NoIndexFileLeavesNone) {
  Flow f;
  WriteCatalog(f);
  f.Run();
  EXPECT_EQ(f.ctx.catalogs[0].indexState, IndexState::kNone);
  EXPECT_EQ(f.ctx.catalogs[0].dayNumber, 33654);
}

// A run that ended with the DOS error report on row 25.
void ExpectReport(const Flow& f, int loc, DosError code, const std::string& what) {
  EXPECT_EQ(f.Row(25).substr(0, 54), MessageLine(DosErrorReportText(loc, code))) << what;
  EXPECT_EQ(f.AttrAt(25, 1), 0x40) << what;
}

TEST(CheckIndexTest, UnreadableHeaderEndsTheRunAtLocation7) {
  // All three lengths fall short of the 108 bytes of a header. An empty file counts as a damaged
  // index here and not as a missing one, which would leave the state kNone without an error.
  for (size_t bytes : {0, 50, 107}) {
    Flow f;
    WriteCatalog(f);
    f.dir.Write("A.INX", std::string(bytes, 'x'));
    f.Run();
    ExpectReport(f, 7, dos::kInputPastEnd, std::to_string(bytes));
    EXPECT_TRUE(f.ctx.err.FatalError);
    EXPECT_FALSE(f.dir.Exists("LIBRIX.CNF"));  // nothing is saved after an error
  }
  // A directory under the index's name exists but cannot be opened as a file, so the code is
  // "access denied" where the short files gave "input past end".
  Flow f;
  WriteCatalog(f);
  std::filesystem::create_directory(f.dir.PathOf("A.INX"));
  f.Run();
  ExpectReport(f, 7, dos::kAccessDenied, "directory");
}

TEST(CheckIndexTest, FailingReadsOfTheHeaderReportLocation7) {
  const std::string inx =
      HeaderBytes("920315102030", " 1", 0, 1, static_cast<int64_t>(kCatalog.size()));
  // A first run without faults counts the file operations. With no keys in the script it stops at
  // the main menu, so the total ends with start-up and the last three operations can be counted
  // back from it.
  int64_t withIndex = 0;
  {
    Flow f;
    WriteCatalog(f);
    f.dir.Write("A.INX", inx);
    f.Run();
    withIndex = f.platform.operationCount();
  }
  // Opening, reading and closing the index are start-up's last operations.
  for (int64_t op = withIndex - 2; op <= withIndex; ++op) {
    Flow f;
    WriteCatalog(f);
    f.dir.Write("A.INX", inx);
    // The fault is armed by operation number: the operation with that number fails with this code,
    // the ones before it work as usual. The number stays valid because this run repeats the
    // counting run's files exactly.
    f.platform.faults = {op, dos::kDeviceIo};
    f.Run();
    ExpectReport(f, 7, dos::kDeviceIo, std::to_string(op));
  }
}

// LoadIndex straight on a context with an index of room for `entryLimit`.
struct LoadFixture {
  // Start-up is bypassed, so the limit and the index's room are set by hand, in this order, since
  // Reset takes the limit just stored.
  explicit LoadFixture(int entryLimit) {
    f.ctx.EntryLimit = static_cast<int16_t>(entryLimit);
    f.ctx.index.Reset(f.ctx.EntryLimit);
    slot.indexName = "A.INX";
  }
  Flow f;
  CatalogSlot slot;
};

TEST(LoadIndexTest, ReadsWholeRecordsAsFarAsTheRoomGoes) {
  const std::string header = HeaderBytes("920315102030", " 4", 0, 4, 100);
  std::string records;
  for (int k = 1; k <= 6; ++k) {
    records += RecordBytes("[" + std::to_string(k) + "]", "F", " 1", "", 0, 0, 0, 10, k);
  }
  struct Case {
    std::string file;
    int entryLimit;
    int32_t entries;
  };
  for (const Case& c : {Case{header, 5, 0}, Case{header + "z", 5, 0},
                        Case{header + records.substr(0, 3 * 108), 5, 3},
                        Case{header + records.substr(0, 3 * 108 + 50), 5, 3},
                        Case{header + records, 5, 5}, Case{header + records, 0, 0}}) {
    LoadFixture t(c.entryLimit);
    t.f.dir.Write("A.INX", c.file);
    LoadIndex(t.f.ctx, t.slot);
    EXPECT_FALSE(t.f.ctx.err.FatalError) << c.file.size();
    EXPECT_EQ(t.f.ctx.err.ProgramLoc, ProgramLocation::kLoadIndex);
    EXPECT_EQ(t.f.ctx.index.entryCount, c.entries) << c.file.size();
    for (int k = 1; k <= c.entries; ++k) {
      EXPECT_EQ(t.f.ctx.index.Entry(k).entryOffset, k);
    }
    EXPECT_TRUE(t.f.ctx.index.Record(c.entryLimit + 1).empty());
  }
}

TEST(LoadIndexTest, FailuresSetLocation6) {
  struct Case {
    const char* what;
    std::string file;  // empty name: no file; "/" a directory
    DosError want;
  };
  // The first row and the "0 bytes" row have the same empty `file`, so the code below tells them
  // apart by `what`: one writes no file, the other an empty one. A file too short for a header
  // gives kBufferTooSmall here, where the start-up check reports kInputPastEnd for it.
  for (const Case& c :
       {Case{"missing", "", dos::kFileNotFound}, Case{"dir", "/", dos::kAccessDenied},
        Case{"0 bytes", std::string(), dos::kBufferTooSmall},
        Case{"107 bytes", std::string(107, 'x'), dos::kBufferTooSmall}}) {
    LoadFixture t(5);
    if (c.file == "/") {
      std::filesystem::create_directory(t.f.dir.PathOf("A.INX"));
    } else if (std::string_view(c.what) != "missing") {
      t.f.dir.Write("A.INX", c.file);
    }
    LoadIndex(t.f.ctx, t.slot);
    EXPECT_TRUE(t.f.ctx.err.FatalError) << c.what;
    EXPECT_EQ(t.f.ctx.err.ProgramLoc, ProgramLocation::kLoadIndex) << c.what;
    EXPECT_EQ(t.f.ctx.err.ErrorCode, c.want) << c.what;
  }
  for (int64_t op = 1; op <= 3; ++op) {  // open, read, close
    LoadFixture t(5);
    t.f.dir.Write("A.INX", HeaderBytes("x", " 1", 0, 1, 0));
    // The fault number is relative to the operations already counted on this platform, so `op` 1
    // is LoadIndex's own first operation.
    t.f.platform.faults = {t.f.platform.operationCount() + op, dos::kDeviceIo};
    LoadIndex(t.f.ctx, t.slot);
    EXPECT_EQ(t.f.ctx.err.ErrorCode, dos::kDeviceIo) << op;
    EXPECT_EQ(t.f.ctx.err.ProgramLoc, ProgramLocation::kLoadIndex) << op;
  }
}

// A screen row made of texts at their columns, without trailing blanks.
std::string RowOf(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row;
  for (const auto& [col, text] : parts) {
    row.resize(static_cast<size_t>(col - 1), ' ');
    row += text;
  }
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// FinishIndexBuild straight on a context: entries 1 to `entries` stored by
// hand, EntryLimit 5, the key pressed after the result screen.
struct BuildFixture {
  explicit BuildFixture(int64_t disk) {
    f.ctx.EntryLimit = 5;
    f.ctx.index.Reset(5);
    f.platform.diskOverride = disk;
    slot.fileName = "A.CAT";
    slot.indexName = "A.INX";
    slot.stamp = {1992, 3, 15, 10, 20, 30, 5000};
    f.term.RecordScreens(true);
    f.term.Press('x');
  }
  std::string Entry(int k) const {
    return RecordBytes("[" + std::to_string(k) + "]", "F", " 1", "", 0, 0, 0, 10, k);
  }
  void Store(int entries) {
    for (int k = 1; k <= entries; ++k) {
      IndexRecordBytes rec{};
      std::copy_n(Entry(k).begin(), kIndexRecordBytes, rec.begin());
      f.ctx.index.Store(k, rec);
    }
  }
  std::string ShownRow(int r) const { return test::Trimmed(f.term.ScreensAtKeys().at(0), r); }
  Flow f;
  CatalogSlot slot;
};

TEST(BuildResultTest, BuiltWritesEveryRecordAndPausesQuietly) {
  // Three records of 108 bytes, the header and two entries, plus a reserve of 2048 bytes: 2372.
  // The room must be at least this much, and equality is enough.
  const int64_t needed = 108 * 3 + 2048;
  BuildFixture t(needed);  // exactly enough
  t.Store(2);
  // The flag `false` says that the entries all fit in memory. The last argument is the number of
  // catalog bytes scanned: it appears on row 16 as 1234, while the header written to the file
  // takes 5000 from the slot's stamp.
  EXPECT_EQ(FinishIndexBuild(t.f.ctx, t.slot, 2, false, 1234).outcome, IndexOutcome::kBuilt);
  EXPECT_EQ(t.f.dir.Read("A.INX"),
            HeaderBytes("920315102030", " 3", 0, 3, 5000) + t.Entry(1) + t.Entry(2));
  EXPECT_EQ(t.slot.indexState, IndexState::kReady);
  // A built index pauses without a sound; the beep belongs to the warnings.
  EXPECT_EQ(t.f.term.Beeps(), 0);
  EXPECT_EQ(t.ShownRow(12), RowOf({{21, "  Index File Created:"}, {45, "A.INX"}}));
  EXPECT_EQ(t.ShownRow(13), RowOf({{21, "   Number of Entries:"}, {47, "     2"}}));
  EXPECT_EQ(t.ShownRow(14), RowOf({{21, "         Entry Limit:"}, {47, "     5"}}));
  EXPECT_EQ(t.ShownRow(16), RowOf({{21, "Catalog Size (Bytes):"}, {45, "    1234"}}));
  EXPECT_EQ(t.ShownRow(17), RowOf({{21, "  Index Size (Bytes):"}, {45, "     324"}}));
  EXPECT_EQ(t.ShownRow(19), "");
  EXPECT_EQ(t.ShownRow(25), std::string(54, ' ') + " [ENTER]  to Continue ...");
  EXPECT_EQ(t.f.term.ScreensAtKeys().at(0).At(12, 45).attr, 0x1B);
  EXPECT_EQ(t.f.term.ScreensAtKeys().at(0).At(12, 21).attr, 0x13);
}

TEST(BuildResultTest, NoRoomOnDiskWritesNothing) {
  // One byte below the need of 2372, so the screen shows 2371 as the room available.
  BuildFixture t(108 * 3 + 2048 - 1);
  t.f.dir.Write("A.INX", "old");
  t.Store(2);
  EXPECT_EQ(FinishIndexBuild(t.f.ctx, t.slot, 2, false, 1234).outcome, IndexOutcome::kNoDisk);
  // The room is checked before the file is touched, so an index from an earlier build survives.
  // The slot still becomes unusable, which keeps this run from searching with that old index.
  EXPECT_EQ(t.f.dir.Read("A.INX"), "old");
  EXPECT_EQ(t.slot.indexState, IndexState::kUnusable);
  EXPECT_FALSE(t.f.ctx.err.FatalError);
  EXPECT_EQ(t.ShownRow(12),
            RowOf({{21, "  Index File Created:"}, {45, "A.INX"}, {61, "* Not Created *"}}));
  EXPECT_EQ(t.f.term.ScreensAtKeys().at(0).At(12, 61).attr, 0x9B);
  EXPECT_EQ(t.ShownRow(19), RowOf({{21, " Disk Room Available:"}, {45, "      2371"}}));
  EXPECT_EQ(t.ShownRow(25),
            "    Not room on Disk for this Index                    [ENTER]  to Continue ...");
  EXPECT_EQ(t.f.term.ScreensAtKeys().at(0).At(25, 1).attr, 0x40);
  EXPECT_EQ(t.f.term.Beeps(), 1);
}

// The room in memory is judged by the flag passed in, and the entries already stored are dropped:
// just the header with its flag of -1 reaches the file.
TEST(BuildResultTest, NoRoomInMemoryLeavesTheIndicatorRecord) {
  BuildFixture t(int64_t{1} << 30);
  t.Store(5);
  EXPECT_EQ(FinishIndexBuild(t.f.ctx, t.slot, 40000, true, 99).outcome, IndexOutcome::kNoMemory);
  EXPECT_EQ(t.f.dir.Read("A.INX"),
            HeaderBytes("920315102030", " 32767  Indicator Record Only", -1, 32767, 5000));
  EXPECT_EQ(t.slot.indexState, IndexState::kUnusable);
  EXPECT_EQ(t.ShownRow(13), RowOf({{21, "   Number of Entries:"}, {47, " 40000"}}));
  // The size shown is what a full index would have needed, worked out without 16-bit limits: 40001
  // records of 108 bytes are 4320108. The count inside the file stops at 32767 all the same.
  EXPECT_EQ(t.ShownRow(17), RowOf({{21, "  Index Size (Bytes):"}, {45, " 4320108"}}));
  EXPECT_EQ(t.ShownRow(19), RowOf({{21, " Max Indexes Allowed:"}, {45, "         5"}}));
  EXPECT_EQ(t.ShownRow(25),
            "    Not room in memory for Index                       [ENTER]  to Continue ...");
  // The indicator is written only after the key.
  EXPECT_EQ(t.f.term.Beeps(), 1);
}

TEST(BuildResultTest, NoRoomInMemoryWhereNoFileCanBeCreated) {
  // With no disk room at all the outcome stays kNoMemory. The indicator is a convenience for later
  // runs, so failing to find room for it is no error and leaves no file.
  BuildFixture t(0);
  EXPECT_EQ(FinishIndexBuild(t.f.ctx, t.slot, 6, true, 99).outcome, IndexOutcome::kNoMemory);
  EXPECT_FALSE(t.f.dir.Exists("A.INX"));
  EXPECT_FALSE(t.f.ctx.err.FatalError);
  EXPECT_EQ(t.slot.indexState, IndexState::kUnusable);
}

TEST(BuildResultTest, WriteFailuresReportLocations4And10) {
  for (int64_t op = 1; op <= 3; ++op) {  // create, write, commit
    BuildFixture t(int64_t{1} << 30);
    t.f.dir.Write("A.INX", "old");
    t.f.platform.faults = {t.f.platform.operationCount() + op, dos::kDiskFull};
    EXPECT_EQ(FinishIndexBuild(t.f.ctx, t.slot, 2, false, 1234).ended, BuildOutcome::kFailed);
    EXPECT_TRUE(t.f.ctx.err.FatalError);
    EXPECT_EQ(t.f.ctx.err.ProgramLoc, ProgramLocation::kSaveIndex);
    EXPECT_EQ(t.f.ctx.err.ErrorCode, dos::kDiskFull);
    EXPECT_EQ(t.f.term.KeysLeft(), 1u) << "no result screen after a failed write";
    EXPECT_EQ(t.f.dir.Read("A.INX"), "old");
    EXPECT_EQ(t.slot.indexState, IndexState::kNone);
  }
  for (int64_t op = 1; op <= 3; ++op) {
    BuildFixture t(int64_t{1} << 30);
    t.f.platform.faults = {t.f.platform.operationCount() + op, dos::kDiskFull};
    EXPECT_EQ(FinishIndexBuild(t.f.ctx, t.slot, 6, true, 99).ended, BuildOutcome::kFailed);
    EXPECT_TRUE(t.f.ctx.err.FatalError);
    EXPECT_EQ(t.f.ctx.err.ProgramLoc, ProgramLocation::kSaveIndicator);
    EXPECT_FALSE(t.f.dir.Exists("A.INX"));
    EXPECT_EQ(t.slot.indexState, IndexState::kUnusable);
  }
}

TEST(BuildResultTest, ReadOnlyDirectoryHasNoRoom) {
  // File permissions do not bind the superuser, so the directory would still accept files and the
  // expected 0 would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root creates files anywhere";
  Flow f;
  std::filesystem::permissions(
      f.dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // The fixture's pretended disk size is removed, so that FreeDisk looks at the real directory. It
  // must answer 0 where nothing can be created, however much space the disk has.
  f.platform.diskOverride.reset();
  EXPECT_EQ(f.platform.FreeDisk(), 0);
}

// Three entries after a preamble line, each line with its CR LF.
const std::vector<std::vector<std::string>> kThreeEntries = {
    {"[70000,1001]    Lib:  1", "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91", "",
     "  Title   : AUTOSIG", "  Keywords: ATO AUTOSIG FORUM", "", "  A description.", ""},
    {"[71111,2222]    Lib:123", "NEWFILE.ZIP     Bytes:    512, Count:40000, 15-Mar-92", "",
     "  Title   : New", "  Keywords: NEW"},
    {"[72222,3333]    Lib:  7", "X.TXT/Asc       Bytes:     10, Count:    3, 01-Jan-92", "",
     "  Title   : Last", "  Keywords: LAST ONE", "", "  Text."},
};

// Every line ends in CR LF, the last one included, and the offsets in ThreeEntryIndex count those
// two bytes.
std::string ThreeEntryCatalog() {
  std::string out = "Preamble of the forum\r\n";
  for (const auto& entry : kThreeEntries) {
    for (const std::string& line : entry) out += line + "\r\n";
  }
  return out;
}

// The index of that catalog from the format rules.
std::string ThreeEntryIndex(int64_t catalogSize) {
  const int32_t day = 92 * 365 + 59 + 15;
  const int weeks1 = (day - (91 * 365 + 273 + 26) + 3) / 7;
  const int weeks3 = (day - (92 * 365 + 0 + 1) + 3) / 7;
  std::vector<int64_t> offsets, lengths;
  int64_t pos = 23;  // the preamble line
  for (const auto& entry : kThreeEntries) {
    offsets.push_back(pos);
    int64_t bytes = 0;
    for (const std::string& line : entry) bytes += static_cast<int64_t>(line.size()) + 2;
    lengths.push_back(bytes);
    pos += bytes;
  }
  lengths.back() += 2;  // the empty line delivered before the end
  return HeaderBytes("920315102030", " 4", 0, 4, catalogSize) +
         RecordBytes("[70000,1001] ", "ATO68B.EXE", " 1", "ATO AUTOSIG FORUM", weeks1, 133248, 3909,
                     static_cast<int>(lengths[0]), offsets[0]) +
         RecordBytes("[71111,2222] ", "NEWFILE.ZI", "23", "NEW", 0, 512, 32767,
                     static_cast<int>(lengths[1]), offsets[1]) +
         RecordBytes("[72222,3333] ", "X.TXT", " 7", "LAST ONE", weeks3, 10, 3,
                     static_cast<int>(lengths[2]), offsets[2]);
}

// Start-up in a directory with A.CAT up to the main menu, then the build of
// its index with these keys.
void StartAndBuild(Flow& f, const std::string& catalog, std::initializer_list<KeyCode> keys) {
  // The run has no keys yet, so it stops at the main menu with the catalog list ready. The keys
  // and the recording are added after that, so the recorded screens belong to the build alone.
  WriteCatalog(f, catalog);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  f.scriptEnded = false;
  f.term.Press(keys);
  f.term.RecordScreens(true);
  // Called outside Run, BuildIndex lets the ScriptEnded exception through when it waits for a key
  // that the script does not have. Catching it here keeps the screen as it was at that wait.
  try {
    BuildIndex(f.ctx, f.ctx.catalogs.at(0));
  } catch (const ScriptEnded&) {
    f.scriptEnded = true;
  }
}

TEST(BuildIndexTest, HomeAnsweringItsLastPromptAsksForTheSameSearch) {
  const std::string notCatalog =
      test::CrLf({"Catalog", "[70000,1001]    lib:  1", "ATO68B.EXE/Bin  Bytes: 1, Count: 1"});
  struct Case {
    const char* how;
    const std::string& catalog;
    std::initializer_list<KeyCode> keys;
    BuildOutcome want;
  };
  const std::string catalog = ThreeEntryCatalog();
  const Case cases[] = {
      {"built, any key", catalog, {'x'}, BuildOutcome::kAnswered},
      {"built, Home", catalog, {keys::Home}, BuildOutcome::kSameSearch},
      {"no catalog, Esc", notCatalog, {keys::Esc}, BuildOutcome::kAnswered},
      {"no catalog, Home", notCatalog, {keys::Home}, BuildOutcome::kSameSearch},
      {"no catalog, the sample, Home",
       notCatalog,
       {keys::Enter, keys::Home},
       BuildOutcome::kSameSearch},
      {"no catalog, the sample, any key", notCatalog, {keys::Enter, 'x'}, BuildOutcome::kAnswered},
  };
  for (const Case& c : cases) {
    Flow f;
    WriteCatalog(f, c.catalog);
    f.Run();
    ASSERT_TRUE(f.scriptEnded) << c.how;
    f.term.Press(c.keys);
    EXPECT_EQ(BuildIndex(f.ctx, f.ctx.catalogs.at(0)), c.want) << c.how;
    EXPECT_EQ(f.term.KeysLeft(), 0u) << c.how;
    EXPECT_FALSE(f.ctx.err.FatalError) << c.how;
  }
}

TEST(BuildIndexTest, ThreeEntriesGiveTheirRecordsByteForByte) {
  Flow f;
  const std::string catalog = ThreeEntryCatalog();
  StartAndBuild(f, catalog, {'x'});
  const std::string inx = f.dir.Read("A.INX");
  // Four records of 108 bytes: the header and three entries. A wrong length stops the test here,
  // before the byte comparison.
  ASSERT_EQ(inx.size(), 432u);
  EXPECT_EQ(inx, ThreeEntryIndex(static_cast<int64_t>(catalog.size())));
  EXPECT_EQ(f.ctx.catalogs[0].indexState, IndexState::kReady);
  const Grid& shown = f.term.ScreensAtKeys().back();
  EXPECT_EQ(shown.RowBytes(10).substr(22, 31), " Creating Index File For A.CAT ");
  EXPECT_EQ(shown.At(10, 23).attr, 0x30);
  EXPECT_EQ(test::Trimmed(shown, 13), RowOf({{21, "   Number of Entries:"}, {47, "     3"}}));
  // The screen shows two bytes more than the file has, since the scan counts an empty line with
  // its line end after the final CR LF. The header in the file holds the true size, as the
  // comparison above requires.
  EXPECT_EQ(test::Trimmed(shown, 16),
            RowOf({{21, "Catalog Size (Bytes):"}, {45, Right(catalog.size() + 2, 8)}}));
  EXPECT_EQ(test::Trimmed(shown, 17), RowOf({{21, "  Index Size (Bytes):"}, {45, "     432"}}));
  EXPECT_EQ(shown.RowBytes(1).substr(1, 4), "Item");  // the scan labels while it ran
  EXPECT_EQ(f.grid().RowBytes(1).substr(0, 11), std::string(11, ' '));  // and gone after
}

// A later run: a fresh directory with the catalog (same date) and the index
// file the earlier run left, at this EntryLimit, up to the main menu.
void NextRun(const Flow& from, Flow& to, int entryLimit) {
  // The date is set again after the copy, because the index is valid only for a catalog with the
  // same stamp and size.
  to.dir.Write("A.CAT", from.dir.Read("A.CAT"));
  to.dir.SetTime("A.CAT", 1992, 3, 15, 10, 20, 30);
  if (from.dir.Exists("A.INX")) to.dir.Write("A.INX", from.dir.Read("A.INX"));
  to.platform.memoryOverride = MemoryFor(entryLimit);
  to.Run();
}

TEST(BuildIndexTest, AnIndexOfExactlyEntryLimitIsUnusableInTheNextRun) {
  const std::string catalog = ThreeEntryCatalog();
  // Three entries fill a limit of 3 exactly, so this run builds and uses the index. Its header
  // counts 4 records, itself included, and the next start-up compares that 4 with the limit: 4 is
  // above 3, hence unusable. With a limit of 4 the same file is ready.
  Flow first;
  first.platform.memoryOverride = MemoryFor(3);
  StartAndBuild(first, catalog, {'x'});
  EXPECT_EQ(first.dir.Read("A.INX").size(), 432u);
  EXPECT_EQ(first.ctx.catalogs[0].indexState, IndexState::kReady);
  Flow same, larger;
  NextRun(first, same, 3);
  EXPECT_EQ(same.ctx.catalogs[0].indexState, IndexState::kUnusable);
  NextRun(first, larger, 4);
  EXPECT_EQ(larger.ctx.catalogs[0].indexState, IndexState::kReady);
}

TEST(BuildIndexTest, OneEntryTooManyLeavesTheIndicatorUntilTheCatalogFits) {
  const std::string catalog = ThreeEntryCatalog();
  Flow first;
  first.platform.memoryOverride = MemoryFor(2);
  // Three entries against a limit of 2. The scan goes on counting after the room is used up, so
  // the screen and the indicator name the real number: 3 entries, 4 records.
  StartAndBuild(first, catalog, {'x'});
  const Grid& shown = first.term.ScreensAtKeys().back();
  EXPECT_EQ(shown.RowBytes(12).substr(60, 15), "* Not Created *");
  EXPECT_EQ(test::Trimmed(shown, 13), RowOf({{21, "   Number of Entries:"}, {47, "     3"}}));
  EXPECT_EQ(test::Trimmed(shown, 14), RowOf({{21, "         Entry Limit:"}, {47, "     2"}}));
  EXPECT_EQ(test::Trimmed(shown, 25).substr(0, 32), "    Not room in memory for Index");
  EXPECT_EQ(first.dir.Read("A.INX"), HeaderBytes("920315102030", " 4  Indicator Record Only", -1, 4,
                                                 static_cast<int64_t>(catalog.size())));
  EXPECT_EQ(first.ctx.catalogs[0].indexState, IndexState::kUnusable);

  // The indicator's count of 4 is above both limits, so these runs do not try a build that would
  // fail again. At a limit of 4 the state turns to kIndicatorOnly, which leads to a new build.
  for (int limit : {2, 3}) {
    Flow later;
    NextRun(first, later, limit);
    EXPECT_EQ(later.ctx.catalogs[0].indexState, IndexState::kUnusable) << limit;
  }
  Flow fits;
  NextRun(first, fits, 4);
  EXPECT_EQ(fits.ctx.catalogs[0].indexState, IndexState::kIndicatorOnly);
  fits.scriptEnded = false;
  fits.term.Press('x');
  // The build replaces the indicator with the complete index, byte for byte the one that a first
  // build with enough room writes.
  BuildIndex(fits.ctx, fits.ctx.catalogs[0]);
  EXPECT_EQ(fits.dir.Read("A.INX"), ThreeEntryIndex(static_cast<int64_t>(catalog.size())));
  EXPECT_EQ(fits.ctx.catalogs[0].indexState, IndexState::kReady);
}

// A catalog name longer than its fields on the build's screens is cut to
// them: the name on row 10 to the 32 columns left of its frame, the index
// name on row 12 to the 15 columns before "* Not Created *". No row runs on
// into the next.
TEST(BuildIndexTest, LongCatalogNamesAreCutToTheirFields) {
  for (const size_t length : {12u, 32u, 33u, 60u, 200u}) {
    for (const bool fits : {true, false}) {
      std::string base;
      // Fills the base name with letters in turn until it and the four characters of ".CAT" reach
      // `length`. For 12 that is "ABCDEFGH.CAT". Lengths 32 and 33 lie on either side of the
      // name's field on row 10.
      for (size_t i = 0; base.size() + 4 < length; ++i) base += static_cast<char>('A' + i % 26);
      const std::string name = base + ".CAT";
      const std::string what = std::to_string(length) + (fits ? "" : ", not created");
      Flow f;
      // A limit of 2 is one too few for the three entries, which brings "* Not Created *" onto row
      // 12, next to the index name that must not run into it.
      if (!fits) f.platform.memoryOverride = MemoryFor(2);
      f.dir.Write(name, ThreeEntryCatalog());
      f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
      // The script ends at the result screen, whose key is not supplied, so the rows can be read
      // straight from the final screen.
      f.Run();
      ASSERT_TRUE(f.scriptEnded) << what;
      EXPECT_EQ(f.Row(10), RowOf({{23, " Creating Index File For " + name.substr(0, 32)}})) << what;
      EXPECT_EQ(f.Row(11), "") << what;
      // The extension is swapped before the cut, so a long base name loses ".INX" as well and just
      // its first 15 characters are shown.
      const std::string indexName = (base + ".INX").substr(0, 15);
      EXPECT_EQ(
          f.Row(12),
          fits ? RowOf({{21, "  Index File Created:"}, {45, indexName}})
               : RowOf({{21, "  Index File Created:"}, {45, indexName}, {61, "* Not Created *"}}))
          << what;
      EXPECT_EQ(f.Row(13), RowOf({{21, "   Number of Entries:"}, {47, "     3"}})) << what;
    }
  }
}

// The size is unchanged, so the stamp in the index's first 12 bytes is the one thing that gives
// the old index away. After the build the slot's day number follows the new date too, one day
// later than before.
TEST(BuildIndexTest, ANewDateOfTheSameSizeIsBuiltAgain) {
  const std::string catalog = ThreeEntryCatalog();
  Flow first;
  StartAndBuild(first, catalog, {'x'});
  Flow later;
  later.dir.Write("A.CAT", catalog);
  later.dir.SetTime("A.CAT", 1992, 3, 16, 10, 20, 30);
  later.dir.Write("A.INX", first.dir.Read("A.INX"));
  later.Run();
  EXPECT_EQ(later.ctx.catalogs[0].indexState, IndexState::kNone);
  later.term.Press('x');
  BuildIndex(later.ctx, later.ctx.catalogs[0]);
  EXPECT_EQ(later.dir.Read("A.INX").substr(0, 12), "920316102030");
  EXPECT_EQ(later.ctx.catalogs[0].dayNumber, 92 * 365 + 59 + 16);
}

TEST(BuildIndexTest, MoreEntriesThanAnyIndexHoldsAreCountedAndNeverStored) {
  // 40,000 entries, beyond every 16-bit count of the file.
  std::string catalog;
  for (int i = 0; i < 40000; ++i) catalog += "[1] Lib: 1\r\nA/B\r\n";
  Flow f;
  // Any amount this large meets the upper bound of 32766, so the entries beyond it are counted
  // without being stored.
  f.platform.memoryOverride = int64_t{1} << 40;  // the largest EntryLimit, 32766
  StartAndBuild(f, catalog, {'x'});
  const Grid& shown = f.term.ScreensAtKeys().back();
  EXPECT_EQ(test::Trimmed(shown, 13), RowOf({{21, "   Number of Entries:"}, {47, " 40000"}}));
  EXPECT_EQ(test::Trimmed(shown, 19), RowOf({{21, " Max Indexes Allowed:"}, {45, "     32766"}}));
  EXPECT_EQ(f.dir.Read("A.INX"), HeaderBytes("920315102030", " 32767  Indicator Record Only", -1,
                                             32767, static_cast<int64_t>(catalog.size())));
  EXPECT_EQ(f.ctx.catalogs[0].indexState, IndexState::kUnusable);
  // The stored count of 32767 is above the largest possible limit. The file is therefore unusable
  // in every later run, however much memory there is, and no build is repeated in vain.
  Flow later;
  NextRun(f, later, 32766);
  EXPECT_EQ(later.ctx.catalogs[0].indexState, IndexState::kUnusable);
}

TEST(BuildIndexTest, LongEntriesKeepTheLargestLength) {
  std::string catalog = "[1] Lib: 1\r\nA/B\r\n";
  // Each line has 98 characters and its CR LF, 100 bytes, and 500 of them exceed what the signed
  // 16-bit length can say. The length stops at 32767, while the next entry's 32-bit offset stays
  // exact: 12 + 5 + 50000 is 50017.
  for (int i = 0; i < 500; ++i) catalog += std::string(98, 'd') + "\r\n";  // 50,000 bytes
  catalog += "[2] Lib: 1\r\nB/C\r\n";
  Flow f;
  StartAndBuild(f, catalog, {'x'});
  const std::string inx = f.dir.Read("A.INX");
  ASSERT_EQ(inx.size(), 3u * 108);
  // Record 0 is the header, so the first entry begins at byte 108 and the second at 216.
  EXPECT_EQ(DecodeIndexEntry(std::string_view(inx).substr(108, 108)).entryLength, 32767);
  EXPECT_EQ(DecodeIndexEntry(std::string_view(inx).substr(216, 108)).entryOffset, 12 + 5 + 50000);
}

// --- The indexed search ------------------------------------------------------

constexpr std::initializer_list<KeyCode> kChooseA = {keys::Down, keys::Down, keys::Down, keys::Down,
                                                     keys::Enter};

// The first 25 columns of row 24 say which search is running, so the tests can tell the indexed
// path from the sequential one when both show the same entry.
std::string KindRow(const Grid& g) { return g.RowBytes(24).substr(0, 25); }

// The three entries as the indexed display shows them, rows 9 and 10.
TEST(IndexedSearchTest, FirstVisitBuildsThenShowsTheIndexedDisplay) {
  Flow f;
  const std::string catalog = ThreeEntryCatalog();
  WriteCatalog(f, catalog);
  f.term.RecordScreens(true);
  f.term.Press(kChooseA);
  f.term.Press({'x', keys::Enter, keys::Enter, keys::Enter, keys::Enter, 'x'});
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.dir.Read("A.INX"), ThreeEntryIndex(static_cast<int64_t>(catalog.size())));
  const auto& screens = f.term.ScreensAtKeys();
  // Screens are recorded one for each key answered: 0 to 4 are the main menu, 5 the build's pause,
  // 6 the search options, 7 to 9 the three entries and 10 the closing notice.
  ASSERT_GE(screens.size(), 11u);  // 5 keys of the main menu, the build's pause, the menu
  const Grid& first = screens[7];
  // The average comes from the record: 3909 downloads in 20 weeks are 195.45, shown as 195.
  EXPECT_EQ(KindRow(first), "     [Indexed Search] on:");
  EXPECT_EQ(test::Trimmed(first, 9),
            RowOf({{1, "[70000,1001]"}, {17, "Lib: 1"}, {28, "A"}, {62, "Avg/Wk: 195"}}));
  EXPECT_EQ(test::Trimmed(first, 10), RowOf({{1, "ATO68B.EXE"},
                                             {17, "Bytes: 133248, Count: 3909"},
                                             {45, "26-Oct-91"},
                                             {65, "Wks:  20"}}));
  EXPECT_EQ(test::Trimmed(first, 11), "");
  EXPECT_EQ(test::Trimmed(first, 12), "  Title   : AUTOSIG");
  EXPECT_EQ(test::Trimmed(first, 13), "  Keywords: ATO AUTOSIG FORUM");
  EXPECT_EQ(test::Trimmed(first, 15), "  A description.");
  EXPECT_EQ(first.RowBytes(25), std::string(" [ENTER]-Next Item   [ESC]-Quit   [F2]-Mark  "
                                            "[F3]-Continue Search   [HOME]-Top  "));
  // Shows which fields come from the shortened record. Library 123 appears as 23 and the count as
  // 32767. At 0 weeks the average is the count itself, and its four columns keep the last digits,
  // 2767. The file name, in contrast, is whole, although the record holds 10 characters of it.
  const Grid& second = screens[8];
  EXPECT_EQ(test::Trimmed(second, 9),
            RowOf({{1, "[71111,2222]"}, {17, "Lib:23"}, {28, "A"}, {62, "Avg/Wk:2767"}}));
  EXPECT_EQ(test::Trimmed(second, 10), RowOf({{1, "NEWFILE.ZIP"},
                                              {17, "Bytes:    512, Count:32767"},
                                              {45, "15-Mar-92"},
                                              {65, "Wks:   0"}}));
  EXPECT_EQ(test::Trimmed(second, 13), "  Keywords: NEW");
  EXPECT_EQ(test::Trimmed(second, 14), "");
  const Grid& third = screens[9];
  EXPECT_EQ(test::Trimmed(third, 15), "  Text.");
  EXPECT_EQ(test::Trimmed(third, 16), "");
  EXPECT_EQ(test::Trimmed(screens[10], 25).substr(0, 25), "..All..  Search done ... ");
}

TEST(IndexedSearchTest, KeywordSearchShowsEveryEntryWhoseFieldHoldsTheText) {
  // Entries whose keyword fields are random words, some filling the field to
  // its last column or running past it: the search after F3 shows, in order,
  // exactly the entries whose field holds the text, found one by one from
  // the index.
  std::mt19937 rng(5);
  // The words share letters and overlap, so a text such as "Q" or "P" also matches inside longer
  // words, and pairs like "Q WQ" reach across a blank. The seed is fixed, so every run has the
  // same catalog.
  const std::vector<std::string> words = {"ZIP", "ZAP", "Q", "WQ", "ZZ", "AZW", "QQZ"};
  std::vector<std::string> fields;
  std::string catalog = "Preamble\r\n";
  for (int i = 0; i < 60; ++i) {
    std::string line = "  Keywords:";
    // A line has 12 columns before the keywords and 67 for them, 79 in all. Every fifth line is
    // cut to between 79 and 84 columns: it fills the field to its end, or loses what stands
    // beyond.
    const size_t want = i % 5 == 0 ? 79 + rng() % 6 : 12 + rng() % 60;  // 79: to the last column
    while (line.size() < want) line += " " + words[rng() % words.size()];
    if (i % 5 == 0) line.resize(want);
    // Rebuilds the searched field by the format's rule, independently of the index: 67 columns
    // from column 13 on, then blanks. With the blanks, a text that ends in one, such as "ZIP ",
    // can match a last word too.
    std::string field = line.size() > 12 ? line.substr(12, 67) : "";
    field.resize(kSlotWidth, ' ');
    fields.push_back(field);
    catalog += "[7" + Right(static_cast<size_t>(i), 4) + ",1]    Lib:  1\r\n" + "F" +
               std::to_string(i) + ".ZIP  Bytes:   10, Count:    3, 01-Jan-92\r\n\r\n" +
               "  Title   : T\r\n" + line + "\r\n";
  }
  // Both after the build, where the records carry their keyword signatures,
  // and in a later run that reads the index file, where they carry none.
  std::string inx;
  for (const std::string text : {"NOSUCH", "ZAP", "Q", "ZIP ZAP", "Q WQ", "QQZ Z", "P", "Z ZIP ZAP",
                                 "ZZ ZIP", "AZW QQZ", "ZAP ZAP", "ZIP ", "WQ ZZ ZAP Q"}) {
    std::vector<std::string> expected;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].find(text) != std::string::npos) expected.push_back("[7" + Right(i, 4) + ",1]");
    }
    // The order matters: the pass without a file builds the index and keeps its bytes in `inx`,
    // which the second pass then uses as the file of an earlier run.
    for (const bool fromFile : {false, true}) {
      const std::string how =
          text + (fromFile ? ", index read from its file" : ", after the build");
      Flow f;
      WriteCatalog(f, catalog);
      if (fromFile) f.dir.Write("A.INX", inx);
      f.term.RecordScreens(true);
      f.term.Press(kChooseA);
      if (!fromFile) f.term.Press('x');         // the build's pause
      f.term.Press({keys::Down, keys::Enter});  // Keyword
      f.term.Type(text);
      f.term.Press(keys::Enter);
      // One F3 leaves each expected entry, and the last one leads to the notice. A missing or
      // surplus match shifts the screens and shows in the comparison below.
      for (size_t k = 0; k < expected.size(); ++k) f.term.Press(keys::F3);
      f.term.Press('x');  // the notice
      f.Run();
      if (!fromFile) inx = f.dir.Read("A.INX");
      const auto& screens = f.term.ScreensAtKeys();
      ASSERT_GE(screens.size(), expected.size() + 1) << how;
      std::vector<std::string> shown;
      // The notice is the last screen recorded, and the entries are the expected.size() screens
      // before it. When nothing is expected, the loop does not run and `shown` stays empty.
      for (size_t k = screens.size() - 1 - expected.size(); k + 1 < screens.size(); ++k) {
        EXPECT_EQ(KindRow(screens[k]), "     [Indexed Search] on:") << how;
        shown.push_back(screens[k].RowBytes(9).substr(0, 9));
      }
      EXPECT_EQ(shown, expected) << how;
      EXPECT_NE(screens.back().RowBytes(25).find("Search done"), std::string::npos) << how;
    }
  }
}

TEST(PairSignatureTest, ATextInAFieldHasAllItsPairBitsThere) {
  // Random fields of a few letters and blanks, and every piece of each that
  // ends in a non-blank: the piece's bits are among the field's.
  std::mt19937 rng(11);
  const std::string alphabet = "AB Z9";
  int checked = 0;
  for (int round = 0; round < 200; ++round) {
    std::string field(inx::kKeywords.width, ' ');
    const size_t used = rng() % (field.size() + 1);
    for (size_t i = 0; i < used; ++i) field[i] = alphabet[rng() % alphabet.size()];
    const uint64_t bits = PairSignature(field);
    for (size_t at = 0; at < field.size(); ++at) {
      for (size_t n = 1; at + n <= field.size(); ++n) {
        const std::string piece = field.substr(at, n);
        if (piece.back() == ' ') continue;
        EXPECT_EQ(PairSignature(piece) & ~bits, 0u) << "\"" << piece << "\" in \"" << field << "\"";
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 10000);
  // Blanks at the end add nothing; a text of one byte has no bits.
  EXPECT_EQ(PairSignature("AB ZZ   "), PairSignature("AB ZZ"));
  EXPECT_EQ(PairSignature("Q"), 0u);
  EXPECT_NE(PairSignature("QZ"), 0u);
}

// A ready index from an earlier run in a fresh directory, up to the main menu.
void StartWithIndex(Flow& f, const std::string& catalog, const std::string& inx) {
  WriteCatalog(f, catalog);
  f.dir.Write("A.INX", inx);
  f.Run();
}

// Visits A.CAT straight from the main menu's state, with these keys: how
// the visit ended, or nothing when it waited for a key beyond them.
std::optional<VisitEnd> VisitA(Flow& f, std::initializer_list<KeyCode> keys) {
  f.scriptEnded = false;
  f.term.Press(keys);
  try {
    return VisitCatalog(f.ctx, 5, VisitStart::kOptions);
  } catch (const ScriptEnded&) {
    f.scriptEnded = true;
  }
  return std::nullopt;
}

TEST(IndexedSearchTest, ALaterRunSearchesTheIndexWithoutBuilding) {
  const std::string catalog = ThreeEntryCatalog();
  const std::string inx = ThreeEntryIndex(static_cast<int64_t>(catalog.size()));
  Flow f;
  WriteCatalog(f, catalog);
  f.dir.Write("A.INX", inx);
  f.term.RecordScreens(true);
  f.term.Press(kChooseA);
  f.term.Press(keys::Enter);  // View All, straight away
  f.Run();
  EXPECT_EQ(KindRow(f.grid()), "     [Indexed Search] on:");
  EXPECT_EQ(f.Text(12, 1, 19), "  Title   : AUTOSIG");
  // Not one recorded screen may show the build's title, so the index was really taken from the
  // file and not made again with the same bytes.
  for (const Grid& g : f.term.ScreensAtKeys()) {
    EXPECT_EQ(g.RowBytes(10).find("Creating Index"), std::string::npos);
  }
  EXPECT_EQ(f.dir.Read("A.INX"), inx);
}

TEST(IndexedSearchTest, AnIndexFileChangedDuringTheRunIsReadAgain) {
  const std::string catalog = ThreeEntryCatalog();
  const std::string inx = ThreeEntryIndex(static_cast<int64_t>(catalog.size()));
  // The same index with LAST in the first entry's keywords as well.
  std::string changed = inx;
  // Byte 108 starts the first entry's record and its keywords begin 27 bytes in, so "ATO " becomes
  // "LAST". Four bytes replace four, which leaves every other field in its place.
  changed.replace(108 + 27, 4, "LAST");
  Flow f;
  WriteCatalog(f, catalog);
  f.dir.Write("A.INX", inx);
  f.term.Press(kChooseA);
  f.term.Press({keys::Down, keys::Enter});  // Keyword
  // Typed in lower case, it finds the upper-case LAST. At first the third entry is the one match.
  f.term.Type("last");
  f.term.Press(keys::Enter);  // the third entry
  f.term.Press(keys::Esc);    // SEARCH OPTIONS again
  // The file is changed at the wait in SEARCH OPTIONS, after the first search has loaded the
  // index. If the search went on with the loaded records, it would not find the first entry.
  f.term.AtNextKey([&] { f.dir.Write("A.INX", changed); });
  for (int i = 0; i < 5; ++i) f.term.Press(keys::Down);
  f.term.Press(keys::Enter);  // CONTINUE SAME
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Text(9, 1, 13), "[70000,1001] ");  // the first entry matches now
}

TEST(IndexedSearchTest, HeaderCountsThatDisagreeWithTheFile) {
  const std::string catalog = ThreeEntryCatalog();
  const std::string inx = ThreeEntryIndex(static_cast<int64_t>(catalog.size()));
  // A count of -1 is not above any limit: the file's records are searched.
  Flow minus;
  // Bytes 102 and 103 of the header are its record count; everything around them is kept, so the
  // stamp and size still match the catalog.
  StartWithIndex(minus, catalog, inx.substr(0, 102) + Le16(-1) + inx.substr(104));
  VisitA(minus, {keys::Enter});
  EXPECT_EQ(KindRow(minus.grid()), "     [Indexed Search] on:");
  EXPECT_EQ(minus.Text(12, 1, 19), "  Title   : AUTOSIG");
  // 32767 is above every limit: sequential search.
  Flow big;
  StartWithIndex(big, catalog, inx.substr(0, 102) + Le16(32767) + inx.substr(104));
  EXPECT_EQ(big.ctx.catalogs[0].indexState, IndexState::kUnusable);
  VisitA(big, {keys::Enter});
  EXPECT_EQ(KindRow(big.grid()), "  [Sequential Search] on:");
  EXPECT_EQ(big.Text(12, 1, 19), "  Title   : AUTOSIG");
  // A file cut inside its second entry record searches the first entry only.
  Flow cut;
  // Two whole records remain, the header and the first entry, and 50 bytes of the second entry,
  // which are dropped. The second Enter therefore goes straight to the notice.
  StartWithIndex(cut, catalog, inx.substr(0, 108 * 2 + 50));
  VisitA(cut, {keys::Enter, keys::Enter});
  EXPECT_EQ(cut.Row(25).substr(0, 25), "..All..  Search done ... ");
}

TEST(IndexedSearchTest, EntriesOutsideTheCatalogAreReportedNeverShown) {
  const std::string catalog = ThreeEntryCatalog();
  const int64_t size = static_cast<int64_t>(catalog.size());
  struct Case {
    int64_t offset;
    int length;
    int loc;
  };
  for (const Case& c : {Case{size + 1, 10, 8}, Case{-5, 10, 8}, Case{0x7FFFFFFF, 10, 8},
                        Case{23, -4, 9}, Case{23, 1, 9}, Case{size - 3, 10, 9}}) {
    Flow f;
    StartWithIndex(f, catalog,
                   HeaderBytes("920315102030", " 2", 0, 2, size) +
                       RecordBytes("[70000,1001] ", "X", " 1", "", 0, 0, 0, c.length, c.offset));
    VisitA(f, {keys::Enter});
    EXPECT_TRUE(f.ctx.err.FatalError) << c.offset;
    EXPECT_EQ(static_cast<int>(f.ctx.err.ProgramLoc), c.loc) << c.offset;
    EXPECT_EQ(f.ctx.err.ErrorCode, dos::kInputPastEnd) << c.offset;
    EXPECT_EQ(f.Row(9), "") << "nothing of the entry is shown";
  }
  // The whole run: the report of the location at the end.
  Flow f;
  WriteCatalog(f, catalog);
  f.dir.Write("A.INX", HeaderBytes("920315102030", " 2", 0, 2, size) +
                           RecordBytes("[1]", "X", " 1", "", 0, 0, 0, 10, size + 100));
  f.term.Press(kChooseA);
  f.term.Press(keys::Enter);
  f.Run();
  ExpectReport(f, 8, dos::kInputPastEnd, "whole run");
}

// Every way a line can end, and every way the file can: the indexed display
// shows each entry from its third line on exactly as the sequential search
// does, its last line whole.
TEST(IndexedSearchTest, EntriesReadBackWholeWhateverTheLineEnds) {
  struct Case {
    const char* what;
    std::string eol;
    std::string end;  // after the last line: its line end, a ^Z, or nothing
  };
  // Three line ends, each with a final line end, with a ^Z after it, and with nothing after the
  // last text. The last form leaves no empty line at the end, so the length of the last entry is
  // found in another way there.
  const std::vector<Case> cases = {
      {"CR LF", "\r\n", "\r\n"}, {"CR LF, ^Z", "\r\n", "\r\n\x1A"}, {"CR LF, no end", "\r\n", ""},
      {"LF", "\n", "\n"},        {"LF, ^Z", "\n", "\n\x1A"},        {"LF, no end", "\n", ""},
      {"CR", "\r", "\r"},        {"CR, ^Z", "\r", "\r\x1A"},        {"CR, no end", "\r", ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = {"Preamble",
                                            "[70000,1001]    Lib:  1",
                                            "E1.ZIP/Bin      Bytes:   1000, Count:   10, 01-Jan-92",
                                            "",
                                            "  Title   : One",
                                            "  Keywords: ONE",
                                            "  E1 LAST LINE",
                                            "[70000,1002]    Lib:  2",
                                            "E2.ZIP/Bin      Bytes:   2000, Count:   20, 01-Jan-92",
                                            "",
                                            "  Title   : Two",
                                            "  Keywords: TWO",
                                            "  E2 LAST LINE"};
    std::string catalog;
    for (size_t i = 0; i < lines.size(); ++i)
      catalog += lines[i] + (i + 1 < lines.size() ? c.eol : c.end);
    // The entry screens of a View All, indexed (after the build) and sequential.
    std::vector<std::vector<std::string>> shown[2];
    for (const bool indexed : {true, false}) {
      Flow f;
      WriteCatalog(f, catalog);
      // An index file too large for the limit makes the catalog's index unusable, which forces the
      // sequential search without changing the catalog.
      if (!indexed) test::WriteTooLargeIndex(f.dir, "A.CAT");
      f.term.RecordScreens(true);
      f.term.Press(kChooseA);
      if (indexed) f.term.Press('x');                         // the build's pause
      f.term.Press({keys::Enter, keys::Enter, keys::Enter});  // View All, both entries
      f.Run();
      const auto& screens = f.term.ScreensAtKeys();
      ASSERT_GE(screens.size(), 2u) << c.what;
      // Each entry is answered by one key, so the last two recorded screens are the two entries on
      // either path, with or without the build's pause.
      for (size_t k = screens.size() - 2; k < screens.size(); ++k) {
        EXPECT_EQ(KindRow(screens[k]),
                  indexed ? "     [Indexed Search] on:" : "  [Sequential Search] on:")
            << c.what;
        std::vector<std::string> rows;
        for (int r = 11; r <= 22; ++r) rows.push_back(test::Trimmed(screens[k], r));
        shown[indexed ? 0 : 1].push_back(rows);
      }
    }
    ASSERT_EQ(shown[0].size(), 2u) << c.what;
    // Row 11 holds an entry's third line, so element 3 is row 14, the sixth and last line.
    // Comparing the two searches alone would not notice a line that both cut short.
    EXPECT_EQ(shown[0][0][3], "  E1 LAST LINE") << c.what;
    EXPECT_EQ(shown[0][1][3], "  E2 LAST LINE") << c.what;
    EXPECT_EQ(shown[0], shown[1]) << c.what;
  }
}

// The index record keeps 10 characters of a file name, but the indexed
// display shows the name as the entry's own file line has it, up to its "/"
// (or its first blank) within the 16 columns before "Bytes:", as the
// sequential search shows it; the description file holds it as shown.
TEST(IndexedSearchTest, FileNamesAreShownAsTheEntryHasThem) {
  struct Case {
    std::string columns;  // columns 1 to 16 of the file line
    std::string name;     // as shown
  };
  for (const Case& c :
       {Case{"ATO68B.EXE/Bin", "ATO68B.EXE"}, Case{"OZCIS35.ZIP/Bin", "OZCIS35.ZIP"},
        Case{"NEWFILE.ZIP", "NEWFILE.ZIP"}, Case{"README.1ST.TXT/A", "README.1ST.TXT"},
        Case{"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"}, Case{"/Bin", ""}}) {
    std::string fileLine = c.columns;
    // Padding to 16 columns puts "Bytes:" at column 17 for each name. "README.1ST.TXT/A" and the
    // 16 letters fill the columns completely, so no blank separates them from it.
    fileLine.resize(16, ' ');
    fileLine += "Bytes: 133248, Count: 3909, 26-Oct-91";
    Flow f;
    WriteCatalog(f, test::CrLf({"[70000,1001]    Lib:  1", fileLine, "", "  Title   : T"}));
    f.term.Press(kChooseA);
    f.term.Press({'x', keys::Enter});    // the build's pause, View All
    f.term.Press({keys::F2, keys::F9});  // mark it, end the run
    f.term.RecordScreens(true);
    f.Run();
    ASSERT_GE(f.term.ScreensAtKeys().size(), 2u) << c.name;
    const Grid& entry = f.term.ScreensAtKeys().back();  // at F9
    EXPECT_EQ(KindRow(entry), "     [Indexed Search] on:") << c.name;
    std::string shown = c.name;
    shown.resize(16, ' ');
    shown += "Bytes: 133248, Count: 3909";
    EXPECT_EQ(entry.RowBytes(10).substr(0, shown.size()), shown) << c.name;
    // The description file must hold row 10 as a line of its own, all 79 columns with their
    // blanks, which is why the CR LF on both sides belongs to the text searched for.
    EXPECT_NE(f.dir.Read("RIDEDIZU.DES").find("\r\n" + entry.RowBytes(10).substr(0, 79) + "\r\n"),
              std::string::npos)
        << c.name;
  }
}

// An entry of 20 lines whose last is the blank line before the next entry:
// the indexed display reads it without that line's line end, so row 22 shows
// line 19, the last line before the separator.
TEST(IndexedSearchTest, TheSeparatorOfALongEntryIsNotRead) {
  for (const std::string eol : {"\r\n", "\n"}) {
    std::string catalog = "[70000,1001]    Lib:  1" + eol +
                          "E1.ZIP/Bin      Bytes:   1000, Count:   10, 01-Jan-92" + eol;
    for (int line = 3; line <= 19; ++line) catalog += "  line " + std::to_string(line) + eol;
    catalog += eol + "[70000,1002]    Lib:  2" + eol + "E2.ZIP/Bin" + eol;
    Flow f;
    WriteCatalog(f, catalog);
    f.term.Press(kChooseA);
    f.term.Press({'x', keys::Enter});  // the build's pause, View All
    f.Run();
    EXPECT_EQ(KindRow(f.grid()), "     [Indexed Search] on:");
    EXPECT_EQ(f.Row(21), "  line 13");
    EXPECT_EQ(f.Row(22), "  line 19") << (eol == "\n" ? "LF" : "CR LF");
  }
}

TEST(IndexedSearchTest, RandomRecordsBehindAValidHeaderNeverCrash) {
  const std::string catalog = ThreeEntryCatalog();
  const int64_t size = static_cast<int64_t>(catalog.size());
  for (uint32_t seed : {1u, 7u, 42u, 1234u}) {
    std::string records;
    uint32_t x = seed;
    for (int i = 0; i < 3 * 108; ++i) {
      // A fixed generator in unsigned 32-bit arithmetic, where overflow simply wraps. The same
      // seed gives the same bytes on each run, so a failure can be repeated from the seed in the
      // message.
      x = x * 1103515245u + 12345u;
      records += static_cast<char>(x >> 16);
    }
    Flow f;
    WriteCatalog(f, catalog);
    f.dir.Write("A.INX", HeaderBytes("920315102030", " 4", 0, 4, size) + records);
    f.term.Press(kChooseA);
    f.term.Press(keys::Enter);
    for (int i = 0; i < 5; ++i) f.term.Press(keys::Enter);
    f.term.Press(keys::Esc);
    f.Run();
    // Either the search went through (back at the main menu, or ended) or a
    // location of the entry display was reported.
    if (f.ctx.err.FatalError) {
      EXPECT_TRUE(f.ctx.err.ProgramLoc == ProgramLocation::kSeekEntry ||
                  f.ctx.err.ProgramLoc == ProgramLocation::kReadEntry)
          << seed;
    } else {
      EXPECT_TRUE(f.scriptEnded || f.status == 0) << seed;
    }
  }
}

// The three-entry index with one field of record `k` replaced: 4 bytes at
// `at` of the record (the offset, 104) or 2 (the length, 102).
std::string WildIndex(int64_t catalogSize, int k, size_t at, int64_t value) {
  std::string inx = ThreeEntryIndex(catalogSize);
  const std::string bytes = at == 104 ? Le32(value) : Le16(static_cast<int>(value));
  inx.replace(static_cast<size_t>(k) * 108 + at, bytes.size(), bytes);
  return inx;
}

// View All from start-up over an index whose header matches A.CAT: the
// screens at every key wait until the script ends.
void ViewAllThrough(Flow& f, const std::string& catalog, const std::string& inx, int enters) {
  WriteCatalog(f, catalog);
  f.dir.Write("A.INX", inx);
  f.term.Press(kChooseA);
  for (int i = 0; i < enters; ++i) f.term.Press(keys::Enter);
  f.term.RecordScreens(true);
  f.Run();
}

// An index with a valid header and a record that points outside its catalog
// ends this run with the report of the entry display, as always; the next
// run does not meet it again (which would be for ever), but builds the index
// afresh and searches it.
TEST(IndexedSearchTest, AnIndexPointingOutsideItsCatalogIsBuiltAgainInTheNextRun) {
  const std::string catalog = ThreeEntryCatalog();
  const auto size = static_cast<int64_t>(catalog.size());
  struct Case {
    const char* what;
    int record;
    size_t field;
    int64_t value;
    const char* report;
  };
  const char* past8 = " [Program Loc  8]  DOS error: Input past end";
  const char* past9 = " [Program Loc  9]  DOS error: Input past end";
  for (const Case& c : {Case{"an offset far beyond the end", 1, 104, 0x7FFFFF00, past8},
                        Case{"a negative offset", 1, 104, -1, past8},
                        Case{"an offset just past the end", 3, 104, size + 1, past8},
                        Case{"a length beyond the end", 1, 102, 32767, past9},
                        Case{"a length below one line end", 2, 102, 1, past9}}) {
    SCOPED_TRACE(c.what);
    Flow first;
    // View All, then Enter at each entry shown before the wild one, and at the report.
    ViewAllThrough(first, catalog, WildIndex(size, c.record, c.field, c.value), c.record + 1);
    ASSERT_FALSE(first.scriptEnded);
    EXPECT_EQ(first.status, 1);
    EXPECT_TRUE(test::ShowedMessage(first, c.report));
    const std::string left = first.dir.Read("A.INX");
    ASSERT_EQ(left.size(), 108u);
    FileStamp stamp;
    ASSERT_EQ(first.platform.Stat("A.CAT", stamp), dos::kOk);
    EXPECT_EQ(IndexStateOf(DecodeIndexHeader(left), stamp, first.ctx.EntryLimit),
              IndexState::kNone);

    // The next run, in the same files: the visit builds, then View All shows
    // the three entries from the new index.
    Flow next;
    WriteCatalog(next, catalog);
    next.dir.Write("A.INX", left);
    next.term.Press(kChooseA);
    next.term.Press({'x', keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter});
    next.term.RecordScreens(true);
    next.Run();
    ASSERT_TRUE(next.scriptEnded);
    EXPECT_FALSE(next.ctx.err.FatalError);
    const std::vector<Grid>& screens = next.term.ScreensAtKeys();
    // The main menu's five keys, the build, SEARCH OPTIONS, three entries, the notice.
    ASSERT_EQ(screens.size(), 11u);
    EXPECT_EQ(test::Trimmed(screens[5], 10),
              "                       Creating Index File For A.CAT");
    const char* titles[] = {"  Title   : AUTOSIG", "  Title   : New", "  Title   : Last"};
    for (int e = 0; e < 3; ++e) {
      EXPECT_EQ(KindRow(screens[7 + e]), "     [Indexed Search] on:");
      EXPECT_EQ(test::Trimmed(screens[7 + e], 12), titles[e]);
    }
    EXPECT_TRUE(test::ShowedMessage(next, "..All..  Search done ... "));
    EXPECT_EQ(next.dir.Read("A.INX"), ThreeEntryIndex(size));
  }
}

// A catalog that the system fails to read is no fault of the index: the
// report as before, and the index stays for the next run.
TEST(IndexedSearchTest, AReadFailureLeavesTheIndexAlone) {
  const std::string catalog = ThreeEntryCatalog();
  const std::string inx = ThreeEntryIndex(static_cast<int64_t>(catalog.size()));
  int64_t entryRead = 0;
  {
    Flow probe;
    probe.platform.operationObserver = [&](std::string_view op, std::string_view file) {
      if (entryRead == 0 && op == "read" && file == "A.CAT" && probe.ctx.index.entryCount > 0) {
        entryRead = probe.platform.operationCount();
      }
    };
    ViewAllThrough(probe, catalog, inx, 1);
  }
  ASSERT_GT(entryRead, 0);
  for (const DosError error : {dos::kDeviceIo, dos::kInputPastEnd}) {
    Flow f;
    f.platform.faults = {entryRead, error};
    ViewAllThrough(f, catalog, inx, 2);
    ASSERT_FALSE(f.scriptEnded);
    EXPECT_EQ(f.ctx.err.ProgramLoc, ProgramLocation::kReadEntry);
    EXPECT_EQ(f.ctx.err.ErrorCode, error);
    EXPECT_EQ(f.dir.Read("A.INX"), inx);
  }
}

TEST(IndexedSearchTest, ACatalogReplacedWhileRunningIsIndexedAgain) {
  const std::string catalog = ThreeEntryCatalog();
  const std::string inx = ThreeEntryIndex(static_cast<int64_t>(catalog.size()));
  for (bool larger : {true, false}) {
    Flow f;
    // Start-up accepts the index as ready and the catalog is exchanged after that. The visit must
    // compare the stamps once more; offsets from the old index would point into the wrong text.
    StartWithIndex(f, catalog, inx);
    ASSERT_EQ(f.ctx.catalogs[0].indexState, IndexState::kReady);
    const std::string replaced =
        larger ? catalog + test::CrLf({"[73333,4444]    Lib:  2",
                                       "Z.ZIP/Bin       Bytes:      1, Count:    1, 01-Mar-92"})
               : test::CrLf({"[73333,4444]    Lib:  2",
                             "Z.ZIP/Bin       Bytes:      1, Count:    1, 01-Mar-92"});
    f.dir.Write("A.CAT", replaced);
    f.dir.SetTime("A.CAT", 1992, 3, 20, 10, 0, 0);
    f.term.RecordScreens(true);
    VisitA(f, {keys::Enter, 'x'});  // View All, then the key of the new build
    const std::string rebuilt = f.dir.Read("A.INX");
    // Four entries and the header make 5 records, the single entry and the header 2. The smaller
    // catalog also shows that nothing of the longer old index remains.
    EXPECT_EQ(rebuilt.size(), larger ? 5u * 108 : 2u * 108) << larger;
    EXPECT_EQ(rebuilt.substr(0, 12), "920320100000");
    EXPECT_EQ(KindRow(f.grid()), "     [Indexed Search] on:");
    EXPECT_EQ(f.Text(24, 28, 18), " View  All        ") << "the visit's rows are back";
    EXPECT_EQ(f.Text(7, 1, 32), "               Catalog Selected:");
    EXPECT_EQ(f.Text(9, 1, 12), larger ? "[70000,1001]" : "[73333,4444]");
  }
}

TEST(IndexedSearchTest, ACatalogThatDisappearedReportsLocation12) {
  const std::string catalog = ThreeEntryCatalog();
  Flow f;
  StartWithIndex(f, catalog, ThreeEntryIndex(static_cast<int64_t>(catalog.size())));
  std::filesystem::remove(f.dir.PathOf("A.CAT"));
  EXPECT_EQ(VisitA(f, {keys::Enter}), VisitEnd::kFailed);
  EXPECT_TRUE(f.ctx.err.FatalError);
  EXPECT_EQ(f.ctx.err.ProgramLoc, ProgramLocation::kOpenCatalog);
  EXPECT_EQ(f.ctx.err.ErrorCode, dos::kFileNotFound);
  EXPECT_FALSE(f.dir.Exists("A.CAT"));
}

TEST(IndexedSearchTest, FailingFileOperationsReportTheirLocations) {
  const std::string catalog = ThreeEntryCatalog();
  const std::string inx = ThreeEntryIndex(static_cast<int64_t>(catalog.size()));
  // After the catalog's stamp: the index opened, read, closed; the catalog
  // opened; the first entry positioned and read; then, after the last
  // entry, the catalog closed.
  struct Case {
    int64_t op;
    int loc;
  };
  for (const Case& c :
       {Case{2, 6}, Case{3, 6}, Case{4, 6}, Case{5, 12}, Case{6, 8}, Case{7, 9}, Case{12, 13}}) {
    Flow f;
    StartWithIndex(f, catalog, inx);
    f.platform.faults = {f.platform.operationCount() + c.op, dos::kDeviceIo};
    EXPECT_EQ(VisitA(f, {keys::Enter, keys::Enter, keys::Enter, 'x'}), VisitEnd::kFailed) << c.op;
    EXPECT_TRUE(f.ctx.err.FatalError) << c.op;
    EXPECT_EQ(static_cast<int>(f.ctx.err.ProgramLoc), c.loc) << c.op;
    EXPECT_EQ(f.ctx.err.ErrorCode, dos::kDeviceIo) << c.op;
  }
}

TEST(VisitOutcomeTest, EachWayOutOfAVisitIsItsOutcome) {
  const std::string catalog = ThreeEntryCatalog();
  const std::string inx = ThreeEntryIndex(static_cast<int64_t>(catalog.size()));
  struct Case {
    const char* how;
    std::initializer_list<KeyCode> keys;
    VisitEnd want;
  };
  const Case cases[] = {
      {"Quit in the menu (Esc)", {keys::Esc}, VisitEnd::kMainMenu},
      {"F8 in the menu", {keys::F8}, VisitEnd::kMainMenu},
      {"F9 in the menu", {keys::F9}, VisitEnd::kExitRun},
      {"F1 in the menu, the instructions left", {keys::F1, keys::Esc}, VisitEnd::kMainMenu},
      {"F8 at an entry", {keys::Enter, keys::F8}, VisitEnd::kMainMenu},
      {"F9 at an entry", {keys::Enter, keys::F9}, VisitEnd::kExitRun},
      {"F1 at an entry, the instructions left",
       {keys::Enter, keys::F1, keys::Esc},
       VisitEnd::kMainMenu},
      {"Home at an entry, then F9", {keys::Enter, keys::Home, keys::F9}, VisitEnd::kExitRun},
      {"the catalog ran out",
       {keys::Enter, keys::F3, keys::F3, keys::F3, 'x'},
       VisitEnd::kMainMenu},
  };
  for (const Case& c : cases) {
    Flow f;
    StartWithIndex(f, catalog, inx);
    EXPECT_EQ(VisitA(f, c.keys), c.want) << c.how;
    EXPECT_EQ(f.term.KeysLeft(), 0u) << c.how;
    EXPECT_FALSE(f.ctx.err.FatalError) << c.how;
  }
}

// The screen of the first entry of View All through A.CAT's index, after
// Ctrl-L there; with `replace`, the catalog replaced by a larger one of the
// same first entries between `before` and `after`: the search then builds
// the index again before it shows anything, and the visit's rows are drawn
// again from the visit's state.
struct RebuildWay {
  const char* how;
  std::vector<KeyCode> before;  // up to the replacement
  std::vector<KeyCode> after;   // from there to the first entry
};

Grid FirstEntryScreen(const RebuildWay& way, bool replace) {
  const std::string catalog = ThreeEntryCatalog();
  Flow f;
  WriteCatalog(f, catalog);
  f.dir.Write("A.INX", ThreeEntryIndex(static_cast<int64_t>(catalog.size())));
  for (KeyCode key : way.before) f.term.Press(key);
  if (replace) {
    f.term.AtNextKey([&f, &catalog] {
      f.dir.Write("A.CAT", catalog + test::CrLf({"[73333,4444]    Lib:  2",
                                                 "Z.ZIP/Bin       Bytes:      1, "
                                                 "Count:    1, 01-Mar-92"}));
      // Another time of the same day: the entries' ages stay as they were.
      f.dir.SetTime("A.CAT", 1992, 3, 15, 11, 0, 0);
    });
  }
  for (KeyCode key : way.after) f.term.Press(key);
  if (replace) f.term.Press('x');  // the answer to the build's result
  f.term.Press(0x0C);              // Ctrl-L at the entry: the terminal drawn again whole
  f.Run();
  EXPECT_TRUE(f.scriptEnded) << way.how;
  EXPECT_EQ(f.dir.Read("A.INX").size(), replace ? 5u * 108 : 4u * 108) << way.how;
  EXPECT_EQ(f.term.Repaints(), 1) << way.how;
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(f.term.Shown().RowBytes(r), f.grid().RowBytes(r)) << way.how << ", row " << r;
  }
  return f.grid();
}

TEST(IndexedSearchTest, AVisitRebuiltMidSearchLooksAsWithoutTheRebuild) {
  const std::vector<KeyCode> chooseA(kChooseA);
  std::vector<KeyCode> toA(chooseA.begin(), chooseA.end() - 1);
  const RebuildWay ways[] = {
      {"chosen in the menu", chooseA, {keys::Enter}},
      {"Home at an entry",
       [&] {
         std::vector<KeyCode> keys = chooseA;
         keys.push_back(keys::Enter);
         return keys;
       }(),
       {keys::Home}},
      {"Home at the main menu", toA, {keys::Home}},
      {"the same search from the menu after Esc",
       [&] {
         std::vector<KeyCode> keys = chooseA;
         // Esc at the entry, then CONTINUE SAME (item 6).
         keys.insert(keys.end(), {keys::Enter, keys::Esc, keys::Down, keys::Down, keys::Down,
                                  keys::Down, keys::Down});
         return keys;
       }(),
       {keys::Enter}},
  };
  for (const RebuildWay& way : ways) {
    const Grid rebuilt = FirstEntryScreen(way, true);
    const Grid plain = FirstEntryScreen(way, false);
    for (int r = 1; r <= kScreenRows; ++r) {
      EXPECT_EQ(rebuilt.RowBytes(r), plain.RowBytes(r)) << way.how << ", row " << r;
      for (int col = 1; col <= kScreenCols; ++col) {
        if (rebuilt.At(r, col).attr != plain.At(r, col).attr) {
          ADD_FAILURE() << way.how << ": the attribute at " << r << "," << col;
          break;
        }
      }
    }
  }
}

TEST(IndexedSearchTest, NoRoomOnDiskSearchesSequentiallyAndWritesNothing) {
  Flow f;
  WriteCatalog(f, ThreeEntryCatalog());
  // Far below the 2048 bytes of reserve alone, so the build fails for want of disk room. The
  // sequential search needs no room and carries on.
  f.platform.diskOverride = 100;
  f.term.RecordScreens(true);
  f.term.Press(kChooseA);
  f.term.Press({'x', keys::Enter});
  f.Run();
  EXPECT_FALSE(f.dir.Exists("A.INX"));
  EXPECT_EQ(test::Trimmed(f.term.ScreensAtKeys().at(5), 19),
            RowOf({{21, " Disk Room Available:"}, {45, "       100"}}));
  EXPECT_EQ(KindRow(f.grid()), "  [Sequential Search] on:");
  EXPECT_EQ(f.Text(12, 1, 19), "  Title   : AUTOSIG");
}

TEST(IndexedSearchTest, NotACatalogLeavesTheStateForTheNextVisit) {
  Flow f;
  WriteCatalog(f, test::CrLf({"no header here"}));
  f.Run();
  // The first key answers the message and the Escapes lead back out. The state stays kNone and not
  // kUnusable, so a later visit tries the build again, for instance after the file was replaced by
  // a real catalog.
  VisitA(f, {'x', keys::Esc, keys::Esc, keys::Esc});
  EXPECT_FALSE(f.dir.Exists("A.INX"));
  EXPECT_EQ(f.ctx.catalogs[0].indexState, IndexState::kNone);
  EXPECT_FALSE(f.ctx.err.FatalError);
}

TEST(IndexedSearchTest, AReadOnlyIndexFileEndsTheRunAtLocation4) {
  Flow f;
  WriteCatalog(f, ThreeEntryCatalog());
  // The stamp and size do not match, so start-up sees no valid index and choosing the catalog
  // starts a build. That build then has to write over the read-only file.
  const std::string stale = HeaderBytes("800101000000", " 1", 0, 1, 1);
  f.dir.Write("A.INX", stale);
  // Set after the write above, which a read-only file would refuse.
  std::filesystem::permissions(f.dir.PathOf("A.INX"), std::filesystem::perms::owner_read);
  f.term.Press(kChooseA);
  f.Run();
  ExpectReport(f, 4, dos::kReadOnlyConflict, "read-only index");
  EXPECT_EQ(f.dir.Read("A.INX"), stale);
}

TEST(IndexedSearchTest, ACatalogBeyondEveryCountIsSearchedSequentially) {
  std::string catalog;
  for (int i = 0; i < 40000; ++i) catalog += "[1] Lib: 1\r\nA/B\r\n";
  Flow f;
  f.platform.memoryOverride = int64_t{1} << 40;
  WriteCatalog(f, catalog);
  f.term.Press(kChooseA);
  f.term.Press({'x', keys::Enter});
  f.Run();
  // One record: the indicator alone, without entries.
  EXPECT_EQ(f.dir.Read("A.INX").size(), 108u);
  EXPECT_EQ(KindRow(f.grid()), "  [Sequential Search] on:");
  // The sequential display shows the header line as the catalog has it, "[1] Lib: 1", and not set
  // out in the columns of the indexed display.
  EXPECT_EQ(f.Text(9, 1, 10), "[1] Lib: 1");
}

}  // namespace
}  // namespace librix
