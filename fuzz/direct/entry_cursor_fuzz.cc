// The line-by-line pass that cuts a catalog into entries, over any bytes and
// with every option a taker can give: the slots it stores, a slot whose line
// is asked about (and an answer that turns entries down), ticks, the entry's
// text kept up to a limit, buffers from 5 bytes to the real 256 KB, and a pass
// closed after some entry. Every entry, tick, stop and counter is checked
// against a model that splits the file into lines itself (the line reader's
// rules, pieces of a line longer than the buffer included) and cuts them by
// the rules of the format: the preamble, the first header line within 51 lines and with
// "Lib", entries from header line to header line, line k of an entry in slot
// k (the 15th and later in slot 14), lines shorter than 3 characters with 4
// blanks after them, the library number from column 21, the date from
// columns 45-53.
//
// The input: a byte choosing the buffer and the slots stored; a byte choosing
// the slot asked about and the answer; a byte choosing the ticks and the
// text kept; a byte giving the entry after which the pass is closed (0 and
// 128 on: never); then the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/dates.h"
#include "catalog/line_cursor.h"
#include "catalog/line_reader.h"
#include "catalog_lines.h"
#include "check.h"
#include "scratch.h"

namespace {

using librix::fuzz::Line;
using librix::fuzz::Require;
using librix::fuzz::SameBytes;
using librix::fuzz::SplitLines;

constexpr std::array<size_t, 8> kBuffers = {5,  7,    13,   64,
                                            81, 4095, 8191, librix::LineReader::kBufferBytes};
constexpr const char* kName = "T.CAT";
constexpr int kSlots = librix::kEntrySlots;
constexpr size_t kWidth = librix::kSlotWidth;
// The reference day: 15 March 1992.
const int32_t kReferenceDay = librix::DayNumber(92, 3, 15);

// The slot masks a pass uses, besides all slots: the index build's (1, 2
// and 5), the first line alone, the header and the keywords, none.
constexpr std::array<uint32_t, 8> kSlotMasks = {librix::kAllSlots,
                                                librix::kAllSlots,
                                                librix::kAllSlots,
                                                (1u << 1) | (1u << 2) | (1u << 5),
                                                1u << 1,
                                                (1u << 1) | (1u << 5),
                                                0x5554u & librix::kAllSlots,
                                                0};

// A catalog number as its fixed columns hold it: leading blanks, an optional
// "-", digits with blanks between them, wrapped at 32 bits.
LIBRIX_FUZZ_CHECKER int32_t ModelNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (text[i] < '0' || text[i] > '9') break;
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// The last two characters of the number right-aligned in 4 columns.
LIBRIX_FUZZ_CHECKER std::array<char, 2> LastTwo(int16_t number) {
  // The text from its end: the digits of the magnitude, then the sign,
  // then blanks.
  std::array<char, 8> text{};
  size_t n = 0;
  uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : number;
  do {
    text[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) text[n++] = '-';
  while (n < 4) text[n++] = ' ';
  return {text[1], text[0]};
}

// An entry as the model cuts it: its lines are lines[firstLine, firstLine +
// lineCount).
struct ModelEntry {
  int64_t number = 0;
  int64_t offset = 0;
  int64_t length = 0;
  size_t firstLine = 0;
  size_t lineCount = 0;
  size_t textLines = 0;  // the lines its text keeps
  bool rejected = false;
};

struct Model {
  std::vector<Line> lines;
  std::vector<ModelEntry> entries;  // those handed out
  int64_t delivered = 0;
  int64_t bytePos = 0;
  int64_t headers = 0;
  int64_t finished = 0;
  bool stopped = false;
  librix::FormatVerdict verdict = librix::FormatVerdict::kCatalog;
  std::string lastLine;
};

struct Choice {
  size_t buffer = 0;
  uint32_t slots = 0;
  int askSlot = 0;         // 0: none
  unsigned rejectBit = 0;  // an entry is turned down when this bit of the
  bool rejectAll = false;  // asked slot's first byte is set; or always
  uint32_t tickEvery = 0;
  size_t keepText = 0;
  int64_t closeAfter = 0;  // entries handed out before Close(); 0: never
};

LIBRIX_FUZZ_CHECKER bool Rejects(const Choice& c, char first) {
  return c.rejectAll || ((static_cast<unsigned char>(first) >> c.rejectBit) & 1u) != 0;
}

// The entries and figures the pass must give.
LIBRIX_FUZZ_CHECKER void Cut(std::string_view file, const Choice& c, Model& m) {
  SplitLines(file, c.buffer, m.lines);
  m.entries.clear();
  bool inEntry = false;
  ModelEntry current;
  size_t textBytes = 0;
  bool textFull = false;
  for (size_t i = 0; i < m.lines.size(); ++i) {
    const Line& line = m.lines[i];
    ++m.delivered;
    m.bytePos += line.counted;
    if (line.first() == '[') {
      ++m.headers;
      if (!inEntry) {
        if (line.Text().find("Lib") == std::string::npos) {
          m.stopped = true;
          m.verdict = librix::FormatVerdict::kFirstHeaderWithoutLib;
          m.lastLine = line.Text();
          return;
        }
        inEntry = true;
      } else {
        ++m.finished;
        if (!current.rejected) m.entries.push_back(current);
      }
      current = ModelEntry{};
      current.number = m.headers;
      current.offset = m.bytePos - line.counted;
      current.firstLine = i;
      textBytes = 0;
      textFull = false;
    } else if (!inEntry && m.delivered > 50) {
      m.stopped = true;
      m.verdict = librix::FormatVerdict::kNoHeaderInFirstLines;
      m.lastLine = line.Text();
      return;
    }
    if (!inEntry) continue;
    const int slot = static_cast<int>(std::min<size_t>(++current.lineCount, kSlots));
    current.length += line.counted;
    if (c.keepText != 0 && !textFull) {
      if (textBytes + line.size() <= c.keepText) {
        ++current.textLines;
        textBytes += line.size();
      } else {
        textFull = true;
      }
    }
    if (!current.rejected && slot == c.askSlot && Rejects(c, line.first())) {
      current.rejected = true;
    }
  }
  if (!inEntry) {
    m.stopped = true;
    m.verdict =
        m.delivered == 0 ? librix::FormatVerdict::kEmpty : librix::FormatVerdict::kNoHeaderLine;
    return;
  }
  ++m.finished;
  if (!current.rejected) m.entries.push_back(current);
}

// Whether the n bytes at p are blanks: sixteen at a time where the processor
// has SSE2, the last sixteen overlapping the ones before.
LIBRIX_FUZZ_CHECKER bool AllBlanks(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i blanks = _mm_set1_epi8(' ');
    for (;; i += 16) {
      const size_t at = n - i > 16 ? i : n - 16;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks)) != 0xFFFF) return false;
      if (at == n - 16) return true;
    }
  }
