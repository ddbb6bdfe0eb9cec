#include "search/indexed_search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "catalog/entry_layout.h"
#include "catalog/matching.h"
#include "catalog/numbers.h"
#include "search/index_screens.h"
#include "search/search_loop.h"

namespace librix {
namespace {

void PutSlot(CatalogRecord& record, int slot, std::string_view line) {
  std::string& target = record.Slot(slot);
  const size_t n = std::min<size_t>(line.size(), kSlotWidth);
  std::memcpy(target.data(), line.data(), n);
  std::memset(target.data() + n, ' ', kSlotWidth - n);
}

void Put(std::string& slot, layout::Span span, std::string_view text) {
  std::memcpy(slot.data() + span.at(), text.data(), std::min(text.size(), span.width));
}

// The last `span.width` characters of a number's text, for its columns.
std::string_view Tail(std::span<const char> text, layout::Span span) {
  return std::string_view(text.data() + text.size() - span.width, span.width);
}

int16_t Le16(std::string_view record, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(
      static_cast<unsigned char>(record[at]) | (static_cast<unsigned char>(record[at + 1]) << 8)));
}

int32_t Le32(std::string_view record, size_t at) {
  uint32_t bits = 0;
  for (size_t i = 0; i < 4; ++i)
    bits |= uint32_t{static_cast<unsigned char>(record[at + i])} << (8 * i);
  return static_cast<int32_t>(bits);
}

bool SameVersion(const FileStamp& a, const FileStamp& b) {
  return StampText(a) == StampText(b) && CatalogSizeField(a.size) == CatalogSizeField(b.size);
}

// The visit's rows survive a build that has to run in the middle of a search.
// The key that answers the build's result means nothing to the search.
void BuildAgain(Context& ctx, CatalogSlot& slot) {
  const Grid before = ctx.screen.grid();
  BuildIndex(ctx, slot);
  if (ctx.err.FatalError) return;
  for (int row : {1, 2, 3, 4, 5, 6, 7, 8, 23, 24}) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell& cell = before.At(row, col);
      ctx.screen.PrintAt(std::string_view(reinterpret_cast<const char*>(&cell.ch), 1), row, col,
                         cell.attr);
    }
  }
  ctx.screen.ClearWindow(9, 1, 22, 80, ctx.attr.NormalAttr);
  ctx.screen.ClearWindow(25, 1, 25, 80, ctx.attr.NormalAttr);
}

// A keyword search reads slot 5 alone, which PrepareIndexedEntry fills with
// the record's keyword field and blanks: the same test on those bytes needs
// no prepared entry, and rejects most entries at the cost of one search.
class KeywordPreTest {
 public:
  explicit KeywordPreTest(const SearchSpec& spec)
      : on_(spec.SearchField == field::kKeyword),
        text_(spec.SearchText),
        // Only a text that ends in a blank can reach into the blanks after
        // the field; any other is found in the field or nowhere.
        inField_(text_.empty() || text_.back() != ' '),
        search_(text_, inField_ ? kKeywordsWidth : kSlotWidth),
        pairs_(PairSignature(text_)),
        // A text of few pairs lets too many records through their
        // signatures to gain over the full-field filter.
        usePairs_(inField_ && std::popcount(pairs_) >= kFewestPairBits) {
    line_.fill(' ');
  }
  bool on() const { return on_; }

  // The first of entries `from` to `last` that the test does not reject;
  // last + 1 when it rejects them all.
  int32_t FirstKept(const CatalogIndex& index, int32_t from, int32_t last) {
    const std::string_view records = index.Records(last);
    last = std::min<int32_t>(last, static_cast<int32_t>(records.size() / kIndexRecordBytes) - 1);
    if (from > last) return from;
    const char* keywords = records.data() + kIndexKeywordsAt;
    if (usePairs_) {
      // Records with signatures: only those with every pair of the text are
      // searched in full.
      const int32_t signedLast = std::min(last, index.signedThrough());
      const uint64_t* signatures = index.Signatures();
      // In a local, the text's bits stay in a register through the loop.
      const uint64_t pairs = pairs_;
      for (int32_t i = from; i <= signedLast; ++i) {
        if ((signatures[i] & pairs) == pairs &&
            search_.Occurs(keywords + static_cast<size_t>(i) * kIndexRecordBytes)) {
          return i;
        }
      }
      from = std::max(from, signedLast + 1);
      if (from > last) return last + 1;
    }
    const char* first = keywords + static_cast<size_t>(from) * kIndexRecordBytes;
    if (inField_) return from + search_.FirstIn(first, kIndexRecordBytes, last - from + 1);
    for (int32_t i = from; i <= last; ++i, first += kIndexRecordBytes) {
      std::memcpy(line_.data(), first, kKeywordsWidth);
      if (search_.Occurs(line_.data())) return i;
    }
    return last + 1;
  }

