// The marked items of a run and the state of their output files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace librix {

// One marked entry. Texts are CP437, blank-padded to their widths; the
// record in "RIDEDIZU.CUR" is MarkedItemBytes of it.
struct MarkedItem {
  std::string catalog = std::string(8, ' ');
  std::string library = std::string(2, ' ');
  std::string fileName = std::string(10, ' ');
  std::string userId = std::string(13, ' ');
  std::string fileDate = std::string(9, ' ');
  int16_t sequence = 0;
  int32_t bytes = 0;
  int16_t accesses = 0;
  int16_t minutes = 0;
  int32_t costCents = 0;
};

// The single writer of both text files: lines go into a 4096-byte buffer that
// reaches the disk when it is full and when the file is closed. The file is a
// temporary one until its owner commits it, so nothing replaces an earlier
// run's file before the end of the run; a file whose lines never left the
// buffer never touches the disk at all.
class OutputWriter {
 public:
  static constexpr size_t kBufferBytes = 4096;

  // Begins a new file (nothing is created yet).
  void Start(Platform& platform, std::string name);
  // The text followed by CR LF. After a failure further lines are dropped.
  void WriteLine(std::string_view text);
  // Writes out the buffer and hands over the uncommitted file; the result is
  // the first error met while writing it. The writer is idle afterwards.
  DosError Close(OutputFile& staged);
  // Throws the file away; the writer is idle afterwards.
  void Discard();

 private:
  void Flush();

  Platform* platform_ = nullptr;
  std::string name_;
  std::string buffer_;
  OutputFile file_;
  DosError error_ = dos::kOk;
};

// The page state of one text file.
struct PagedFile {
  int16_t pageNumber = 0;
  int16_t linesOnPage = 0;
  std::vector<std::string> headerLines;  // the lines after the title line
};

struct MarksState {
  std::vector<MarkedItem> items;  // in marking order until the end of the run
  std::string titleText;
  PagedFile description;  // "RIDEDIZU.DES"
  PagedFile headerList;   // "RIDEDIZU.TXT"
  OutputWriter writer;
  bool finished = false;  // the end-of-run step has run (whatever its outcome)
};

}  // namespace librix
