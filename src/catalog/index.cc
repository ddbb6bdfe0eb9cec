/*
 * Turns catalog entries and headers into 108-byte records and back, and keeps those records in
 * memory in the file's own layout. In a build, a pass gives finished entries to IndexBuild::Add,
 * which encodes and stores them by number; PlanIndex then fills record 0 and weighs the disk
 * space, and SaveIndexFile writes what is in memory, so it must come last. For an existing file,
 * IndexStateOf judges the header and LoadIndexFile reads the records in bulk. CatalogIndex::Reset
 * has to come first, since an index without room stores nothing. CatalogIndex::source ties memory
 * to one file: Store clears it, a load or save sets it.
 */
#include "catalog/index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

constexpr const char* kIndicatorNote = "  Indicator Record Only";

// Fills the whole field whatever the text's length: "ABC" in a field of 10 becomes three letters
// and seven blanks, and a longer text is cut. An empty text therefore blanks the field, which
// EncodeIndexHeader relies on.
void PutText(IndexRecordBytes& record, IndexField field, std::string_view text) {
  const size_t n = std::min(text.size(), field.width);
  if (n > 0) std::memcpy(record.data() + field.at, text.data(), n);  // an empty view may be null
  std::memset(record.data() + field.at + n, ' ', field.width - n);
}

// A number into its field, little-endian, the low bytes of its two's
// complement.
void PutNumber(IndexRecordBytes& record, IndexField field, int64_t value) {
  // Unsigned, so that shifting a negative value is plain bit work: -1 in a 2-byte field gives FF
  // FF, and 300 gives 2C 01. A field may be at most 8 bytes wide, or the shift would pass the
  // value's 64 bits.
  const auto bits = static_cast<uint64_t>(value);
  for (size_t i = 0; i < field.width; ++i) {
    record[field.at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  }
}

// The bytes of a field that a short record holds; none past its end.
std::string_view TextOf(std::string_view record, IndexField field) {
  // substr throws when its start lies past the end, hence the test first. A record of 30 bytes
  // still gives the first 3 bytes of the keyword field at 27.
  return field.at < record.size() ? record.substr(field.at, field.width) : std::string_view();
}

// Bytes missing from a short record count as zeros. The field may be at most 4 bytes wide, since a
// wider one would shift past 32 bits.
uint32_t Bits(std::string_view record, IndexField field) {
  uint32_t bits = 0;
  for (size_t i = 0; i < field.width && field.at + i < record.size(); ++i) {
    // Without the unsigned char step, a byte of 0x80 or more could be sign-extended and set all
    // the higher bits.
    bits |= uint32_t{static_cast<unsigned char>(record[field.at + i])} << (8 * i);
  }
  return bits;
}

int16_t Get16(std::string_view record, IndexField field) {
  // The two casts bring the sign back: FF FF reads as 65535, then as -1, the flag of an
  // indicator-only header.
  return static_cast<int16_t>(static_cast<uint16_t>(Bits(record, field)));
}

int32_t Get32(std::string_view record, IndexField field) {
  return static_cast<int32_t>(Bits(record, field));
}

// A header's texts read as zeros past the end of a short record.
std::string Padded(std::string_view record, IndexField field) {
  std::string text(TextOf(record, field));
  text.resize(field.width, '\0');
  return text;
}

}  // namespace