 private:
  static constexpr size_t kKeywordsWidth = kIndexKeywordsWidth;
  static constexpr int kFewestPairBits = 4;
  bool on_;
  std::string_view text_;
  bool inField_;
  FieldSearch search_;
  uint64_t pairs_;  // the text's pair signature
  bool usePairs_;
  std::array<char, kSlotWidth> line_;  // slot 5 as PrepareIndexedEntry leaves it
};

}  // namespace

void PrepareIndexedEntry(const CatalogVisit& visit, std::string_view rec, CatalogRecord& record,
                         std::array<std::string, 2>& kept) {
  PutSlot(record, layout::kHeaderLine, rec.substr(0, 13));
  PutSlot(record, layout::kFileLine, rec.substr(13, 10));
  PutSlot(record, layout::kKeywordLine, rec.substr(27, 67));
  const int16_t storedWeeks = Le16(rec, 94);
  const int32_t size = Le32(rec, 96);
  const int16_t count = Le16(rec, 100);

  std::array<char, 10> sizeText;
  FormatNumberInto(sizeText, size);
  std::array<char, 7> countText;
  FormatNumberInto(countText, count);
  std::array<char, 4> weeksText;
  WeeksTextInto(weeksText, storedWeeks);
  record.weeksOld = static_cast<int16_t>(ReadNumber(std::string_view(weeksText.data(), 4)));
  record.avgPerWeek = AveragePerWeek(count, record.weeksOld);
  record.libraryText.assign(rec.substr(25, 2));
  record.libraryNumber = static_cast<int16_t>(ReadNumber(record.libraryText));
  DecorateEntry(visit.baseName, record);

  std::string& line1 = record.Slot(layout::kHeaderLine);
  Put(line1, layout::kLibraryText, rec.substr(25, 2));
  std::string& line2 = record.Slot(layout::kFileLine);
  Put(line2, layout::kBytesLabel, "Bytes:");
  Put(line2, layout::kSize, Tail(sizeText, layout::kSize));
  Put(line2, layout::kCountLabel, ", Count:");
  Put(line2, layout::kCount, Tail(countText, layout::kCount));
  kept[0].assign(line1);
  kept[1].assign(line2);
}