#endif
  for (; i < n; ++i) {
    if (p[i] != ' ') return false;
  }
  return true;
}

// Whether a slot holds the line (cut or padded to 79), or blanks for none.
LIBRIX_FUZZ_CHECKER bool SlotHolds(const std::string& slot, const Line* line) {
  if (slot.size() != kWidth) return false;
  size_t n = 0;
  if (line != nullptr) {
    n = std::min(line->bytes.size(), kWidth);
    if (!SameBytes(slot.data(), line->bytes.data(), n)) return false;
  }
  return AllBlanks(slot.data() + n, kWidth - n);
}

// Whether a kept text line is the line in full (with the blanks of a short one).
LIBRIX_FUZZ_CHECKER bool TextHolds(const std::string& text, const Line& line) {
  const size_t n = line.bytes.size();
  return text.size() == line.size() && SameBytes(text.data(), line.bytes.data(), n) &&
         SameBytes(text.data() + n, "    ", text.size() - n);
}

// The line slot k of the entry holds (`lines` are its lines), or null
// when the slot is not stored or the entry is shorter.
LIBRIX_FUZZ_CHECKER const Line* LineOfSlot(const Choice& c, const ModelEntry& want,
                                           const Line* lines, int k) {
  if (((c.slots >> k) & 1u) == 0 || want.lineCount < static_cast<size_t>(k)) return nullptr;
  return k < kSlots ? &lines[k - 1] : &lines[want.lineCount - 1];
}

