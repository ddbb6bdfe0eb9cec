// The rate table: its file, the working rate and the download estimate.
#include "rates/rate_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "rates/config_bytes.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::ConfigRecord;
using test::DefaultRecord;
using test::Flow;
using test::FromHex;
using test::RecordOf;

const std::string kEntry = test::OneEntryCatalog();

// Six 20-byte records make exactly the 120 bytes of a whole file. Slot 5 is covered by
// DefaultRecord's default branch.
std::string DefaultFile() {
  std::string bytes;
  for (int slot = 0; slot < 6; ++slot) bytes += DefaultRecord(slot);
  return bytes;
}

// Row 25 while a report waits for its key: the 54-character message line,
// then the pause prompt.
std::string ReportRow(const std::string& text) {
  // The text may be at most 54 characters: the subtraction is unsigned, so a longer one would ask
  // for an enormous run of blanks instead of none.
  return text + std::string(54 - text.size(), ' ') + " [ENTER]  to Continue ...";
}

// A run that starts with `config` as LIBRIX.CNF (none when nullopt) and
// leaves at once from the main menu.
void RunAndLeave(Flow& f, const std::optional<std::string>& config) {
  // A run that finds no catalog ends with status 1, so one must be present before the callers can
  // expect status 0.
  f.dir.Write("A.CAT", kEntry);
  if (config) f.dir.Write("LIBRIX.CNF", *config);
  f.term.Press(keys::Esc);
  f.Run();
}

TEST(RateTableTest, WorkedEstimates) {
  const RateTable table = DefaultRateTable();
  RateTable withA = table;
  // ApplyDefaultRate works from slot 0, so copying another slot there is how a test picks a
  // different default rate.
  withA[0] = table[1];
  RateTable withD = table;
  withD[0] = table[4];
  struct Case {
    int32_t bytes;
    const RateTable* rates;
    int16_t minutes;
    int32_t costCents;
  };
  // The expected minutes are the size plus half a minute's bytes, divided by the speed and
  // truncated, plus one. For 133248 bytes at 13560: 140028 / 13560 gives 10, so 11 minutes; at
  // 2133 hundredths of a cent each, (23463 + 50) / 100 gives 235 cents. The sizes 6780 and 6779
  // lie on either side of the half minute, and size 0 is still charged one minute.
  for (const Case& c :
       {Case{133248, &table, 11, 235}, Case{133248, &withA, 80, 840}, Case{133248, &withD, 3, 114},
        Case{6780, &table, 2, 43}, Case{6779, &table, 1, 21}, Case{0, &table, 1, 21}}) {
    const DownloadEstimate e = EstimateDownload(ApplyDefaultRate(*c.rates), c.bytes);
    EXPECT_EQ(e.minutes, c.minutes) << c.bytes << " at " << (*c.rates)[0].id;
    EXPECT_EQ(e.costCents, c.costCents) << c.bytes << " at " << (*c.rates)[0].id;
  }
}

TEST(RateTableTest, CostPerMinuteAndTheSpeedFloorOfApplyDefaultRate) {
  struct Case {
    int32_t bytesPerMinute;
    int32_t centsPerHour;
    int32_t wantSpeed;
    int32_t wantCost;
  };
  // Cost per minute is in hundredths of a cent, rounded by adding half the divisor and truncating:
  // 1280 cents an hour gives (128000 + 30) / 60 = 2133. Truncation goes toward zero, so negative
  // rates are not the mirror of positive ones: -630 gives -62970 / 60 = -1049, where 630 gives
  // 1050. The last case would pass 32 bits and is held at the maximum.
  for (const Case& c :
       {Case{13560, 630, 13560, 1050}, Case{13560, 1280, 13560, 2133},
        Case{13560, 2280, 13560, 3800}, Case{13560, 0, 13560, 0},
        Case{1000, 0, 1000, 0},  // no floor above zero
        Case{0, -630, 1695, -1049}, Case{-5, 1, 1695, 2},
        Case{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 1695,
             std::numeric_limits<int32_t>::max()}}) {
    RateTable table = DefaultRateTable();
    table[0].bytesPerMinute = c.bytesPerMinute;
    table[0].centsPerHour = c.centsPerHour;
    const CurrentRate rate = ApplyDefaultRate(table);
    EXPECT_EQ(rate.bytesPerMinute, c.wantSpeed) << c.bytesPerMinute;
    EXPECT_EQ(rate.costPerMinute, c.wantCost) << c.centsPerHour;
    // The speed floor shows only in the returned rate; the table keeps the raw value, which is
    // what goes back to the file.
    EXPECT_EQ(table[0].bytesPerMinute, c.bytesPerMinute);
  }
}

