// The line reader of "LIBRIX.HLP".
//
// The help file is plain CP437 text. A line ends at CR, at CR LF (the LF
// after a CR belongs to the line end) or, for files made on Unix, at a lone
// LF. One 0x1A at the end of a line (the DOS end-of-file mark) is dropped; a
// last line without a line end is read to the end of the file. Every other
// byte, control codes and NULs included, is kept as it stands (the screen
// shows each as its CP437 glyph). A line still longer than kMaxHelpLine once
// its 0x1A is gone is error 83 "Buffer too small"; so a binary file gives
// either some lines of odd characters or that error, and every read consumes
// bytes, so no file can make the reader loop.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace librix {

constexpr size_t kMaxHelpLine = 159;
// What a page holds where the file has no line left.
constexpr size_t kBlankHelpLine = 70;

class HelpFileReader {
 public:
  explicit HelpFileReader(Platform& platform) : platform_(platform) {}

  DosError Open(std::string_view name);
  // Whether the file is open and holds no more bytes. May read ahead.
  bool AtEnd();
  // The next line without its line end. At the end of the file: "".
  DosError ReadLine(std::string& line);
  DosError Close();

 private:
  // Reads the next block when the buffer is used up.
  DosError Fill();
  // Reads the next block behind the bytes not yet taken.
  DosError ReadMore();

  Platform& platform_;
  InputFile file_;
  std::string buffer_;
  size_t pos_ = 0;
  bool ended_ = false;
  DosError pending_ = dos::kOk;  // a read failure met while looking ahead
};

struct HelpPageRead {
  DosError error = dos::kOk;  // the read that stopped the page, or 0
  size_t reads = 0;           // lines read, the failed one included
  bool last = false;          // the page holds the end of the file, or the error
};

// Fills `page` with the next lines of the file, a line of kBlankHelpLine
// blanks wherever the file has none left. After a failed read the page
// holds the lines before it and the file is not to be read on.
HelpPageRead ReadHelpPage(HelpFileReader& reader, std::span<std::string> page);

}  // namespace librix
