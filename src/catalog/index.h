// The index file kept beside each catalog, the in-memory index and the steps
// that check, build and load it.
//
// Index file (the catalog's base name with ".INX"): 108-byte records and
// nothing else, record 0 the header, records 1 to N the catalog's entries in
// file order. Integers are little-endian two's complement, texts code page 437
// padded with blanks on the right, without terminators. The file is always
// written whole, through a temporary file and a rename.
//
// Entry record (IndexEntry), by byte offset:
//     0  13  user-ID field: columns 1-13 of the entry's header line
//    13  10  file name: line 2 up to its first "/" (first 10 characters without one)
//    23   2  0
//    25   2  library text
//    27  67  keyword text: columns 13-79 of line 5
//    94   2  weeks old, 0 to 32767
//    96   4  file size
//   100   2  download count, 32767 when the catalog says 32767 or more
//   102   2  entry length: bytes of the entry's lines with their line ends
//   104   4  entry offset: byte offset of the entry's header line
//
// Header record (IndexHeader), same layout:
//     0  13  stamp text of the catalog (YYMMDDHHMMSS) and one blank
//    13  10  blanks
//    23   2  0
//    25   2  blanks
//    27  67  note: " N" (the record count), with "  Indicator Record Only" after
//            it in an indicator-only file
//    94   2  indicator flag: 0, or -1 in an indicator-only file (header alone)
//    96   6  0
//   102   2  record count: entries + 1 (in an indicator-only file the entries
//            the catalog has, + 1, though only the header is stored)
//   104   4  catalog size in bytes, as its directory entry gives it
//
// A 16-bit field never wraps: a count or length that does not fit is stored as
// 32767.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "catalog/catalog_slot.h"
#include "catalog/entry_cursor.h"
#include "platform/large_buffer.h"
#include "platform/platform.h"

