// An index file beside a catalog, read as start-up and the indexed search
// read it: the header record and the index state it gives the catalog (the
// start-up check), the whole file loaded into an index of some entry limit,
// each record decoded, the keyword pre-test of the indexed search, and each
// entry's text read from the catalog at the offset and length its record
// gives. Each step is checked against the file's own bytes: the header's
// fields, the state (another version of the catalog, too many records, an
// indicator, ready), the records loaded (as many whole ones as the index has
// room for), the fields of each record, a keyword search over the records
// finding exactly the records whose keyword field holds the text (and
// every pair of the text among the field's pairs), and an entry that does
// not lie inside the catalog reported, never read.
//
// The input: a byte of choices (bit 0: the header given the catalog's stamp
// and size, so that most inputs get past the version test; bits 1-3: the
// entry limit); two bytes choosing the search text (from the records'
// keywords, or a fixed one); then the index file, and after "@@CAT@@" the
// catalog (a small fixed one without it).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "catalog/catalog_slot.h"
#include "catalog/index.h"
#include "catalog/index_cursor.h"
#include "catalog/matching.h"
#include "check.h"
#include "scratch.h"

namespace {

using librix::fuzz::Require;
using librix::fuzz::SameBytes;

constexpr std::string_view kCatMarker = "@@CAT@@";
constexpr const char* kCatalogName = "T.CAT";
constexpr const char* kIndexName = "T.INX";
constexpr size_t kRecord = librix::kIndexRecordBytes;
// Entries whose text is read from the catalog: reading costs a seek and a
// read each, and a few dozen reach every case.
constexpr int32_t kEntriesRead = 32;

constexpr std::array<int16_t, 8> kLimits = {0, 1, 2, 5, 64, 700, 2500, 32766};
constexpr std::array<std::string_view, 6> kTexts = {"MODEM", "ZIP", "M", "  ", "GAMES ", "A"};

const std::string kCatalog =
    "Library catalog\r\n\r\n"
    "[70000,1001]    Lib:  1\r\n"
    "FILE1.ZIP/Bin  Bytes:  133248, Count:  100, 26-Oct-91\r\n\r\n"
    "  Title   : File number 1\r\n  Keywords: MODEM HAYES\r\n\r\n  A description.\r\n\r\n"
    "[70000,1002]    Lib: 12\r\n"
    "GAMES.ARC/Bin  Bytes:     512, Count:    3, 01-Jan-92\r\n\r\n"
    "  Title   : Games\r\n  Keywords: GAMES\r\n\x1A";

LIBRIX_FUZZ_CHECKER int32_t Le(std::string_view r, size_t at, size_t n) {
  uint32_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits |= uint32_t{static_cast<unsigned char>(r[at + i])} << (8 * i);
  return n == 2 ? static_cast<int16_t>(static_cast<uint16_t>(bits)) : static_cast<int32_t>(bits);
}

// Whether two texts are the same, by the check's own loop (see SameBytes).
LIBRIX_FUZZ_CHECKER bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

LIBRIX_FUZZ_CHECKER void CheckRecord(std::string_view rec, const librix::IndexEntry& e) {
  Require(Same(e.userId, rec.substr(0, 13)) && Same(e.fileName, rec.substr(13, 10)) &&
              Same(e.library, rec.substr(25, 2)) && Same(e.keywords, rec.substr(27, 67)),
          "a record's texts are its bytes");
  Require(e.weeksOld == Le(rec, 94, 2) && e.fileSize == Le(rec, 96, 4) &&
              e.downloadCount == Le(rec, 100, 2) && e.entryLength == Le(rec, 102, 2) &&
              e.entryOffset == Le(rec, 104, 4),
          "a record's numbers are its little-endian fields");
  const librix::IndexRecordBytes again = librix::EncodeIndexEntry(e);
  Require(SameBytes(again.data(), rec.data(), 23) &&
              SameBytes(again.data() + 25, rec.data() + 25, kRecord - 25) && again[23] == 0 &&
              again[24] == 0,
          "a decoded record encodes to its bytes, the unused field zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  if (size < 3) return 0;
  const bool patch = (data[0] & 1) != 0;
  const size_t limitChoice = (data[0] >> 1) & 7;
  const int16_t limit = kLimits[limitChoice];
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const size_t marker = rest.find(kCatMarker);
  // One buffer for the index file from input to input: a fresh one each
  // time (up to 256 KB) is a fresh chunk from the sanitizer's allocator,
  // filled and faulted in.
  static std::string indexFile;
  indexFile.assign(rest.substr(0, marker));
  const std::string_view catalog = marker == std::string_view::npos
                                       ? std::string_view(kCatalog)
                                       : rest.substr(marker + kCatMarker.size());

  fuzz::Scratch& scratch = fuzz::Scratch::Get();
  Platform& platform = scratch.platform();
  scratch.Put(kCatalogName, catalog);
  FileStamp stamp;
  Require(platform.Stat(kCatalogName, stamp) == dos::kOk, "the catalog has a directory entry");
  if (patch && indexFile.size() >= kRecord) {
    const std::string text = StampText(stamp);
    std::memcpy(indexFile.data(), text.data(), text.size());
    const auto bytes = static_cast<uint32_t>(CatalogSizeField(stamp.size));
    for (int b = 0; b < 4; ++b) indexFile[104 + b] = static_cast<char>((bytes >> (8 * b)) & 0xFF);
  }
  scratch.Put(kIndexName, indexFile);

  // One index for each limit, made once: making room costs more than the
  // rest of an input.
  static std::array<CatalogIndex, kLimits.size()> indexes;
  static std::array<bool, kLimits.size()> made{};
  CatalogIndex& index = indexes[limitChoice];
  if (!made[limitChoice]) {
    Require(index.Reset(limit), "an index within the limit has room");
    made[limitChoice] = true;
  }

  // The start-up check. One header from input to input: its note keeps
  // its room.
  static IndexHeader header;
  const DosError headerErr = ReadIndexHeader(platform, kIndexName, index, header);
  if (indexFile.size() < kRecord) {
    Require(headerErr == dos::kInputPastEnd, "a file shorter than a record has no header");
  } else {
    Require(headerErr == dos::kOk, "a whole record is a header");
    const std::string_view h(indexFile.data(), kRecord);
    Require(Same(header.stamp, h.substr(0, 12)) && Same(header.note, h.substr(27, 67)) &&
                header.indicatorFlag == Le(h, 94, 2) && header.recordCount == Le(h, 102, 2) &&
                header.catalogSize == Le(h, 104, 4),
            "the header's fields are its bytes");
    Require(Same(index.Record(0), h), "the header is record 0 of the index");
    const bool sameVersion =
        header.stamp == StampText(stamp) && header.catalogSize == CatalogSizeField(stamp.size);
    IndexState want = sameVersion ? IndexState::kReady : IndexState::kNone;
    if (header.recordCount > limit) {
      want = IndexState::kUnusable;
    } else if (header.indicatorFlag != 0) {
      want = IndexState::kIndicatorOnly;
    }
    Require(IndexStateOf(header, stamp, limit) == want,
            "the state: another version, too large, an indicator or ready");
    if (patch) Require(sameVersion, "a header given the catalog's stamp and size matches it");
  }

  // The load for a search, from the file (what memory held is forgotten).
  index.source.reset();
  const DosError loadErr = LoadIndexFile(platform, index, kIndexName);
  const int64_t records = std::min<int64_t>(indexFile.size() / kRecord, index.capacity());
  if (records < 1) {
    Require(loadErr == dos::kBufferTooSmall, "no whole record: nothing to load");
    return 0;
  }
  Require(loadErr == dos::kOk, "a file of whole records loads");
  Require(index.entryCount == records - 1, "as many records as the file has and the index holds");
  Require(index.Records(index.entryCount) ==
              std::string_view(indexFile).substr(0, static_cast<size_t>(records) * kRecord),
          "the records loaded are the file's");
  Require(LoadIndexFile(platform, index, kIndexName) == dos::kOk && index.entryCount == records - 1,
          "the same file loads again");
  const int32_t count = index.entryCount;

  // The keyword pre-test: a text from the records or a fixed one.
  std::string text(kTexts[data[1] % kTexts.size()]);
  if (data[1] >= 128 && count > 0) {
    const std::string_view keywords =
        index.Record(1 + data[1] % count).substr(inx::kKeywords.at, inx::kKeywords.width);
    const size_t at = data[2] % keywords.size();
    text = std::string(keywords.substr(at, 1 + (data[2] >> 5)));
  }
  const FieldSearch search(text, inx::kKeywords.width);
  const uint64_t textPairs = PairSignature(text);
  const bool endsInBlank = !text.empty() && text.back() == ' ';
  int32_t firstFound = count + 1;
  for (int32_t i = 1; i <= count; ++i) {
    const std::string_view field = index.Record(i).substr(inx::kKeywords.at, inx::kKeywords.width);
    const bool occurs = TextOccurs(text, field);
    Require(search.Occurs(field.data()) == occurs,
            "the keyword search finds the text as find does");
    if (occurs && firstFound > count) firstFound = i;
    if (occurs && !endsInBlank) {
      Require((PairSignature(field) & textPairs) == textPairs,
              "a field that holds the text has all its pairs");
    }
  }
  if (count > 0) {
    Require(1 + search.FirstIn(index.Record(1).data() + inx::kKeywords.at, kRecord, count) ==
                firstFound,
            "the search over all records stops at the first that holds the text");
  }

  // The entries, decoded and read from the catalog as the indexed search
  // shows them.
  InputFile file;
  Require(platform.OpenInput(kCatalogName, file) == dos::kOk, "the catalog opens");
  const auto catalogSize = static_cast<int64_t>(catalog.size());
  for (int32_t i = 1; i <= std::min(count, kEntriesRead); ++i) {
    const std::string_view rec = index.Record(i);
    const IndexEntry entry = DecodeIndexEntry(rec);
    CheckRecord(rec, entry);
    // One record for all entries, as the search has.
    static CatalogRecord record;
    static std::array<std::string, 2> kept;
    static std::string text;
    PrepareIndexedEntry("T", rec, record, kept);
    for (const std::string& s : record.lines) Require(s.size() == 79, "a slot is 79 characters");
    const EntryReadResult read = ReadEntryText(file, entry, kept, record, text);
    const int64_t offset = entry.entryOffset;
    const int64_t length = entry.entryLength;
    const bool outside = offset < 0 || offset > catalogSize;
    const bool unreadable = !outside && (length < 2 || length - (catalogSize - offset) > 2);
    Require((read.outcome != EntryRead::kRead) == (outside || unreadable),
            "an entry outside the catalog is an error, any other is read");
    if (outside) {
      Require(read.outcome == EntryRead::kOutsideCatalog && read.step == EntryReadStep::kSeek &&
                  read.err == dos::kInputPastEnd,
              "an offset outside the catalog: no seek");
    } else if (unreadable) {
      Require(read.outcome == EntryRead::kOutsideCatalog && read.step == EntryReadStep::kRead &&
                  read.err == dos::kInputPastEnd,
              "a length beyond the catalog: no read");
    } else {
      for (const std::string& s : record.lines) Require(s.size() == 79, "a slot is 79 characters");
      Require(record.dateText == record.Slot(2).substr(44, 9), "the date is the one shown");
    }
  }
  Require(file.Close() == dos::kOk, "the catalog closes");
  return 0;
}
