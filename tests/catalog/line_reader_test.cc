// The line reader: every rule of line ends, chunks, ^Z and the final line.
#include "catalog/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/flow.h"

namespace librix {
namespace {

// One line as the reader hands it out. endBytes is 2 for CR LF, 1 for a lone CR or LF, 0 for a
// piece of a line longer than the buffer, and 2 for a final line that has no line end.
struct Delivered {
  std::string text;
  int endBytes;
  bool operator==(const Delivered&) const = default;
};

// gtest prints a mismatch through this, so a line "ab" ended by LF alone shows as "ab"+1.
std::ostream& operator<<(std::ostream& os, const Delivered& d) {
  return os << '"' << d.text << "\"+" << d.endBytes;
}

// Reads the whole file through one reader until the end flag is -1. Each text is copied, so the
// list outlives the reader.
std::vector<Delivered> ReadAll(const std::string& bytes, size_t bufferBytes, bool wide = true) {
  test::TempDir dir;
  dir.Write("T.CAT", bytes);
  Platform platform(dir.path());
  LineReader reader(platform, bufferBytes);
  reader.UseWideCompare(wide);
  std::vector<Delivered> lines;
  // The bound turns a reader that never ends into a failure instead of a hang; the longest file
  // here gives 6001 lines.
  for (int guard = 0; guard < 100000; ++guard) {
    // 7 is neither 0 nor -1, so the checks below show that each call set the flag itself.
    int16_t endFlag = 7;
    const std::string_view line = reader.ReadLine("T.CAT", endFlag);
    // Only the flag tells the end: an empty text with flag 0 is a real empty line.
    if (endFlag == -1) {
      EXPECT_TRUE(line.empty());
      EXPECT_FALSE(reader.IsOpen());
      return lines;
    }
    EXPECT_EQ(endFlag, 0);
    lines.push_back({std::string(line), reader.LineEndBytes()});
  }
  ADD_FAILURE() << "the reader never reported the end";
  return lines;
}

TEST(LineReaderTest, LineRules) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t buffer;
    std::vector<Delivered> lines;
  };
  const std::string z = "\x1A";
  // 4096 holds every text in one chunk; 4 and 10 force splits. With 4, "abc" and its CR fill the
  // buffer, and the LF in the next chunk must still make the end count 2. "abcd" fills it with no
  // line end in sight, so it comes as a piece with 0, and the CR LF then ends an empty piece.
  const std::vector<Case> cases = {
      {"CR LF lines give one extra empty line",
       "a\r\nb\r\nc\r\n",
       4096,
       {{"a", 2}, {"b", 2}, {"c", 2}, {"", 2}}},
      {"a final ^Z ends the text", "a\r\nb\r\n" + z, 4096, {{"a", 2}, {"b", 2}, {"", 2}}},
      {"a last line without CR LF comes whole", "a\r\nabc", 4096, {{"a", 2}, {"abc", 2}}},
      {"a last line cut at its ^Z", "a\r\nabc" + z + "junk", 4096, {{"a", 2}, {"abc", 2}}},
      {"a ^Z before the last line end is a character",
       "a" + z + "b\r\nc\r\n",
       4096,
       {{"a" + z + "b", 2}, {"c", 2}, {"", 2}}},
      {"LF alone ends a line and counts 1", "ab\ncd\n", 4096, {{"ab", 1}, {"cd", 1}, {"", 2}}},
      {"CR alone ends a line and counts 1; the next byte is kept",
       "ab\rcd\rX",
       4096,
       {{"ab", 1}, {"cd", 1}, {"X", 2}}},
      {"CR CR LF", "a\r\r\nb", 4096, {{"a", 1}, {"", 2}, {"b", 2}}},
      {"empty lines", "\r\n\r\n", 4096, {{"", 2}, {"", 2}, {"", 2}}},
      {"a single ^Z", z, 4096, {{"", 2}}},
      {"an empty file has no line", "", 4096, {}},
      {"a line split across chunks comes whole and once",
       "abcdef\r\nghijkl\r\n",
       10,
       {{"abcdef", 2}, {"ghijkl", 2}, {"", 2}}},
      {"CR as the last byte of a chunk", "abc\r\nde\r\n", 4, {{"abc", 2}, {"de", 2}, {"", 2}}},
      {"CR as the last byte of the file", "abc\r", 4, {{"abc", 1}, {"", 2}}},
      {"a line longer than the buffer comes in pieces",
       "abcdefghij\r\nk\r\n",
       4,
       {{"abcd", 0}, {"efgh", 0}, {"ij", 2}, {"k", 2}, {"", 2}}},
      {"an over-long line whose CR ends a full buffer", "abc\r\nx", 4, {{"abc", 2}, {"x", 2}}},
      {"an over-long line with CR at the buffer's end",
       "abcd\r\nx",
       4,
       {{"abcd", 0}, {"", 2}, {"x", 2}}},
      {"a long last line without CR LF", "abcdefghij", 4, {{"abcd", 0}, {"efgh", 0}, {"ij", 2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes, c.buffer), c.lines) << c.name;
  }
}

TEST(LineReaderTest, BytePositionsAddUpAtEveryBufferSize) {
  // Whatever the chunking, the pieces rebuild the file: text plus line ends.
  const std::string bytes = "[70000,1001]    Lib:  1\r\nATO.EXE/Bin\r\n\nmixed\rends\r\nlast";
  // The file has 55 bytes, so each size must total 57: 47 of text and 10 of line ends. Pieces of a
  // long line add 0 for their ends, which keeps the sum the same at the small sizes.
  for (size_t buffer = 4; buffer <= 64; ++buffer) {
    int64_t total = 0;
    std::string text;
    for (const Delivered& d : ReadAll(bytes, buffer)) {
      total += static_cast<int64_t>(d.text.size()) + d.endBytes;
      text += d.text;
    }
    // The final line counts 2 for the CR LF it does not have.
    EXPECT_EQ(total, static_cast<int64_t>(bytes.size()) + 2) << buffer;
    EXPECT_EQ(text, "[70000,1001]    Lib:  1ATO.EXE/Binmixedendslast") << buffer;
  }
}

TEST(LineReaderTest, LongMixedFilesAtManyBufferSizes) {
  // Thousands of short lines with every kind of line end, so the line ends
  // listed in bulk meet block, list and chunk boundaries everywhere.
  std::mt19937 rng(7);
  // Both tables share one index: 0 is CR LF, 1 is LF, 2 is CR.
  const char* const endTexts[] = {"\r\n", "\n", "\r"};
  const int endCounts[] = {2, 1, 1};
  std::string bytes;
  std::vector<Delivered> expected;
  // Holds an index into endTexts, not a byte count, so 2 means a lone CR.
  int previousEnd = 0;
  for (int k = 0; k < 6000; ++k) {
    // At most 40 characters, so a line and its end fit even the 64-byte buffer; no line comes in
    // pieces, and one expected list serves every size.
    std::string text(rng() % 41, 'x');
    // A ^Z drawn here stays a character, because a line end always follows it later in the file.
    for (char& c : text) c = "ab \x1A"[rng() % 4];
    int end = static_cast<int>(rng() % 8 < 5 ? 0 : 1 + rng() % 2);
    // An empty line ended by LF right after a CR would join it as CR LF.
    if (previousEnd == 2 && text.empty() && end == 1) end = 0;
    bytes += text + endTexts[end];
    expected.push_back({text, endCounts[end]});
    previousEnd = end;
  }
  // Without a line end the file gives no extra empty line, and the tail itself counts 2.
  bytes += "tail";
  expected.push_back({"tail", 2});
  for (const size_t buffer : {64, 65, 100, 127, 1000, 4096, 4161, 9000, 256 * 1024}) {
    EXPECT_EQ(ReadAll(bytes, buffer, true), expected) << buffer;
    EXPECT_EQ(ReadAll(bytes, buffer, false), expected) << buffer << " narrow";
  }
}

TEST(LineReaderTest, BuffersOfNothingButLineEnds) {
  // Every byte a line end: a buffer holds as many ends as bytes, which the
  // list of ends must have room for at every buffer size (lists in 64-byte
  // blocks and byte by byte, one listing of at most 4096 bytes).
  struct Case {
    const char* end;
    int endBytes;
  };
  for (const Case c : {Case{"\n", 1}, Case{"\r", 1}, Case{"\r\n", 2}}) {
    for (const size_t buffer :
         {size_t{4}, size_t{5}, size_t{63}, size_t{64}, size_t{65}, size_t{128}, size_t{4095},
          size_t{4096}, size_t{4097}, LineReader::kBufferBytes}) {
      const size_t lines = 3 * std::min<size_t>(buffer, 5000);
      std::string bytes;
      for (size_t i = 0; i < lines; ++i) bytes += c.end;
      std::vector<Delivered> expected(lines, Delivered{"", c.endBytes});
      expected.push_back({"", 2});  // the final line after the last end
      EXPECT_EQ(ReadAll(bytes, buffer, true), expected) << buffer << " " << c.endBytes;
      EXPECT_EQ(ReadAll(bytes, buffer, false), expected) << buffer << " narrow";
    }
  }
}

TEST(LineReaderTest, MissingFileLooksEmptyAndEmptyNameCloses) {
  test::TempDir dir;
  dir.Write("A.CAT", "x\r\ny\r\n");
  Platform platform(dir.path());
  LineReader reader(platform);
  int16_t endFlag = 0;
  EXPECT_EQ(reader.ReadLine("NONE.CAT", endFlag), "");
  EXPECT_EQ(endFlag, -1);
  EXPECT_EQ(reader.ReadLine("A.CAT", endFlag), "x");
  EXPECT_TRUE(reader.IsOpen());
  // The empty name comes while "y" is still unread; closing drops that place, so the last read
  // gives "x" again.
  EXPECT_EQ(reader.ReadLine("", endFlag), "");
  EXPECT_EQ(endFlag, -1);
  EXPECT_FALSE(reader.IsOpen());
  // The next pass starts again at the top.
  EXPECT_EQ(reader.ReadLine("A.CAT", endFlag), "x");
}

}  // namespace
}  // namespace librix