EntryRead ReadEntryText(Context& ctx, InputFile& catalog, const IndexEntry& entry,
                        const std::array<std::string, 2>& kept, CatalogRecord& record) {
  // The index may be damaged or older than the catalog: an entry that does not
  // lie inside the file is an error, never a read of someone else's bytes.
  const int64_t offset = entry.entryOffset;
  const bool outside = offset < 0 || offset > catalog.Size();
  DosError err = outside ? dos::kInputPastEnd : catalog.Seek(offset);
  if (!CheckStep(ctx, ProgramLocation::kSeekEntry, err)) {
    return outside ? EntryRead::kOutsideCatalog : EntryRead::kFailed;
  }
  // The length counts every line with its line end, and the catalog's final
  // line (after its last line end) with the 2 bytes of a CR LF it does not
  // have: the last entry may reach up to 2 bytes past the end of the file.
  // Anything beyond that, or less than one line end, is no entry of this file.
  const int64_t length = entry.entryLength;
  const int64_t available = catalog.Size() - offset;
  std::string text;
  // A catalog cut short since it was opened holds less than it did: its
  // index, too, points outside it now.
  bool cutShort = length < 2 || length - available > 2;
  if (!cutShort) {
    text.resize(static_cast<size_t>(std::min(length, available)));
    size_t got = 0;
    err = catalog.Read(text.data(), text.size(), got);
    cutShort = err == dos::kOk && got < text.size();
  }
  if (cutShort) err = dos::kInputPastEnd;
  if (!CheckStep(ctx, ProgramLocation::kReadEntry, err)) {
    return cutShort ? EntryRead::kOutsideCatalog : EntryRead::kFailed;
  }
  const size_t n = text.size();
  const size_t lastEnd = text.find_last_of("\r\n");
  if (static_cast<int64_t>(n) == length && lastEnd != std::string::npos && lastEnd + 1 == n) {
    // The line end of the entry's last line is not read: CR LF, LF or CR,
    // whichever is there.
    text.resize(n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n' ? n - 2 : n - 1);
  } else {
    // The bytes after the last line end are the catalog's final line, which
    // ends at its first ^Z.
    const size_t z = text.find('\x1A', lastEnd == std::string::npos ? 0 : lastEnd + 1);
    if (z != std::string::npos) text.resize(z);
  }

  // Lines end in CR LF, or in LF or CR alone, as the line reader takes them.
  // The next CR and the next LF are each looked for again only once a line
  // has passed them: one scan of the bytes for each.
  int slot = 1;
  size_t start = 0;
  size_t cr = text.find('\r');
  size_t lf = text.find('\n');
  while (start < text.size()) {
    if (cr < start) cr = text.find('\r', start);
    if (lf < start) lf = text.find('\n', start);
    const size_t end = std::min({cr, lf, text.size()});
    PutSlot(record, slot, std::string_view(text).substr(start, end - start));
    if (slot < kEntrySlots) ++slot;
    if (end == text.size()) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }

  // The catalog's own file line gives the date and the whole file name: the
  // index record keeps only 10 characters of the name, and both searches must
  // show the same one. The name ends at the "/" or the first blank, within the
  // columns before "Bytes:".
  const std::string& own = record.Slot(layout::kFileLine);
  const std::string date(layout::kDate.Of(own));
  constexpr size_t kNameColumns = layout::kNameArea.width;
  std::string name = own.substr(0, std::min(own.find_first_of("/ "), kNameColumns));
  name.resize(kNameColumns, ' ');
  record.Slot(layout::kHeaderLine) = kept[0];
  record.Slot(layout::kFileLine) = kept[1];
  record.Slot(layout::kFileLine).replace(layout::kNameArea.at(), kNameColumns, name);
  record.Slot(layout::kFileLine).replace(layout::kDate.at(), layout::kDate.width, date);
  record.dateText = date;
  return EntryRead::kRead;
}

SearchEnd RunIndexedSearch(Context& ctx, CatalogVisit& visit) {
  CatalogSlot& slot = visit.catalog;
  // The catalog can change while the program runs; an index of another
  // version is never searched. A catalog that is gone is left for the open
  // below to report.
  FileStamp now;
  if (ctx.platform.Stat(slot.fileName, now) == dos::kOk && !SameVersion(now, slot.stamp)) {
    BuildAgain(ctx, slot);
    if (ctx.err.FatalError) return SearchEnd::kEndVisit;
  }
  // Only a full index can be searched: a catalog too large now, or one whose
  // header alone is on disk because its build found no catalog, goes line by line.
  if (slot.indexState != IndexState::kReady) return RunSequentialSearch(ctx, visit);

  LoadIndex(ctx, slot);
  if (ctx.err.FatalError) return SearchEnd::kEndVisit;
  const CatalogIndex& index = ctx.index;
  visit.indexed = true;
  ctx.screen.PrintAt("     [Indexed Search] on:", 24, 1, ctx.attr.NormalAttr);

  InputFile catalog;
  if (!CheckStep(ctx, ProgramLocation::kOpenCatalog,
                 ctx.platform.OpenInput(slot.fileName, catalog))) {
    return SearchEnd::kEndVisit;
  }
  CatalogRecord record;
  std::array<std::string, 2> kept;
  KeywordPreTest keywords(ctx.search);
  bool stopped = false;
  SearchEnd end = SearchEnd::kEndVisit;
  for (int32_t i = 1; i <= index.entryCount; ++i) {
    const bool tested = visit.mode == SearchMode::kTestEach;
    if (tested && keywords.on()) {
      // The entries the pre-test rejects are not shown and change nothing:
      // a run of them is passed over in one step.
      i = keywords.FirstKept(index, i, index.entryCount);
      if (i > index.entryCount) break;
    }
    const std::string_view rec = index.Record(i);
    PrepareIndexedEntry(visit, rec, record, kept);
    if (tested && !EntryMatches(ctx.search, record)) continue;
    if (ReadEntryText(ctx, catalog, DecodeIndexEntry(rec), kept, record) ==
        EntryRead::kOutsideCatalog) {
      // This run ends with the report; the next must not meet the same
      // index again, for ever: it builds a new one instead.
      MarkIndexStale(ctx.platform, ctx.index, slot.indexName);
    }
    if (ctx.err.FatalError) break;
    const BrowseOutcome outcome = ShowEntry(ctx, visit, record);
    if (!GoesOn(outcome, visit)) {
      stopped = true;
      end = SearchEndOf(outcome);
      break;
    }
  }
  visit.indexed = false;
  if (ctx.err.FatalError) return SearchEnd::kEndVisit;
  if (!CheckStep(ctx, ProgramLocation::kCloseCatalog, catalog.Close())) return SearchEnd::kEndVisit;
  if (!stopped) SearchDoneNotice(ctx);
  return end;
}

}  // namespace librix
