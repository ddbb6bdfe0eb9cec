// LIBRIX.HLP straight into the help-file reader, paged as the Instructions
// screen pages it, every page checked against the file's own lines: a line
// ends at CR, CR LF or LF, one 0x1A at its end is dropped, a line still
// longer than 159 bytes stops the reading with error 83, and the pages end.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "help/help_file.h"
#include "help/instructions.h"
#include "scratch.h"

namespace {

using librix::fuzz::Require;

// The lines of the help file as its format defines them, up to the first
// that is too long (`tooLong`: there is one).
struct HelpLines {
  std::vector<std::string_view> lines;
  bool tooLong = false;
};

LIBRIX_FUZZ_CHECKER HelpLines LinesOf(std::string_view file) {
  HelpLines help;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(pos, end - pos);
    pos = end;
    if (pos < file.size()) pos += file.substr(pos, 2) == "\r\n" ? 2 : 1;
    if (line.ends_with('\x1A')) line.remove_suffix(1);
    if (line.size() > librix::kMaxHelpLine) {
      help.tooLong = true;
      break;
    }
    help.lines.push_back(line);
  }
  return help;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Put("LIBRIX.HLP", file);
  const HelpLines expected = LinesOf(file);

  HelpFileReader reader(scratch.platform());
  Require(reader.Open("LIBRIX.HLP") == dos::kOk, "the help file opens");
  std::array<std::string, kHelpLines> page;
  const std::string blank(kBlankHelpLine, ' ');
  size_t line = 0;  // lines delivered so far
  bool stopped = false;
  for (size_t pages = 0;; ++pages) {
    // Every page but the last takes a line, which takes at least a byte.
    Require(pages <= file.size() + 1, "the paging ends");
    const HelpPageRead read = ReadHelpPage(reader, page);
    Require(read.reads <= page.size(), "a page reads at most its lines");
    const size_t good = read.error == dos::kOk ? read.reads : read.reads - 1;
    for (size_t k = 0; k < page.size(); ++k) {
      if (k < good) {
        Require(line + k < expected.lines.size(), "no line beyond the file's");
        Require(page[k] == expected.lines[line + k], "each line as the file has it");
        Require(page[k].size() <= kMaxHelpLine, "no line beyond 159 bytes");
      } else {
        Require(page[k] == blank, "the rest of the page is blank");
      }
    }
    line += good;
    if (read.error != dos::kOk) {
      Require(read.error == dos::kBufferTooSmall, "only a line too long stops the reading");
      Require(read.last, "an error ends the paging");
      stopped = true;
      break;
    }
    if (read.last) break;
    Require(read.reads == page.size(), "a page that is not the last is full");
  }
  // Without a line too long, every line is delivered; with one, the lines
  // before it, then the error at it.
  Require(line == expected.lines.size(), "every line up to the end or the error");
  Require(stopped == expected.tooLong, "the reading stops at a line too long, and only there");
  Require(reader.Close() == dos::kOk, "the help file closes");
  return 0;
}