namespace librix {

constexpr int kIndexRecordBytes = 108;

using IndexRecordBytes = std::array<char, kIndexRecordBytes>;

// Where a field of an index record lies: its byte offset and width.
struct IndexField {
  size_t at;
  size_t width;
  // The field's bytes in a whole record.
  std::string_view Of(std::string_view record) const { return record.substr(at, width); }
};

// The fields of both records, as the table above gives them: the one place
// that spells an offset of the index file.
namespace inx {
// An entry record.
inline constexpr IndexField kUserId{0, 13};
inline constexpr IndexField kFileName{13, 10};
inline constexpr IndexField kUnused{23, 2};
inline constexpr IndexField kLibrary{25, 2};
inline constexpr IndexField kKeywords{27, 67};
inline constexpr IndexField kWeeksOld{94, 2};
inline constexpr IndexField kFileSize{96, 4};
inline constexpr IndexField kDownloadCount{100, 2};
inline constexpr IndexField kEntryLength{102, 2};
inline constexpr IndexField kEntryOffset{104, 4};
// The header record.
inline constexpr IndexField kStamp{0, 12};
inline constexpr IndexField kStampBlanks{12, 11};  // then kUnused, and kLibrary blank
inline constexpr IndexField kNote{27, 67};
inline constexpr IndexField kIndicatorFlag{94, 2};
inline constexpr IndexField kHeaderZeros{96, 6};
inline constexpr IndexField kRecordCount{102, 2};
inline constexpr IndexField kCatalogSize{104, 4};
}  // namespace inx

// One entry of the catalog as its index record holds it. The texts are views:
// into the record decoded, or into whatever the encoder is given.
struct IndexEntry {
  std::string_view userId;
  std::string_view fileName;
  std::string_view library;
  std::string_view keywords;
  int16_t weeksOld = 0;
  int32_t fileSize = 0;
  int16_t downloadCount = 0;
  int16_t entryLength = 0;
  int32_t entryOffset = 0;
};

// Record 0 of an index file.
struct IndexHeader {
  std::string stamp = std::string(12, ' ');  // the catalog's stamp text
  std::string note;
  int16_t indicatorFlag = 0;
  int16_t recordCount = 0;
  int32_t catalogSize = 0;
};

// The record of an entry: each text padded with blanks or cut to its field.
IndexRecordBytes EncodeIndexEntry(const IndexEntry& entry);
// The fields of `record`, its texts views into it; a record shorter than
// 108 bytes reads as zeros past its end, its texts cut there.
IndexEntry DecodeIndexEntry(std::string_view record);
IndexRecordBytes EncodeIndexHeader(const IndexHeader& header);
IndexHeader DecodeIndexHeader(std::string_view record);  // as DecodeIndexEntry, zeros past its end

// The header of a catalog with `entries` entries; an indicator-only header
// when `indicatorOnly`.
IndexHeader MakeIndexHeader(const FileStamp& stamp, int64_t entries, bool indicatorOnly);

// The record of an entry that a pass finished, from its slots: lines 1, 2
// and 5, the library and the age; `length` and `offset` are its bytes'.
IndexRecordBytes IndexRecordOf(const CatalogRecord& record, int64_t length, int64_t offset);

// A count for a 16-bit field: values above 32767 become 32767, below -32768
// become -32768.
int16_t Field16(int64_t value);

// The 12-character stamp text YYMMDDHHMMSS of a catalog's directory entry.
std::string StampText(const FileStamp& stamp);

// A catalog size as the header's 32-bit field holds it (the low 32 bits).
int32_t CatalogSizeField(int64_t size);

// One bit for each pair of adjacent bytes in `text` up to its last non-blank
// byte (a hash of the pair picks the bit). A text that ends in a non-blank
// and occurs in a field has all its pairs there, so its bits are all among
// the field's: a field that lacks one of them cannot hold the text. A text
// of fewer than 2 bytes has no bits.
uint64_t PairSignature(std::string_view text);

// The index of the catalog built or loaded last: room for EntryLimit entries
// and the header, laid out exactly as the file. Beside the records it keeps
// the pair signature of each record's keyword text, for the records it has
// stored one by one (those of a build), so that a keyword search can pass
// over most records reading 8 bytes of each instead of 108.
class CatalogIndex {
 public:
  // Room for `entryLimit` entries and the header; forgets what it held.
  // False, and no room at all, when the memory cannot be had.
  bool Reset(int16_t entryLimit);
  // Records it has room for, header included.
  int32_t capacity() const { return static_cast<int32_t>(bytes_.size() / kIndexRecordBytes); }

  // Record `k` (0 = the header); an empty view outside the index.
  std::string_view Record(int32_t k) const;
  // Stores record `k`; a record outside the index is not stored. False then.
  bool Store(int32_t k, const IndexRecordBytes& record);
  // Records 0 to `last`, as the file holds them (at most what the index has).
  std::string_view Records(int32_t last) const;
  // Where a bulk read puts records 0 to capacity() - 1. The records it
  // overwrites have no signatures until they are stored again.
  char* ReadArea() {
    signedThrough_ = 0;
    return bytes_.data();
  }

  // Records 1 to signedThrough() all have signatures of their keyword text.
  int32_t signedThrough() const { return signedThrough_; }
  // The signature of record `k`, for 1 <= k <= signedThrough().
  const uint64_t* Signatures() const { return signatures_.data(); }

  // Record `k` decoded (all zeros outside the index); its texts view the index.
  IndexEntry Entry(int32_t k) const { return DecodeIndexEntry(Record(k)); }
  IndexHeader Header() const { return DecodeIndexHeader(Record(0)); }

  int32_t entryCount = 0;  // entries it holds, after a load or a save
  // The largest entry offset a record holds (its field is 32 bits, signed):
  // an index cannot find the entries of a catalog beyond 2 GB. Lowered only
  // to try such a catalog without writing one.
  int64_t offsetLimit = std::numeric_limits<int32_t>::max();
  // The index file whose bytes it holds, as long as nothing else was stored
  // since: a search of the same unchanged file need not read it again.
  std::optional<FileIdentity> source;

