#include "catalog/index_cursor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "catalog/entry_layout.h"
#include "catalog/line_ends.h"
#include "catalog/matching.h"
#include "catalog/numbers.h"
#include "catalog/slot_bytes.h"

namespace librix {
namespace {

void PutSlot(CatalogRecord& record, int slot, std::string_view line) {
  std::string& target = record.Slot(slot);
  const size_t n = std::min<size_t>(line.size(), kSlotWidth);
  if (n > 0) std::memcpy(target.data(), line.data(), n);  // an empty view may be null
  std::memset(target.data() + n, ' ', kSlotWidth - n);
}

void Put(std::string& slot, layout::Span span, std::string_view text) {
  const size_t n = std::min(text.size(), span.width);
  if (n > 0) std::memcpy(slot.data() + span.at(), text.data(), n);
}

// The last `span.width` characters of a number's text, for its columns.
std::string_view Tail(std::span<const char> text, layout::Span span) {
  return std::string_view(text.data() + text.size() - span.width, span.width);
}

EntryReadResult Failed(DosError err, EntryReadStep step, bool outside) {
  return {outside ? EntryRead::kOutsideCatalog : EntryRead::kFailed, err, step};
}

}  // namespace

void PrepareIndexedEntry(std::string_view catalogBase, std::string_view indexRecord,
                         CatalogRecord& record, std::array<std::string, 2>& kept) {
  const IndexEntry fields = DecodeIndexEntry(indexRecord);
  PutSlot(record, layout::kHeaderLine, fields.userId);
  PutSlot(record, layout::kFileLine, fields.fileName);
  PutSlot(record, layout::kKeywordLine, fields.keywords);

  std::array<char, 10> sizeText;
  FormatNumberInto(sizeText, fields.fileSize);
  std::array<char, 7> countText;
  FormatNumberInto(countText, fields.downloadCount);
  std::array<char, 4> weeksText;
  WeeksTextInto(weeksText, fields.weeksOld);
  record.weeksOld = static_cast<int16_t>(ReadNumber(std::string_view(weeksText.data(), 4)));
  record.avgPerWeek = AveragePerWeek(fields.downloadCount, record.weeksOld);
  slot_bytes::Assign(record.libraryText, fields.library);
  record.libraryNumber = static_cast<int16_t>(ReadNumber(record.libraryText));
  DecorateEntry(catalogBase, record);

  std::string& line1 = record.Slot(layout::kHeaderLine);
  Put(line1, layout::kLibraryText, fields.library);
  std::string& line2 = record.Slot(layout::kFileLine);
  Put(line2, layout::kBytesLabel, "Bytes:");
  Put(line2, layout::kSize, Tail(sizeText, layout::kSize));
  Put(line2, layout::kCountLabel, ", Count:");
  Put(line2, layout::kCount, Tail(countText, layout::kCount));
  slot_bytes::Assign(kept[0], line1);
  slot_bytes::Assign(kept[1], line2);
}

EntryReadResult ReadEntryText(InputFile& catalog, const IndexEntry& entry,
                              const std::array<std::string, 2>& kept, CatalogRecord& record,
                              std::string& text) {
  // The index may be damaged or older than the catalog: an entry that does not
  // lie inside the file is an error, never a read of someone else's bytes.
  const int64_t offset = entry.entryOffset;
  const bool outside = offset < 0 || offset > catalog.Size();
  DosError err = outside ? dos::kInputPastEnd : catalog.Seek(offset);
  if (err != dos::kOk) return Failed(err, EntryReadStep::kSeek, outside);
  // The length counts every line with its line end, and the catalog's final
  // line (after its last line end) with the 2 bytes of a CR LF it does not
  // have: the last entry may reach up to 2 bytes past the end of the file.
  // Anything beyond that, or less than one line end, is no entry of this file.
  const int64_t length = entry.entryLength;
  const int64_t available = catalog.Size() - offset;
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
  if (err != dos::kOk) return Failed(err, EntryReadStep::kRead, cutShort);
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
  int slot = 1;
  for (size_t start = 0; start < text.size();) {
    const line_ends::LineSpan line = line_ends::NextLine(text, start);
    PutSlot(record, slot, std::string_view(text).substr(start, line.end - start));
    if (slot < kEntrySlots) ++slot;
    start = line.next;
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
  slot_bytes::Assign(record.Slot(layout::kHeaderLine), kept[0]);
  slot_bytes::Assign(record.Slot(layout::kFileLine), kept[1]);
  record.Slot(layout::kFileLine).replace(layout::kNameArea.at(), kNameColumns, name);
  record.Slot(layout::kFileLine).replace(layout::kDate.at(), layout::kDate.width, date);
  record.dateText = date;
  return {};
}

KeywordPreTest::KeywordPreTest(const SearchSpec& spec)
    : on_(spec.SearchField == field::kKeyword),
      text_(spec.SearchText),
      // Only a text that ends in a blank can reach into the blanks after the
      // field; any other is found in the field or nowhere.
      inField_(text_.empty() || text_.back() != ' '),
      search_(text_, inField_ ? inx::kKeywords.width : kSlotWidth),
      pairs_(PairSignature(text_)),
      // A text of few pairs lets too many records through their signatures
      // to gain over the full-field filter.
      usePairs_(inField_ && std::popcount(pairs_) >= kFewestPairBits) {
  line_.fill(' ');
}

int32_t KeywordPreTest::FirstKept(const CatalogIndex& index, int32_t from, int32_t last) {
  const std::string_view records = index.Records(last);
  last = std::min<int32_t>(last, static_cast<int32_t>(records.size() / kIndexRecordBytes) - 1);
  if (from > last) return from;
  const char* keywords = records.data() + inx::kKeywords.at;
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
    std::memcpy(line_.data(), first, inx::kKeywords.width);
    if (search_.Occurs(line_.data())) return i;
  }
  return last + 1;
}

IndexCursor::IndexCursor(const CatalogIndex& index, InputFile catalog, std::string catalogBase,
                         const SearchSpec& spec, std::function<bool()> testsEach)
    : index_(index),
      catalog_(std::move(catalog)),
      catalogBase_(std::move(catalogBase)),
      spec_(spec),
      testsEach_(std::move(testsEach)),
      keywords_(spec) {}

CursorStep IndexCursor::Next() {
  const int32_t count = index_.entryCount;
  CatalogRecord& record = entry_.record;
  for (int32_t i = next_; i <= count; ++i) {
    const bool tested = testsEach_();
    if (tested && keywords_.on()) {
      // The entries the pre-test rejects are not handed out and change
      // nothing: a run of them is passed over in one step.
      i = keywords_.FirstKept(index_, i, count);
      if (i > count) break;
    }
    const std::string_view rec = index_.Record(i);
    PrepareIndexedEntry(catalogBase_, rec, record, kept_);
    if (tested && !EntryMatches(spec_, record)) continue;
    next_ = i + 1;
    const IndexEntry fields = DecodeIndexEntry(rec);
    entry_.number = i;
    entry_.offset = fields.entryOffset;
    entry_.length = fields.entryLength;
    failure_ = ReadEntryText(catalog_, fields, kept_, record, text_);
    return failure_.outcome == EntryRead::kRead ? CursorStep::kEntry : CursorStep::kFailed;
  }
  next_ = count + 1;
  return CursorStep::kEnd;
}

DosError IndexCursor::CloseCatalog() { return catalog_.IsOpen() ? catalog_.Close() : dos::kOk; }

}  // namespace librix
