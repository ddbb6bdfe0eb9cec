// The marked items of a run and the state of their output files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

// The single writer of both text files: the lines of a file are kept in
// memory until the end of the run writes the three files out together. So
// nothing replaces an earlier run's file before then, no file is open while
// entries are marked, and a run whose directory refuses the files still has
// them to put elsewhere. (A hundred marked entries make about 120 KB.)
class OutputWriter {
 public:
  // Begins a new file.
  void Start(std::string name);
  // The text followed by CR LF.
  void WriteLine(std::string_view text);
  // Hands over the file's bytes; the writer is idle afterwards.
  std::string Close();
  // Throws the file away; the writer is idle afterwards.
  void Discard();

 private:
  bool active_ = false;
  std::string name_;
  std::string bytes_;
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
  // When the files could not replace the earlier ones in the program's
  // directory: the directory they were written to instead, or why they could
  // not be written anywhere.
  std::string keptIn;
  std::string lostBecause;
  // The three files as the run found them at start-up (nullopt: missing),
  // to tell a set that another run wrote meanwhile; and where that set was
  // kept when this run's replaced it.
  // (None seen while another run was writing them: then whatever is there
  // at the end was written meanwhile.)
  std::array<std::optional<FileIdentity>, 3> setAtStart;
  std::string earlierSetKeptIn;
};

}  // namespace librix
