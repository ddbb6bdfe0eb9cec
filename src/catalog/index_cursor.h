// The pass of an indexed search: the entries of a catalog's loaded index in
// file order, tested on what their records hold, and read from the catalog
// only when one is handed out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "catalog/catalog_record.h"
#include "catalog/entry_cursor.h"
#include "catalog/field_search.h"
#include "catalog/index.h"
#include "catalog/search_spec.h"
#include "platform/platform.h"

namespace librix {

// Fills the record from an entry record of the index without touching the
// catalog: the user-ID, file-name and keyword fields, size and count in the
// file line's columns, the figures, the decoration for the catalog
// `catalogBase`. Slots 1 and 2 as they then stand are copied into `kept`.
void PrepareIndexedEntry(std::string_view catalogBase, std::string_view indexRecord,
                         CatalogRecord& record, std::array<std::string, 2>& kept);

// How ReadEntryText ended.
enum class EntryRead {
  kRead,
  kOutsideCatalog,  // the record points outside the catalog: "Input past end"
  kFailed,          // the system refused a seek or a read
};

// The step of ReadEntryText that failed.
enum class EntryReadStep { kSeek, kRead };

struct EntryReadResult {
  EntryRead outcome = EntryRead::kRead;
  DosError err = dos::kOk;  // for any outcome but kRead
  EntryReadStep step = EntryReadStep::kSeek;
};

// The entry's text from the open catalog into the record's slots: one seek,
// then one read of its bytes without the line end of its last line. Slots 1
// and 2 become the kept lines, line 2 with the catalog's own file name
// (without its transfer type) and date. An entry that lies outside the
// catalog is "Input past end" at the seek (its offset) or at the read (its
// length), and nothing is read. `text` holds the bytes read; the caller keeps
// it from entry to entry, so that its room is made once a pass.
EntryReadResult ReadEntryText(InputFile& catalog, const IndexEntry& entry,
                              const std::array<std::string, 2>& kept, CatalogRecord& record,
                              std::string& text);

// The keyword search's test on the index records alone: a keyword search
// reads slot 5 alone, which PrepareIndexedEntry fills with the record's
// keyword field and blanks, so the same test on those bytes needs no
// prepared entry, and rejects most entries at the cost of one search.
class KeywordPreTest {
 public:
  // `spec` must outlive the test.
  explicit KeywordPreTest(const SearchSpec& spec);
  // Whether the search is one the test decides.
  bool on() const { return on_; }
  // The first of entries `from` to `last` that the test does not reject;
  // last + 1 when it rejects them all.
  int32_t FirstKept(const CatalogIndex& index, int32_t from, int32_t last);

 private:
  static constexpr int kFewestPairBits = 4;
  bool on_;
  std::string_view text_;
  bool inField_;
  FieldSearch search_;
  uint64_t pairs_;  // the text's pair signature
  bool usePairs_;
  std::array<char, kSlotWidth> line_;  // slot 5 as PrepareIndexedEntry leaves it
};

class IndexCursor final : public EntryCursor {
 public:
  // The entries of `index`, loaded from the index of the catalog open as
  // `catalog` (base name `catalogBase`), for the search `spec`; `spec` and
  // `index` must outlive the cursor. While `testsEach()` only the entries
  // that meet the search are handed out, otherwise every next one. An entry
  // comes decorated (the test needs it so), and with the catalog's text.
  IndexCursor(const CatalogIndex& index, InputFile catalog, std::string catalogBase,
              const SearchSpec& spec, std::function<bool()> testsEach);
  IndexCursor(const IndexCursor&) = delete;
  IndexCursor& operator=(const IndexCursor&) = delete;

  // kEntry, kEnd after the last entry, or kFailed when an entry's text could
  // not be read (failure()); no ticks.
  CursorStep Next() override;
  void Close() override { CloseCatalog(); }
  // Closes the catalog: what the close said (dos::kOk when it was closed).
  DosError CloseCatalog();
  bool ReadFailed() const override { return failure_.outcome == EntryRead::kFailed; }
  // Why the last Next() said kFailed.
  const EntryReadResult& failure() const { return failure_; }

 private:
  const CatalogIndex& index_;
  InputFile catalog_;
  std::string catalogBase_;
  const SearchSpec& spec_;
  std::function<bool()> testsEach_;
  KeywordPreTest keywords_;
  std::array<std::string, 2> kept_;
  std::string text_;  // the bytes of the entry read last
  int32_t next_ = 1;  // the entry Next() looks at first
  EntryReadResult failure_;
};

}  // namespace librix