LIBRIX_FUZZ_CHECKER void CheckEntry(const Choice& c, const Model& m, const ModelEntry& want,
                                    librix::FinishedEntry& got, const librix::PassProgress& p) {
  using namespace librix;
  Require(got.number == want.number, "entries come in file order, numbered from 1");
  Require(got.offset == want.offset, "an entry's offset is that of its header line");
  Require(got.length == want.length, "an entry's length is that of its lines with their ends");
  const CatalogRecord& r = got.record;
  const Line* lines = m.lines.data() + want.firstLine;
  const std::string* slots = r.lines.data();
  for (int k = 1; k <= kSlots; ++k) {
    Require(SlotHolds(slots[k - 1], LineOfSlot(c, want, lines, k)),
            "slot k holds line k of the entry when it is stored, blanks otherwise");
  }
  const int32_t library = ModelNumber(std::string_view(slots[0].data() + 20, kWidth - 20));
  Require(r.libraryNumber == static_cast<int16_t>(static_cast<uint16_t>(library)),
          "the library number is read from column 21 of the header line");
  const std::array<char, 2> lastTwo = LastTwo(r.libraryNumber);
  Require(
      r.libraryText.size() == 2 && r.libraryText[0] == lastTwo[0] && r.libraryText[1] == lastTwo[1],
      "the library text is its last two characters");
  Require(p.library[0] == r.libraryText[0] && p.library[1] == r.libraryText[1],
          "the progress shows the library of the entry finished last");
  const std::string_view date(slots[1].data() + 44, 9);
  Require(
      r.dateText.size() == date.size() && SameBytes(r.dateText.data(), date.data(), date.size()),
      "the date is columns 45-53 of the file line");
  Require(r.weeksOld >= 0, "an age is never negative");
  if (c.keepText != 0 && c.slots == kAllSlots) {
    Require(got.text.size() == want.textLines, "the text keeps the lines that fit the limit");
    for (size_t i = 0; i < want.textLines; ++i) {
      Require(TextHolds(got.text[i], lines[i]), "the text is the entry's lines in full");
    }
  } else if (c.keepText == 0) {
    Require(got.text.empty(), "no text unless it is asked for");
  }
}

