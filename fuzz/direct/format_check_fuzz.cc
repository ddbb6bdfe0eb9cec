// Whether a file is a catalog at all, as every pass judges it: the search's
// (the slot it decides on asked about), the index build's (lines 1, 2 and 5
// stored, the header asked about) and librix-query's (every line kept). All
// three must agree with each other and with a model that reads the first
// lines of the file itself: a header line (one starting with "[") among the
// first 51, the first of them holding "Lib", and an empty file or one that
// ends before any header line told apart. The verdict, the line the pass
// ended on and the lines counted up to it are checked, and JudgeFormat is
// asked about every such pair.
//
// The input is the file, at most 8,192 bytes, read with a buffer that holds
// it whole, as the real 256 KB buffer holds it (so no line comes in pieces).
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/dates.h"
#include "catalog/format_check.h"
#include "catalog/index.h"
#include "catalog/line_cursor.h"
#include "check.h"
#include "scratch.h"

namespace {

using librix::FormatVerdict;
using librix::fuzz::Require;

constexpr const char* kName = "F.CAT";
constexpr size_t kMaxInput = 8192;

struct Judgement {
  bool catalog = true;
  FormatVerdict verdict = FormatVerdict::kCatalog;
  std::string lastLine;  // as the pass shows it: a line shorter than 3 with 4 blanks
  int64_t lines = 0;     // lines counted up to the stop
};

// The first lines of the file, as the line reader ends them (CR LF, LF, CR
// alone; the bytes after the last line end one final line, cut at ^Z).
LIBRIX_FUZZ_CHECKER Judgement Model(std::string_view file) {
  Judgement j;
  if (file.empty()) {
    j = {false, FormatVerdict::kEmpty, "", 0};
    return j;
  }
  size_t pos = 0;
  for (;;) {
    size_t e = pos;
    while (e < file.size() && file[e] != '\r' && file[e] != '\n') ++e;
    std::string line(file.substr(pos, e - pos));
    const bool final = e == file.size();
    if (final) line = line.substr(0, line.find('\x1A'));
    if (line.size() < 3) line += "    ";
    ++j.lines;
    if (line[0] == '[') {
      if (line.find("Lib") == std::string::npos) {
        j = {false, FormatVerdict::kFirstHeaderWithoutLib, line, j.lines};
      }
      return j;
    }
    if (j.lines > 50) {
      j = {false, FormatVerdict::kNoHeaderInFirstLines, line, j.lines};
      return j;
    }
    if (final) {
      j = {false, FormatVerdict::kNoHeaderLine, "", j.lines};
      return j;
    }
    pos = e + (file[e] == '\r' && e + 1 < file.size() && file[e + 1] == '\n' ? 2 : 1);
  }
}

// One pass with `options` up to its first entry, its stop or its end.
Judgement Pass(librix::CursorOptions options) {
  librix::LineCursor cursor(librix::fuzz::Scratch::Get().platform(), kName,
                            librix::DayNumber(92, 3, 15), std::move(options), kMaxInput + 1);
  librix::CursorStep step;
  while ((step = cursor.Next()) == librix::CursorStep::kTick) {
  }
  Judgement j;
  j.catalog = step != librix::CursorStep::kStopped;
  j.verdict = cursor.verdict();
  j.lastLine = cursor.lastLine();
  j.lines = cursor.progress().lines;
  return j;
}

LIBRIX_FUZZ_CHECKER void Compare(const Judgement& got, const Judgement& want) {
  Require(got.catalog == want.catalog, "a pass stops exactly at a file that is not a catalog");
  Require(got.verdict == want.verdict, "the verdict names the test that failed");
  if (want.catalog) return;
  Require(got.lastLine == want.lastLine, "the last line is the one the pass stopped on");
  Require(got.lines == want.lines, "a pass stops at the line that decides");
  Require(librix::JudgeFormat(want.lastLine, want.lines) == want.verdict,
          "the verdict follows from the last line and the count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  if (size > kMaxInput) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzz::Scratch::Get().Put(kName, file);
  const Judgement want = Model(file);

  // The sequential search of a keyword: slot 5 asked about.
  CursorOptions search;
  search.tickEvery = 64;
  search.askSlots = 1u << 5;
  search.reject = [](const CatalogRecord& record, int) { return record.Slot(5)[0] == 'X'; };
  Compare(Pass(search), want);

  // The build's index is never stored into before the first entry: one will do.
  static CatalogIndex index;
  static const bool room = index.Reset(64);
  Require(room, "an index of 64 entries has room");
  IndexBuild build(index, 64);
  Compare(Pass(build.Options(4096)), want);

  CursorOptions query;
  query.keepTextBytes = 1 << 20;
  Compare(Pass(query), want);

  // JudgeFormat on its own, for any line and count.
  const int64_t lines = size > 0 ? data[0] : 0;
  const FormatVerdict verdict = JudgeFormat(file, lines);
  if (!file.empty() && file[0] == '[') {
    Require(verdict == FormatVerdict::kFirstHeaderWithoutLib, "a header line: no Lib");
  } else if (lines > 50) {
    Require(verdict == FormatVerdict::kNoHeaderInFirstLines, "51 lines without a header");
  } else {
    Require(verdict == (lines == 0 ? FormatVerdict::kEmpty : FormatVerdict::kNoHeaderLine),
            "the end before a header line");
  }
  return 0;
}
