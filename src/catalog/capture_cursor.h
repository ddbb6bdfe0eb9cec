// The entries of the older library captures that survive from before the
// long-description layout, each laid out in that layout (entry_writer.h) so
// that every taker reads the same fields in the same columns.
//
// Two layouts (their columns are entry_layout.h's CaptureColumns):
//   1990 capture     "[ppn]" alone on a line, then
//                    "NAME.EXT/binary   DD-Mon-YY size   Accesses: n"
//   1984 library     "NAME.EXT       DD-Mon-YY size     Accesses: n"
// then, indented, "Title   :" (1990 only) and "Keywords:" (in any letter
// case, in either order, blank lines before them or none), keyword
// continuation lines up to the next blank line (a "Keywords:" with nothing
// after it takes its words from them), a blank line and the description.
//
// An entry begins at its entry line (the "[ppn]" line right before it gives
// the uploader; without one there is none) and runs up to the next line that
// starts at column 1. Lines before the first entry are a preamble; any other
// line that starts at column 1 and is no entry line, nor a "[ppn]" line
// followed by one, begins a note that is no entry: it is skipped with its
// indented lines and counted. "/binary" is the long layout's "/Bin"; a
// second date after the count is not kept (the layout has no column for it);
// the library is 0; an 1984 entry has an empty title. The entry line must
// come within the first 51 lines, as a header line must in a catalog.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/entry_cursor.h"
#include "catalog/entry_layout.h"
#include "catalog/entry_writer.h"
#include "catalog/line_reader.h"
#include "platform/platform.h"

namespace librix {

enum class CaptureLayout { k1990, k1984 };

// The columns of a layout.
const layout::CaptureColumns& ColumnsOf(CaptureLayout layout);

// Whether `line` is an entry line of the layout: no blank in column 1 and no
// "[", the date's columns "DD-Mon-YY" (digits, letters; the day's first digit
// may be a blank), "Accesses:" in its columns.
bool IsCaptureEntryLine(std::string_view line, const layout::CaptureColumns& columns);

// The fields an entry line holds: name, type, size, count, date.
void ReadCaptureEntryLine(std::string_view line, const layout::CaptureColumns& columns,
                          EntryPieces& pieces);

class CaptureCursor final : public EntryCursor {
 public:
  // A pass over `fileName`; ages are measured to `referenceDay`. Of the
  // options it takes `reject` (asked for each slot of askSlots once the
  // entry is whole) and keepTextBytes (the most description bytes kept of
  // one entry; 0: all); it gives no ticks and reads every entry.
  CaptureCursor(Platform& platform, std::string fileName, int32_t referenceDay,
                CaptureLayout layout, CursorOptions options = {},
                size_t bufferBytes = LineReader::kBufferBytes);
  CaptureCursor(const CaptureCursor&) = delete;
  CaptureCursor& operator=(const CaptureCursor&) = delete;

  CursorStep Next() override;
  void Close() override;
  bool ReadFailed() const override { return reader_.ReadFailed(); }

  // The fields of the entry of the last kEntry, as read.
  const EntryPieces& pieces() const { return done_; }
  // The notes skipped so far.
  int64_t notes() const { return notes_; }
  // The values held at their field's limit so far, in the entries handed out.
  int64_t heldAtLimit() const { return heldAtLimit_; }

 private:
  // Where the lines after an entry line go.
  enum class Phase { kLabels, kKeywords, kDescription };

  // Handles one line; true when it finished an entry (in entry_).
  bool Take(std::string_view line, int64_t bytes);
  void BeginEntry(std::string_view line);
  void BodyLine(std::string_view line);
  // The entry being read, laid out into entry_; false when the taker turns it down.
  bool FinishEntry();

  LineReader reader_;
  std::string fileName_;
  int32_t referenceDay_;
  const layout::CaptureColumns& columns_;
  bool ppnLines_;
  CursorOptions options_;

  bool opened_ = false;
  bool ended_ = false;
  bool inEntry_ = false;
  bool seenEntry_ = false;
  Phase phase_ = Phase::kLabels;
  EntryPieces building_;
  EntryPieces done_;
  size_t descriptionBytes_ = 0;
  int64_t buildingOffset_ = 0;
  int64_t buildingNumber_ = 0;
  // A "[ppn]" line waiting for its entry line, and where it starts.
  std::string ppn_;
  bool ppnPending_ = false;
  int64_t ppnOffset_ = 0;
  int64_t notes_ = 0;
  int64_t heldAtLimit_ = 0;
};

}  // namespace librix