 private:
  LargeBuffer bytes_;
  std::vector<uint64_t> signatures_;  // one for each record, the header's unused
  int32_t signedThrough_ = 0;
};

// The catalog's date as a day number: the reference day of its entries' ages.
int32_t CatalogDayNumber(const FileStamp& stamp);

// The first record of an index file, read into record 0 of `index` and
// decoded; a file shorter than a record is "Input past end".
DosError ReadIndexHeader(Platform& platform, const std::string& indexName, CatalogIndex& index,
                         IndexHeader& header);

// The state that an existing index file with `header` gives a catalog of
// `stamp`: none for another version of the catalog, unusable when its record
// count (header included) is above `entryLimit`, indicator only for a header
// alone; ready otherwise. The last two hold whatever the version.
IndexState IndexStateOf(const IndexHeader& header, const FileStamp& stamp, int16_t entryLimit);

// Reads the index file into `index`, at most as many whole records as it has
// room for. The file that it holds already, unchanged since, is not read again.
DosError LoadIndexFile(Platform& platform, CatalogIndex& index, const std::string& indexName);

// The index build as the taker of a pass's entries: each entry's record goes
// into the index, up to EntryLimit entries; beyond them the entries are only
// counted.
class IndexBuild {
 public:
  IndexBuild(CatalogIndex& index, int16_t entryLimit) : index_(index), entryLimit_(entryLimit) {}
  IndexBuild(const IndexBuild&) = delete;
  IndexBuild& operator=(const IndexBuild&) = delete;

  // What the pass needs to store: lines 1, 2 and 5 of an entry, and beyond
  // the limit only the header (for its library); with `countInBulk`, the
  // entries beyond the limit are counted from the bytes held, their lines
  // uncut. The options refer to this build, which must outlive the pass.
  CursorOptions Options(uint32_t tickEvery, bool countInBulk = true) const;
  // The record of a finished entry; an entry beyond the limit, or one whose
  // offset the 32-bit field cannot hold, is not stored and ends the storing.
  void Add(const FinishedEntry& entry);
  // An entry was met that could not be stored: beyond EntryLimit (not room
  // in memory), or beyond the index's offsets (beyondOffsets).
  bool overflow() const { return overflow_; }
  // The first entry not stored lay beyond the offsets an index can hold.
  bool beyondOffsets() const { return beyondOffsets_; }

 private:
  CatalogIndex& index_;
  int16_t entryLimit_;
  bool overflow_ = false;
  bool beyondOffsets_ = false;
};

// How a build that found a catalog ends.
enum class IndexOutcome { kBuilt, kNoMemory, kNoDisk };

struct IndexPlan {
  IndexOutcome outcome = IndexOutcome::kBuilt;
  int64_t diskRoom = 0;  // free disk space, once the full index was considered
};

// The outcome of a build whose pass stored entries 1 to `entryCount` (or met
// more than EntryLimit when `overflow`): not room in memory, not room on disk
// for the file and 2,048 bytes more, or built. Unless there was no room in
// memory, the full header is put into record 0.
IndexPlan PlanIndex(Platform& platform, CatalogIndex& index, const FileStamp& stamp,
                    int64_t entryCount, bool overflow);

// Writes records 0 to `entryCount` as the index file. Afterwards the index
// in memory is known to hold exactly that file.
DosError SaveIndexFile(Platform& platform, CatalogIndex& index, const std::string& indexName,
                       int64_t entryCount);

// Replaces an index file found to point outside its catalog, the one that
// `index` was loaded from, by a header of no catalog (its stamp is blanks,
// which no stamp text is): the next start-up takes it for an index of another
// version of the catalog, and the next visit builds the index again. A file
// replaced since it was loaded is left alone.
DosError MarkIndexStale(Platform& platform, CatalogIndex& index, const std::string& indexName);

// The indicator-only header of a catalog of `entryCount` entries into
// record 0, and as the index file where one can be created (nullopt where the
// disk has no room for it: the catalog is still searched, without the
// indicator left behind).
std::optional<DosError> SaveIndicatorFile(Platform& platform, CatalogIndex& index,
                                          const std::string& indexName, const FileStamp& stamp,
                                          int64_t entryCount);

}  // namespace librix