TEST(RateTableTest, EstimatesStayInTheirRanges) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // bytes + half a minute would pass 32 bits; minutes are held at 32767.
  DownloadEstimate e = EstimateDownload({1695, 2133}, kMax);
  EXPECT_EQ(e.minutes, 32767);
  // The product is taken in 64 bits, as in the other expectations: 69892011 hundredths, rounded to
  // 698920 cents.
  EXPECT_EQ(e.costCents, (int64_t{2133} * 32767 + 50) / 100);
  // A charge that passes 32 bits over many minutes saturates.
  e = EstimateDownload({1695, kMax}, kMax);
  EXPECT_EQ(e.costCents, kMax);
  e = EstimateDownload({1695, kMin}, kMax);
  EXPECT_EQ(e.costCents, kMin);
  // A negative size (a damaged entry) gives a small negative time, not a wrap.
  e = EstimateDownload({13560, 2133}, -100000);
  // (-100000 + 6780) / 13560 truncates to -6, and the added minute makes it -5.
  EXPECT_EQ(e.minutes, -5);
  // -5 minutes at 2133 is -10665; adding 50 and truncating toward zero gives -106, not -107.
  EXPECT_EQ(e.costCents, -106);
}

TEST(RateTableTest, FirstRunWritesTheDefaultFile) {
  Flow f;
  RunAndLeave(f, std::nullopt);
  ASSERT_EQ(f.status, 0);
  const std::string file = f.dir.Read("LIBRIX.CNF");
  ASSERT_EQ(file.size(), 120u);
  // The literal bytes check the layout apart from the helpers: id, 11 characters of description,
  // then two little-endian numbers. F8 34 00 00 is 0x34F8 = 13560 and 00 05 00 00 is 1280.
  EXPECT_EQ(RecordOf(file, 0),
            FromHex("43 42 61 75 64 3D 32 34 30 30 20 20 F8 34 00 00 00 05 00 00"));
  EXPECT_EQ(RecordOf(file, 5),
            FromHex("45 55 73 65 72 20 44 65 66 69 6E 65 9F 06 00 00 00 00 00 00"));
  EXPECT_EQ(RecordOf(file, 1),
            FromHex("41 42 61 75 64 3D 20 33 30 30 20 20 9F 06 00 00 76 02 00 00"));
  EXPECT_EQ(RecordOf(file, 2),
            FromHex("42 42 61 75 64 3D 31 32 30 30 20 20 7C 1A 00 00 00 05 00 00"));
  EXPECT_EQ(RecordOf(file, 3), RecordOf(file, 0).replace(0, 1, "C"));
  EXPECT_EQ(RecordOf(file, 4),
            FromHex("44 42 61 75 64 3D 39 36 30 30 20 20 E0 D3 00 00 E8 08 00 00"));
  EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 13560);
  EXPECT_EQ(f.ctx.currentRate.costPerMinute, 2133);
}

TEST(RateTableTest, ShortFileEndsTheRunAtStartUp) {
  // An empty file, five whole records, and one byte short of six. An empty file is an error,
  // unlike an absent one, which gets the defaults.
  for (size_t size : {0u, 100u, 119u}) {
    Flow f;
    const std::string config = DefaultFile().substr(0, size);
    f.dir.Write("A.CAT", kEntry);
    f.dir.Write("LIBRIX.CNF", config);
    f.Run();
    // No key is pressed, so the script runs out while the report is still waiting, and the screen
    // can be examined.
    ASSERT_TRUE(f.scriptEnded) << size;
    EXPECT_EQ(f.Row(25), ReportRow(" [Program Loc  0]  DOS error: Input past end")) << size;
    EXPECT_EQ(f.AttrAt(25, 1), 0x40);
    EXPECT_EQ(f.term.Beeps(), 1);
    EXPECT_TRUE(f.ctx.err.FatalError);
    EXPECT_TRUE(f.ctx.catalogs.empty()) << "the run must end before the catalog scan";
    EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), config) << size;
  }
}

TEST(RateTableTest, ShortFileIsLeftAsItWasWhenTheRunEnds) {
  Flow f;
  const std::string config = DefaultFile().substr(0, 119);
  f.dir.Write("A.CAT", kEntry);
  f.dir.Write("LIBRIX.CNF", config);
  // Enter answers the report's pause, which lets the run go on to its end and its exit status.
  f.term.Press(keys::Enter);
  f.Run();
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(ExitReport(f.ctx), "LIBRIX.CNF: Unexpected end of file (program location 0)");
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), config);
}