int16_t Field16(int64_t value) {
  // The clamp works on the 64-bit value before it is narrowed, so 65536 becomes 32767 and not 0.
  return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

int32_t CatalogSizeField(int64_t size) {
  // A size from 2 GB up to 4 GB comes out negative: 3,000,000,000 is held as -1,294,967,296.
  // IndexStateOf puts the catalog's size through this same function before comparing, so both
  // sides agree.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size) & 0xFFFFFFFFu));
}

IndexRecordBytes EncodeIndexEntry(const IndexEntry& entry) {
  IndexRecordBytes record{};
  PutText(record, inx::kUserId, entry.userId);
  PutText(record, inx::kFileName, entry.fileName);
  PutNumber(record, inx::kUnused, 0);
  PutText(record, inx::kLibrary, entry.library);
  PutText(record, inx::kKeywords, entry.keywords);
  PutNumber(record, inx::kWeeksOld, entry.weeksOld);
  PutNumber(record, inx::kFileSize, entry.fileSize);
  PutNumber(record, inx::kDownloadCount, entry.downloadCount);
  PutNumber(record, inx::kEntryLength, entry.entryLength);
  PutNumber(record, inx::kEntryOffset, entry.entryOffset);
  return record;
}

IndexEntry DecodeIndexEntry(std::string_view record) {
  IndexEntry entry;
  entry.userId = TextOf(record, inx::kUserId);
  entry.fileName = TextOf(record, inx::kFileName);
  entry.library = TextOf(record, inx::kLibrary);
  entry.keywords = TextOf(record, inx::kKeywords);
  entry.weeksOld = Get16(record, inx::kWeeksOld);
  entry.fileSize = Get32(record, inx::kFileSize);
  entry.downloadCount = Get16(record, inx::kDownloadCount);
  entry.entryLength = Get16(record, inx::kEntryLength);
  entry.entryOffset = Get32(record, inx::kEntryOffset);
  return entry;
}

IndexRecordBytes EncodeIndexHeader(const IndexHeader& header) {
  IndexRecordBytes record{};
  PutText(record, inx::kStamp, header.stamp);
  // This field runs over the last column of the user ID and all of the file name, 11 bytes in one
  // go.
  PutText(record, inx::kStampBlanks, "");
  PutNumber(record, inx::kUnused, 0);
  PutText(record, inx::kLibrary, "");
  PutText(record, inx::kNote, header.note);
  PutNumber(record, inx::kIndicatorFlag, header.indicatorFlag);
  PutNumber(record, inx::kHeaderZeros, 0);
  PutNumber(record, inx::kRecordCount, header.recordCount);
  PutNumber(record, inx::kCatalogSize, header.catalogSize);
  return record;
}

IndexHeader DecodeIndexHeader(std::string_view record) {
  IndexHeader header;
  header.stamp = Padded(record, inx::kStamp);
  header.note = Padded(record, inx::kNote);
  header.indicatorFlag = Get16(record, inx::kIndicatorFlag);
  header.recordCount = Get16(record, inx::kRecordCount);
  header.catalogSize = Get32(record, inx::kCatalogSize);
  return header;
}

IndexHeader MakeIndexHeader(const FileStamp& stamp, int64_t entries, bool indicatorOnly) {
  IndexHeader header;
  header.stamp = StampText(stamp);
  // The note is made from the count after its clamping, so text and number agree: 40,000 entries
  // give 32767 in both.
  header.recordCount = Field16(entries + 1);
  header.note = NumberText(header.recordCount);
  if (indicatorOnly) header.note += kIndicatorNote;
  header.indicatorFlag = indicatorOnly ? -1 : 0;
  header.catalogSize = CatalogSizeField(stamp.size);
  return header;
}

std::string StampText(const FileStamp& stamp) {
  // Each value's last two characters in 4 columns, blanks as zeros.
  std::array<char, 12> text{};
  // Six values of two characters fill the 12 exactly: a year of 1991 gives "91", a month of 3
  // gives "03".
  size_t at = 0;
  for (int value : {stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second}) {
    std::array<char, 4> columns{};
    FormatNumberInto(columns, value);
    for (size_t i = 2; i < columns.size(); ++i) text[at++] = columns[i] == ' ' ? '0' : columns[i];
  }
  return std::string(text.data(), text.size());
}

// --- CatalogIndex ------------------------------------------------------------

uint64_t PairSignature(std::string_view text) {
  // Blanks at the end hold no pair of a text that ends in a non-blank.
  size_t n = text.size();
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  // Drops blanks eight at a time from the end, since keyword fields are often mostly padding; the
  // loop after it removes the fewer than eight that may be left. memcpy allows a read at any
  // alignment.
  for (uint64_t word = 0; n >= 8; n -= 8) {
    std::memcpy(&word, text.data() + n - 8, 8);
    if (word != kBlanks) break;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  // Reads bytes i and i + 1, so a caller must keep i + 1 below n.
  auto bit = [p = text.data()](size_t i) {
    uint16_t pair = 0;  // byte i in the low half, byte i + 1 in the high
    // Both branches give the same number for the same two bytes, so signatures do not depend on
    // the machine's byte order.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&pair, p + i, 2);
    } else {
      pair = static_cast<uint16_t>(static_cast<unsigned char>(p[i]) |
                                   static_cast<unsigned char>(p[i + 1]) << 8);
    }
    // The product wraps at 32 bits and the shift keeps its top 6, a bit number from 0 to 63.
    // Different pairs may share a bit, so a signature can rule a field out but never prove that it
    // holds the text.
    return uint64_t{1} << ((uint32_t{pair} * 0x9E3779B1u) >> 26);
  };
  // Two accumulators, so that neither waits for the other's last bit.
  uint64_t even = 0;
  uint64_t odd = 0;
  size_t i = 0;
  // Takes pairs two at a time while both exist; the line after the loop takes a single one left
  // over. With n = 5 the loop covers pairs 0 to 3; with n = 4 it covers 0 and 1, and pair 2 is
  // added afterwards. For n below 2 neither runs and the result is 0.
  for (; i + 2 < n; i += 2) {
    even |= bit(i);
    odd |= bit(i + 1);
  }
  if (i + 1 < n) even |= bit(i);
  return even | odd;
}

bool CatalogIndex::Reset(int16_t entryLimit) {
  // A limit of zero or less still leaves room for the header record.
  const int64_t records = std::max<int64_t>(entryLimit, 0) + 1;
  signedThrough_ = 0;
  entryCount = 0;
  source.reset();
  bool granted = bytes_.AssignZeros(static_cast<size_t>(records * kIndexRecordBytes));
  // The buffer reports a failure by its result but the vector by an exception; both end up in
  // `granted`.
  try {
    if (granted) signatures_.assign(static_cast<size_t>(records), 0);
  } catch (const std::bad_alloc&) {
    granted = false;
  }
  if (!granted) {
    // Records and signatures are emptied together, so capacity() is 0 and Record and Store turn
    // down each k.
    bytes_.AssignZeros(0);
    signatures_ = {};
  }
  return granted;
}

std::string_view CatalogIndex::Record(int32_t k) const {
  if (k < 0 || k >= capacity()) return {};
  return bytes_.view().substr(static_cast<size_t>(k) * kIndexRecordBytes, kIndexRecordBytes);
}

bool CatalogIndex::Store(int32_t k, const IndexRecordBytes& record) {
  if (k < 0 || k >= capacity()) return false;
  // Memory no longer matches the file it came from, even if only the header changes.
  source.reset();
  std::copy(record.begin(), record.end(),
            bytes_.data() + static_cast<ptrdiff_t>(k) * kIndexRecordBytes);
  // The header has no keyword text, so its signature slot stays unused.
  if (k > 0) {
    signatures_[static_cast<size_t>(k)] =
        PairSignature(inx::kKeywords.Of(std::string_view(record.data(), record.size())));
    // A build stores its records in order from 1.
    if (k == signedThrough_ + 1) signedThrough_ = k;
  }
  return true;
}

std::string_view CatalogIndex::Records(int32_t last) const {
  // Widened before the 1 is added, so the largest int32_t cannot overflow; a `last` of -1 gives an
  // empty view.
  const int64_t count = std::clamp<int64_t>(int64_t{last} + 1, 0, capacity());
  return bytes_.view().substr(0, static_cast<size_t>(count * kIndexRecordBytes));
}

// --- Steps ---------------------------------------------------------------------

int32_t CatalogDayNumber(const FileStamp& stamp) {
  return DayNumber(stamp.year - 1900, stamp.month, stamp.day);
}

DosError ReadIndexHeader(Platform& platform, const std::string& indexName, CatalogIndex& index,
                         IndexHeader& header) {
  // The first record read straight into its place, as ReadPrefix would read
  // it (open, one read, close), without a string of its bytes.
  IndexRecordBytes record{};
  size_t got = 0;
  {
    InputFile file;
    DosError err = platform.OpenInput(indexName, file);
    if (err == dos::kOk) err = file.Read(record.data(), record.size(), got);
    if (err == dos::kOk) err = file.Close();
    // A short read is not an error to Read, so it is made one here. Any failure returns before
    // Store, leaving `index` and `header` as they were.
    if (err == dos::kOk && got < record.size()) err = dos::kInputPastEnd;
    if (err != dos::kOk) return err;
  }
  // This also clears index.source, so a LoadIndexFile that follows reads the file from disk.
  index.Store(0, record);
  const std::string_view bytes(record.data(), record.size());
  // Into the header's own strings: their room is kept from call to call.
  header.stamp.assign(inx::kStamp.Of(bytes));
  header.note.assign(inx::kNote.Of(bytes));
  header.indicatorFlag = Get16(bytes, inx::kIndicatorFlag);
  header.recordCount = Get16(bytes, inx::kRecordCount);
  header.catalogSize = Get32(bytes, inx::kCatalogSize);
  return dos::kOk;
}

IndexState IndexStateOf(const IndexHeader& header, const FileStamp& stamp, int16_t entryLimit) {
  IndexState state = IndexState::kReady;
  if (header.stamp != StampText(stamp)) state = IndexState::kNone;
  if (header.catalogSize != CatalogSizeField(stamp.size)) state = IndexState::kNone;
  // The order decides between reasons: too large a count returns at once and outranks the rest,
  // and the indicator flag then replaces a kNone set by the stamp or size.
  if (header.recordCount > entryLimit) return IndexState::kUnusable;
  if (header.indicatorFlag != 0) state = IndexState::kIndicatorOnly;
  return state;
}

DosError LoadIndexFile(Platform& platform, CatalogIndex& index, const std::string& indexName) {
  FileIdentity current;
  if (index.source && platform.Identify(indexName, current) && current == *index.source) {
    return dos::kOk;  // the same file, already in memory
  }
  // Cleared before the file is opened, so that a failed load leaves an index that claims no
  // entries and no source.
  index.entryCount = 0;
  index.source.reset();
  InputFile file;
  if (const DosError err = platform.OpenInput(indexName, file)) return err;
  FileIdentity loaded;
  // Taken from the open file and not by name, so it belongs to the bytes read even if the name is
  // given to another file meanwhile.
  const bool identified = file.Identify(loaded);
  // A file longer than its header says, or than the index has room for, is
  // read only as far as the room goes.
  const int64_t records = std::min<int64_t>(file.Size() / kIndexRecordBytes, index.capacity());
  DosError err = dos::kOk;
  if (records < 1) {
    err = dos::kBufferTooSmall;  // a read of zero records
  } else {
    const auto want = static_cast<size_t>(records * kIndexRecordBytes);
    size_t got = 0;
    // ReadArea also sets signedThrough to 0, as the signatures in memory belong to the records
    // being overwritten.
    err = file.Read(index.ReadArea(), want, got);
    if (err == dos::kOk && got < want) err = dos::kInputPastEnd;
  }
  // Closed after a failed read too; the read's error is the one reported.
  const DosError closed = file.Close();
  if (err == dos::kOk) err = closed;
  if (err != dos::kOk) return err;
  // Only whole records count: a file of 1,100 bytes gives 10 records (1,080 bytes) and so 9
  // entries, given the room. Without an identity, source stays empty and the next load reads
  // again.
  index.entryCount = static_cast<int32_t>(records - 1);
  if (identified) index.source = loaded;
  return dos::kOk;
}

namespace {

// Bytes that must stay free on the disk beyond the index file itself.
constexpr int64_t kDiskSlack = 2048;

}  // namespace

IndexRecordBytes IndexRecordOf(const CatalogRecord& record, int64_t length, int64_t offset) {
  const std::string_view line1 = record.Slot(layout::kHeaderLine);
  const std::string_view line2 = record.Slot(layout::kFileLine);
  const std::string_view line5 = record.Slot(layout::kKeywordLine);
  IndexEntry entry;
  entry.userId = layout::kUserId.Of(line1);
  // find gives npos when there is no "/", and the minimum turns that into the field's full width;
  // a "/" further right is cut off the same way.
  entry.fileName = line2.substr(0, std::min(line2.find('/'), layout::kFileNameWidth));
  entry.library = record.libraryText;
  entry.keywords = layout::kKeywordText.Of(line5);
  entry.weeksOld = record.weeksOld;
  entry.fileSize = static_cast<int32_t>(ReadNumber(layout::kSize.Of(line2)));
  entry.downloadCount = Field16(ReadNumber(layout::kCount.Of(line2)));
  entry.entryLength = Field16(length);
  // The narrowing loses nothing for entries from Add, which turns away offsets above offsetLimit
  // first.
  entry.entryOffset = static_cast<int32_t>(offset);
  return EncodeIndexEntry(entry);
}

CursorOptions IndexBuild::Options(uint32_t tickEvery, bool countInBulk) const {
  CursorOptions options;
  // A record takes lines 1, 2 and 5 of an entry; the others are never read.
  options.slots =
      (1u << layout::kHeaderLine) | (1u << layout::kFileLine) | (1u << layout::kKeywordLine);
  options.tickEvery = tickEvery;
  // Beyond the limit only the header's library is shown and the entries are
  // counted: no record is stored, and the date would go unread.
  options.askSlots = 1u << layout::kHeaderLine;
  // The callbacks read overflow_ when the pass calls them, so the change to counting alone takes
  // effect as soon as Add sets it, without new options.
  options.reject = [this](const CatalogRecord&, int) { return overflow_; };
  if (countInBulk) {
    options.raw.need = [this] { return overflow_ ? RawNeed::kNone : RawNeed::kAll; };
  }
  return options;
}

void IndexBuild::Add(const FinishedEntry& entry) {
  // Later entries are ignored, so beyondOffsets_ keeps describing the first one not stored.
  if (overflow_) return;
  // An offset the record cannot hold could not be found again.
  if (entry.number > entryLimit_ || entry.offset > index_.offsetLimit) {
    overflow_ = true;
    // An entry beyond both limits counts as beyond the entry limit.
    beyondOffsets_ = entry.number <= entryLimit_;
    return;
  }
  index_.Store(static_cast<int32_t>(entry.number),
               IndexRecordOf(entry.record, entry.length, entry.offset));
}

IndexPlan PlanIndex(Platform& platform, CatalogIndex& index, const FileStamp& stamp,
                    int64_t entryCount, bool overflow) {
  // Returns before the header is stored, so record 0 is left as it was.
  if (overflow) return {IndexOutcome::kNoMemory, 0};
  index.Store(0, EncodeIndexHeader(MakeIndexHeader(stamp, entryCount, false)));
  // For 500 entries this is 108 * 501 + 2048 = 56,156 bytes; exactly that much free space is
  // enough.
  const int64_t needed = int64_t{kIndexRecordBytes} * (entryCount + 1) + kDiskSlack;
  const int64_t room = platform.FreeDisk();
  return {needed > room ? IndexOutcome::kNoDisk : IndexOutcome::kBuilt, room};
}

DosError SaveIndexFile(Platform& platform, CatalogIndex& index, const std::string& indexName,
                       int64_t entryCount) {
  const std::string_view records = index.Records(static_cast<int32_t>(entryCount));
  // On failure entryCount and source keep their values, as memory has not become the file.
  if (const DosError err = platform.ReplaceFile(indexName, records)) return err;
  // Memory now holds exactly the file just written.
  index.entryCount = static_cast<int32_t>(entryCount);
  FileIdentity written;
  if (platform.Identify(indexName, written)) index.source = written;
  return dos::kOk;
}

DosError MarkIndexStale(Platform& platform, CatalogIndex& index, const std::string& indexName) {
  FileIdentity current;
  // Worked out before source is reset, since it compares against it. The index in memory is given
  // up even when the file is left alone.
  const bool same =
      index.source && platform.Identify(indexName, current) && current == *index.source;
  index.source.reset();
  index.entryCount = 0;
  if (!same) return dos::kOk;
  IndexHeader header = MakeIndexHeader(FileStamp{}, 0, false);
  // StampText writes zeros for blanks, so this stamp matches no catalog and IndexStateOf gives
  // kNone. The record count of 1 and the flag of 0 keep that from becoming kIndicatorOnly, or
  // kUnusable for any limit of at least 1.
  header.stamp = std::string(12, ' ');
  const IndexRecordBytes record = EncodeIndexHeader(header);
  return platform.ReplaceFile(indexName, std::string_view(record.data(), record.size()));
}

std::optional<DosError> SaveIndicatorFile(Platform& platform, CatalogIndex& index,
                                          const std::string& indexName, const FileStamp& stamp,
                                          int64_t entryCount) {
  const IndexRecordBytes header = EncodeIndexHeader(MakeIndexHeader(stamp, entryCount, true));
  // Stored before the disk is checked, so record 0 holds the header even when no file is written.
  // The file needs 108 + 2048 = 2,156 free bytes.
  index.Store(0, header);
  if (platform.FreeDisk() < kIndexRecordBytes + kDiskSlack) return std::nullopt;
  return platform.ReplaceFile(indexName, std::string_view(header.data(), header.size()));
}

}  // namespace librix