// The pass over the file, every step checked against the model, then the
// figures it ends with. Its loop is the check's: left out of the coverage,
// as the checks are (librix's own branches steer the fuzzer).
LIBRIX_FUZZ_CHECKER void RunAndCheck(librix::LineCursor& cursor, const Choice& c, const Model& want,
                                     const int& asked) {
  using namespace librix;
  size_t handed = 0;
  int64_t ticks = 0;
  bool closed = false;
  CursorStep step;
  for (;;) {
    step = cursor.Next();
    if (step == CursorStep::kTick) {
      Require(c.tickEvery != 0, "no tick unless asked for");
      Require(++ticks <= want.delivered + 1, "no more ticks than reads");
      continue;
    }
    if (step != CursorStep::kEntry) break;
    Require(handed < want.entries.size(), "no entry beyond the catalog's");
    CheckEntry(c, want, want.entries[handed], cursor.entry(), cursor.progress());
    ++handed;
    if (c.closeAfter != 0 && static_cast<int64_t>(handed) == c.closeAfter) {
      cursor.Close();
      closed = true;
    }
  }
  Require(cursor.Next() == step && cursor.Next() == step, "a finished pass stays finished");
  Require(!cursor.ReadFailed(), "a regular file reads without failure");
  const PassProgress& p = cursor.progress();
  Require(p.shownLines == p.lines - p.lines % PassProgress::kCounterStride,
          "the shown line count is the latest multiple of the stride");
  if (closed) {
    Require(step == CursorStep::kEnd, "a closed pass ends");
    Require(p.lines <= want.delivered, "a closed pass read no line beyond the file's");
    return;
  }
  Require(handed == want.entries.size(), "every entry not turned down is handed out");
  Require(p.lines == want.delivered && p.bytePos == want.bytePos,
          "the pass counts the lines and bytes up to where it ended");
  if (want.stopped) {
    Require(step == CursorStep::kStopped, "a file that is not a catalog stops the pass");
    Require(cursor.verdict() == want.verdict, "the verdict names the test that failed");
    Require(cursor.lastLine() == want.lastLine, "the last line is the one the pass ended on");
    Require(JudgeFormat(want.lastLine, want.delivered) == want.verdict,
            "the verdict follows from the last line and the count");
    return;
  }
  Require(step == CursorStep::kEnd, "a catalog ends");
  Require(cursor.verdict() == FormatVerdict::kCatalog, "a catalog keeps its verdict");
  Require(p.entryNumber == want.headers + 1, "the entry number counts the headers and the end");
  Require(p.finished == want.finished, "every entry is counted as finished, taken or not");
  if (c.askSlot == 0 && c.slots == kAllSlots && c.tickEvery != 0) {
    // Nothing skipped: a tick before every tickEvery-th read, the one that
    // meets the end included.
    Require(ticks == want.delivered / c.tickEvery + 1, "a tick every so many lines");
  }
  if (c.askSlot == 0) Require(asked == 0, "nothing asked unless a slot is");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  if (size < 4) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 4), size - 4);
  Choice c;
  // As in the line_reader target: at least a 32nd of the file, and 8191
  // bytes standing for the real buffer in files it holds whole.
  c.buffer = std::max(kBuffers[data[0] & 7], file.size() / 32);
  if (c.buffer == LineReader::kBufferBytes && file.size() < 8191) c.buffer = 8191;
  c.slots = kSlotMasks[(data[0] >> 3) & 7];
  c.askSlot = data[1] % 16 < 15 ? data[1] % 16 : 0;
  // A taker asks about a slot it stores.
  if (((c.slots >> c.askSlot) & 1u) == 0) c.askSlot = 0;
  c.rejectBit = (data[1] >> 4) & 7;
  c.rejectAll = (data[1] & 0x80) != 0;
  c.tickEvery = (data[2] & 7) == 0 ? 0 : 1u << ((data[2] & 7) - 1) * 2;
  constexpr std::array<size_t, 4> kKeep = {0, 1 << 20, 0, 0};
  c.keepText = kKeep[(data[2] >> 3) & 3];
  if (((data[2] >> 3) & 3) == 2) c.keepText = 1 + (data[2] >> 5) * 24;
  if (((data[2] >> 3) & 3) == 3) c.keepText = 79 + (data[2] >> 5) * 300;
  c.closeAfter = data[3] < 128 ? data[3] : 0;

  fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Put(kName, file);
  static Model want;
  // The model's vectors keep their room from one input to the next.
  std::vector<Line> lines = std::move(want.lines);
  std::vector<ModelEntry> entries = std::move(want.entries);
  want = Model{};
  want.lines = std::move(lines);
  want.entries = std::move(entries);
  Cut(file, c, want);

  CursorOptions options;
  options.slots = c.slots;
  options.tickEvery = c.tickEvery;
  options.keepTextBytes = c.keepText;
  int asked = 0;
  if (c.askSlot != 0) {
    options.askSlots = 1u << c.askSlot;
    options.reject = [&c, &asked](const CatalogRecord& record, int slot) {
      Require(slot == c.askSlot, "only the slot asked about is asked");
      ++asked;
      return Rejects(c, record.Slot(slot)[0]);
    };
  }
  // One cursor from input to input, opened again on each: its buffer (of
  // the same size), slots and text strings keep their room, as a fresh
  // cursor's are fresh chunks of the sanitizer's allocator, filled and
  // faulted in.
  static LineCursor cursor(scratch.platform(), kName, kReferenceDay);
  cursor.Reopen(kName, kReferenceDay, std::move(options), c.buffer);
  RunAndCheck(cursor, c, want, asked);
  return 0;
}