TEST(RateTableTest, WholeFileIsUsedAndWrittenBack) {
  // B as the default, and a rate E with a description full of odd bytes.
  std::string config = ConfigRecord('B', "Baud=1200  ", 6780, 1280);
  for (int slot = 1; slot < 5; ++slot) config += DefaultRecord(slot);
  // The explicit length 11 is needed because the description holds a zero byte, where a plain C
  // string would stop.
  config += ConfigRecord('E', std::string("\x01\xFB\x00Zz 9 \xC4\xFF ", 11), 100, -7);
  ASSERT_EQ(config.size(), 120u);
  for (const std::string& tail : {std::string(), std::string(80, '\x55')}) {
    Flow f;
    RunAndLeave(f, config + tail);
    ASSERT_EQ(f.status, 0) << tail.size();
    EXPECT_EQ(f.ctx.rates[0].id, 'B');
    EXPECT_EQ(f.ctx.rates[5].centsPerHour, -7);
    EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 6780);
    EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), config) << "a 200-byte file comes back as its first 120";
  }
}

TEST(RateTableTest, UnreadableFileEndsTheRun) {
  {
    Flow f;
    f.dir.Write("A.CAT", kEntry);
    // A directory under the file's name makes the read fail even where file permissions would not
    // stop the user.
    std::filesystem::create_directory(f.dir.PathOf("LIBRIX.CNF"));
    f.Run();
    ASSERT_TRUE(f.scriptEnded);
    EXPECT_EQ(f.Row(25), ReportRow(" [Program Loc  0]  DOS error: Access denied"));
    EXPECT_TRUE(std::filesystem::is_directory(f.dir.PathOf("LIBRIX.CNF")));
  }
  // Opening, reading and closing the file are the run's first counted file
  // operations; each failure is reported at location 0.
  struct Case {
    int64_t failAt;
    DosError error;
    const char* text;
  };
  for (const Case& c :
       {Case{1, dos::kDeviceIo, "Device I/O error"}, Case{2, dos::kMediaError, "Disk media error"},
        Case{3, dos::kDriveNotReady, "Drive not ready"}}) {
    Flow f;
    f.dir.Write("A.CAT", kEntry);
    f.dir.Write("LIBRIX.CNF", DefaultFile());
    // The fault strikes the operation with this number, so an added file operation before the
    // rates are loaded would shift all three cases.
    f.platform.faults = {c.failAt, c.error};
    f.term.Press(keys::Enter);
    f.Run();
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.ctx.err.ProgramLoc, ProgramLocation::kLoadRates) << c.failAt;
    EXPECT_EQ(f.ctx.err.ErrorCode, c.error) << c.failAt;
    // Even a failure on closing, after the bytes were read, must leave the file as it was.
    EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), DefaultFile());
  }
}

TEST(RateTableTest, SpeedFloorAtStartUpLeavesSlotZeroAlone) {
  std::string config = ConfigRecord('C', "Slow       ", 1200, 1280);
  for (int slot = 1; slot < 6; ++slot) config += DefaultRecord(slot);
  Flow f;
  RunAndLeave(f, config);
  ASSERT_EQ(f.status, 0);
  // Start-up has a stricter floor than ApplyDefaultRate, which lets 1000 through: here a positive
  // 1200 is raised to 1695 as well.
  EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 1695);
  // At 1695 the estimate is 80 minutes; the file's own 1200 would have given 112.
  EXPECT_EQ(EstimateDownload(f.ctx.currentRate, 133248).minutes, 80);
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), config);
}

TEST(RateTableTest, NegativeAndZeroRatesFromTheFile) {
  struct Case {
    int32_t bytesPerMinute;
    int32_t centsPerHour;
    int32_t wantCostPerMinute;
  };
  // The speeds all end at 1695, but the charges keep their sign: -1280 gives (-128000 + 30) / 60 =
  // -2132, and -1 gives -70 / 60 = -1.
  for (const Case& c : {Case{0, 0, 0}, Case{-13560, -1280, -2132},
                        Case{std::numeric_limits<int32_t>::min(), -1, -1}}) {
    std::string config = ConfigRecord('D', "Damaged    ", c.bytesPerMinute, c.centsPerHour);
    for (int slot = 1; slot < 6; ++slot) config += DefaultRecord(slot);
    Flow f;
    RunAndLeave(f, config);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.ctx.currentRate.bytesPerMinute, 1695) << c.bytesPerMinute;
    EXPECT_EQ(f.ctx.currentRate.costPerMinute, c.wantCostPerMinute) << c.centsPerHour;
    // The damaged values are written back unchanged, not replaced by the working rate.
    EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), config);
  }
}

}  // namespace
}  // namespace librix
