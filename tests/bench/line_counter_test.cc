// The line counter against the line reader itself: over tables of line-end
// shapes, generated catalogs, random files with long lines, the fuzz corpus
// and the samples, at several buffer sizes and ways of feeding, every count
// must be the one the line-by-line pass reaches.
#include "line_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/line_reader.h"
#include "catalog/whole_lines.h"
#include "catalog_generator.h"
#include "support/flow.h"

namespace librix {
namespace {

// What the pass has counted after some lines, as the reader delivers them.
struct PassState {
  int64_t lines = 0;
  int64_t bytePos = 0;
  int64_t headers = 0;
  HeaderMark last;
  HeaderMark previous;
};

bool Same(const HeaderMark& a, const HeaderMark& b) {
  return a.offset == b.offset && (a.offset < 0 || a.line == b.line);
}

::testing::AssertionResult Matches(const PassState& want, const LineTally& got) {
  if (want.lines == got.lines && want.bytePos == got.bytePos && want.headers == got.headers &&
      Same(want.last, got.last) && Same(want.previous, got.previous)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "pass: lines " << want.lines << " bytePos " << want.bytePos << " headers "
         << want.headers << " last " << want.last.offset << "/" << want.last.line << " previous "
         << want.previous.offset << "/" << want.previous.line << "; counter: lines " << got.lines
         << " bytePos " << got.bytePos << " headers " << got.headers << " last " << got.last.offset
         << "/" << got.last.line << " previous " << got.previous.offset << "/" << got.previous.line;
}

struct ReaderRun {
  std::vector<PassState> states;  // states[k]: after k lines
  std::vector<HeaderMark> marks;
  bool readFailed = false;
};

// The line-by-line pass's counting, over the lines the reader delivers.
ReaderRun ReadWithReader(const std::string& bytes, size_t bufferBytes, int64_t failAt = 0) {
  test::TempDir dir;
  dir.Write("T.CAT", bytes);
  Platform platform(dir.path());
  platform.faults.failAt = failAt;
  LineReader reader(platform, bufferBytes);
  ReaderRun run;
  PassState state;
  run.states.push_back(state);
  for (;;) {
    int16_t endFlag = 0;
    const std::string_view line = reader.ReadLine("T.CAT", endFlag);
    if (endFlag != 0) break;
    ++state.lines;
    if (!line.empty() && line[0] == '[') {
      state.previous = state.last;
      state.last = HeaderMark{state.bytePos, state.lines};
      ++state.headers;
      run.marks.push_back(state.last);
    }
    state.bytePos += static_cast<int64_t>(line.size()) + reader.LineEndBytes();
    run.states.push_back(state);
  }
  run.readFailed = reader.ReadFailed();
  return run;
}

// The counter fed `bytes` in chunks of `chunk` bytes (0: all at once; a
// negative chunk: random sizes up to -chunk).
LineTally Count(const std::string& bytes, size_t pieceBytes, long chunk, bool wide = true,
                std::vector<HeaderMark>* marks = nullptr) {
  LineCounter counter(pieceBytes);
  counter.UseWideCompare(wide);
  counter.RecordMarks(marks);
  std::mt19937 rng(static_cast<unsigned>(bytes.size()));
  size_t at = 0;
  while (at < bytes.size()) {
    size_t n = bytes.size() - at;
    if (chunk > 0) n = std::min<size_t>(n, static_cast<size_t>(chunk));
    if (chunk < 0) n = std::min<size_t>(n, 1 + rng() % static_cast<size_t>(-chunk));
    EXPECT_EQ(counter.Feed(std::string_view(bytes).substr(at, n)), n);
    at += n;
  }
  counter.Finish();
  return counter.tally();
}

// Every way of feeding, at one buffer size, gives the pass's final counts
// and header lines.
void ExpectSameCounts(const std::string& bytes, size_t bufferBytes, const std::string& what) {
  const ReaderRun pass = ReadWithReader(bytes, bufferBytes);
  for (const long chunk : {0L, 1L, 3L, 64L, 65L, 4096L, -200L}) {
    for (const bool wide : {true, false}) {
      std::vector<HeaderMark> marks;
      EXPECT_TRUE(Matches(pass.states.back(), Count(bytes, bufferBytes, chunk, wide, &marks)))
          << what << ", buffer " << bufferBytes << ", chunk " << chunk << (wide ? "" : " narrow");
      ASSERT_EQ(marks.size(), pass.marks.size()) << what;
      for (size_t k = 0; k < marks.size(); ++k) {
        ASSERT_TRUE(Same(marks[k], pass.marks[k])) << what << ", header " << k;
      }
    }
  }
}

TEST(LineCounterTest, LineEndShapes) {
  const std::string z = "\x1A";
  const std::vector<std::pair<const char*, std::string>> shapes = {
      {"CR LF lines and the extra empty line", "a\r\nb\r\nc\r\n"},
      {"a final ^Z", "[a\r\nb\r\n" + z},
      {"a last line without a line end", "a\r\n[abc"},
      {"a last line cut at its ^Z", "a\r\nabc" + z + "junk\r"},
      {"a ^Z before the last line end is a character", "a" + z + "b\r\n[c\r\n"},
      {"a last line that is only a ^Z and more", "[x\r\n" + z + "[y"},
      {"LF alone", "[ab\n[cd\n\n"},
      {"CR alone, then a header", "ab\r[cd\r[X"},
      {"CR CR LF", "a\r\r\n[b"},
      {"LF CR", "a\n\r[b\n\r"},
      {"empty lines only", "\r\n\r\n"},
      {"a single ^Z", z},
      {"a single [", "["},
      {"an empty file", ""},
      {"a CR as the last byte", "[abc\r"},
      {"a CR LF split by every buffer size", "[abcdef\r\n[ghijkl\r\n[m\r\nn"},
      {"a line longer than the buffer, in pieces", "abcdefghij\r\n[k\r\n"},
      {"a piece that ends where a [ begins the next piece", "abc[defg[hij\r\n"},
      {"a line of exactly the buffer, then CR LF", "[bcd\r\nx"},
      {"a long last line without a line end", "[bcdefghij"},
      {"a long last line ending in ^Z", "[bcdefgh" + z + "ij"},
      {"a long line of CRs and LFs after it", "[bcdefgh\r\r\n\n\r[z"},
      {"a piece of 65 bytes, then a [ that begins a piece counted in blocks",
       std::string(65, 'x') + "[" + std::string(200, 'y') + "\r\n[z\r\n" + std::string(130, 'w')},
  };
  for (const auto& [what, bytes] : shapes) {
    for (const size_t buffer : {4, 5, 7, 8, 16, 63, 64, 65, 4096}) {
      ExpectSameCounts(bytes, buffer, what);
    }
  }
}

// A random file of catalog-like lines: every kind of line end, headers after
// each of them, ^Z here and there, and now and then a line longer than the
// buffer.
std::string MixedFile(unsigned seed, size_t longLine) {
  std::mt19937 rng(seed);
  const char* const ends[] = {"\r\n", "\n", "\r", "\r\n", "\r\n"};
  std::string bytes;
  const int lines = 50 + static_cast<int>(rng() % 400);
  for (int k = 0; k < lines; ++k) {
    size_t length = rng() % 30;
    if (rng() % 40 == 0) length = longLine + rng() % (2 * longLine + 3);
    std::string text(length, 'x');
    for (char& c : text) c = "ab [\x1A\r"[rng() % 12 % 6];
    if (rng() % 3 == 0) text.insert(0, "[");
    bytes += text + ends[rng() % 5];
  }
  if (rng() % 2)
    bytes += "[tail" + std::string(rng() % 2 ? "\x1A"
                                               "junk"
                                             : "");
  return bytes;
}

TEST(LineCounterTest, RandomFilesWithLongLines) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const size_t buffer = seed % 3 == 0 ? 64 + seed % 7 : 4 + seed % 60;
    ExpectSameCounts(MixedFile(seed, buffer), buffer, "seed " + std::to_string(seed));
  }
  // Long lines beside a buffer of the real size, fed as the reader reads.
  const std::string big = MixedFile(99, LineReader::kBufferBytes);
  const ReaderRun pass = ReadWithReader(big, LineReader::kBufferBytes);
  EXPECT_TRUE(Matches(pass.states.back(), Count(big, LineReader::kBufferBytes, 65536)));
}

TEST(LineCounterTest, GeneratedCatalogs) {
  for (const bool lf : {false, true}) {
    bench::GeneratorOptions options;
    options.entries = 3000;
    options.seed = 5;
    options.unixLineEnds = lf;
    options.finalCtrlZ = !lf;
    std::ostringstream out;
    bench::WriteCatalog(out, options);
    const std::string bytes = out.str();
    for (const size_t buffer : {64, 4096, 256 * 1024}) {
      const ReaderRun pass = ReadWithReader(bytes, buffer);
      ASSERT_EQ(pass.states.back().headers, 3000);
      for (const long chunk : {0L, 4096L, 65543L, -10000L}) {
        for (const bool wide : {true, false}) {
          EXPECT_TRUE(Matches(pass.states.back(), Count(bytes, buffer, chunk, wide)))
              << (lf ? "LF" : "CR LF") << ", buffer " << buffer << ", chunk " << chunk;
        }
      }
    }
  }
}

TEST(LineCounterTest, FuzzCorpusAndSamples) {
  namespace fs = std::filesystem;
  int files = 0;
  for (const char* dir : {"fuzz/corpus/catalog", "samples"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(LIBRIX_SOURCE_DIR) / dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      for (const size_t buffer : {16, 4096}) {
        ExpectSameCounts(bytes, buffer, entry.path().filename().string());
      }
      ++files;
    }
  }
  EXPECT_GE(files, 10);
}

TEST(LineCounterTest, StopsAtEveryLineWithThePassCounts) {
  // Stopped at line L, the counter has what the pass has after L lines, and
  // has taken the bytes up to the next line; fed on, it ends the same.
  for (const size_t buffer : {5, 64, 4096}) {
    const std::string bytes = MixedFile(7, buffer);
    const ReaderRun pass = ReadWithReader(bytes, buffer);
    const int64_t total = pass.states.back().lines;
    for (int64_t line = 1; line < total; ++line) {
      LineCounter counter(buffer);
      const size_t taken = counter.Feed(bytes, line);
      if (counter.tally().lines < line) {
        // A line ended by the file's last byte, a CR: it waits for the next
        // byte, and the caller who knows that a line starts there says so.
        ASSERT_EQ(taken, bytes.size());
        ASSERT_EQ(bytes.back(), '\r');
        ASSERT_TRUE(counter.LineStartsHere());
      }
      ASSERT_TRUE(Matches(pass.states[static_cast<size_t>(line)], counter.tally()))
          << "buffer " << buffer << ", line " << line;
      ASSERT_EQ(static_cast<int64_t>(taken), pass.states[static_cast<size_t>(line)].bytePos)
          << "buffer " << buffer << ", line " << line;
      counter.Feed(std::string_view(bytes).substr(taken));
      counter.Finish();
      ASSERT_TRUE(Matches(pass.states.back(), counter.tally())) << "line " << line;
    }
  }
}

TEST(LineCounterTest, GoesOnFromALineStartAndEndsBeforeAHeader) {
  // The stretch between two header lines, the second after a CR alone: a
  // counter started at the first with the pass's counts ends at the second
  // with the pass's counts there.
  const std::string bytes = "pre\r\n[one\r\nx\ny\r\n[two\rz\r[three\r\n";
  const ReaderRun pass = ReadWithReader(bytes, 4096);
  ASSERT_EQ(pass.marks.size(), 3u);
  const HeaderMark one = pass.marks[0];
  const HeaderMark three = pass.marks[2];
  const PassState& before = pass.states[static_cast<size_t>(one.line - 1)];
  LineTally at;
  at.lines = before.lines;
  at.bytePos = before.bytePos;
  at.headers = before.headers;
  LineCounter counter(4096, at);
  const std::string_view stretch = std::string_view(bytes).substr(
      static_cast<size_t>(one.offset), static_cast<size_t>(three.offset - one.offset));
  EXPECT_EQ(counter.Feed(stretch), stretch.size());
  EXPECT_FALSE(counter.AtLineStart());  // the CR before "[three" waits for its next byte
  EXPECT_TRUE(counter.LineStartsHere());
  EXPECT_TRUE(Matches(pass.states[static_cast<size_t>(three.line - 1)], counter.tally()));
  // A stretch that ends inside a line is not whole lines.
  LineCounter inside(4096);
  inside.Feed(std::string_view(bytes).substr(0, 7));
  EXPECT_FALSE(inside.LineStartsHere());
}

TEST(LineCounterTest, ReadFailingPartWay) {
  // The reader takes a failed read as the end of the file (but not as an
  // empty file): its lines are the counter's over the bytes it had.
  const std::string bytes = "[ab\r\ncdefghij\r\n[k\rlm\nnopqrstuvwxyz\r\n[last";
  for (const size_t buffer : {4, 6, 16}) {
    for (int64_t failAt = 1; failAt < 40; ++failAt) {
      const ReaderRun pass = ReadWithReader(bytes, buffer, failAt);
      int64_t had = pass.states.back().bytePos;
      if (pass.states.back().lines > 0) had -= 2;  // the final line counts 2 it does not have
      ASSERT_GE(had, 0);
      LineCounter counter(buffer);
      counter.Feed(std::string_view(bytes).substr(0, static_cast<size_t>(had)));
      counter.Finish(pass.readFailed);
      ASSERT_TRUE(Matches(pass.states.back(), counter.tally()))
          << "buffer " << buffer << ", fault at operation " << failAt;
    }
  }
}

TEST(LineCounterTest, WholeLinesCountedAtEveryCompareWidth) {
  // Any stretch from one line start to a later one (no line in it as long as
  // the buffer): its lines and header lines are the pass's between the two,
  // whichever compare width counts them.
  std::vector<std::string> files = {"[a\r\n\r\n[b\n\n\r[c\r\r\n\n\r[d\r\n", "\n[x\r[y\n"};
  // CR LF lines, then a CR alone as the 64th or 128th byte, or an LF alone.
  for (const size_t length : {60, 124}) {
    const std::string line = "[" + std::string(length, 'a') + "\r\n";
    files.push_back(line + "\r[z\r\n");
    files.push_back(line + "\n[z\r\n");
    files.push_back(line + line + "[z\r\n");
  }
  for (unsigned seed = 1; seed <= 30; ++seed) files.push_back(MixedFile(seed, 150));
  bench::GeneratorOptions options;
  options.entries = 200;
  options.seed = 8;
  std::ostringstream out;
  bench::WriteCatalog(out, options);
  files.push_back(out.str());
  std::mt19937 rng(4);
  for (const std::string& bytes : files) {
    const ReaderRun pass = ReadWithReader(bytes, 1 << 20);
    // The line starts: where each line but the final one ends.
    const size_t starts = pass.states.size() - 1;
    for (int k = 0; k < 60; ++k) {
      size_t from = rng() % starts;
      size_t to = rng() % starts;
      if (k == 0) from = 0, to = starts - 1;
      if (from > to) std::swap(from, to);
      const PassState& a = pass.states[from];
      const PassState& b = pass.states[to];
      const std::string_view stretch = std::string_view(bytes).substr(
          static_cast<size_t>(a.bytePos), static_cast<size_t>(b.bytePos - a.bytePos));
      for (const CompareWidth width : {CompareWidth::k16, CompareWidth::k32, CompareWidth::k64}) {
        const WholeLines got = CountWholeLines(stretch, width);
        ASSERT_EQ(got.lines, b.lines - a.lines) << "lines " << from << " to " << to;
        ASSERT_EQ(got.headers, b.headers - a.headers) << "lines " << from << " to " << to;
      }
    }
  }
}

}  // namespace
}  // namespace librix
