#include "catalog/index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

constexpr const char* kIndicatorNote = "  Indicator Record Only";

void PutText(IndexRecordBytes& record, size_t at, std::string_view text, size_t width) {
  const size_t n = std::min(text.size(), width);
  std::memcpy(record.data() + at, text.data(), n);
  std::memset(record.data() + at + n, ' ', width - n);
}

void Put16(IndexRecordBytes& record, size_t at, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  record[at] = static_cast<char>(bits & 0xFF);
  record[at + 1] = static_cast<char>(bits >> 8);
}

void Put32(IndexRecordBytes& record, size_t at, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) record[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

uint32_t Byte(std::string_view record, size_t at) { return static_cast<unsigned char>(record[at]); }

int16_t Get16(std::string_view record, size_t at) {
  return static_cast<int16_t>(
      static_cast<uint16_t>(Byte(record, at) | (Byte(record, at + 1) << 8)));
}

int32_t Get32(std::string_view record, size_t at) {
  uint32_t bits = 0;
  for (size_t i = 0; i < 4; ++i) bits |= Byte(record, at + i) << (8 * i);
  return static_cast<int32_t>(bits);
}

// A damaged or missing record reads as blanks and zeros, never past its end.
std::string_view WholeRecord(std::string_view record, std::string& padded) {
  if (record.size() >= static_cast<size_t>(kIndexRecordBytes)) {
    return record.substr(0, kIndexRecordBytes);
  }
  padded.assign(record);
  padded.resize(kIndexRecordBytes, '\0');
  return padded;
}

}  // namespace

int16_t Field16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

int32_t CatalogSizeField(int64_t size) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size) & 0xFFFFFFFFu));
}

IndexRecordBytes EncodeIndexEntry(const IndexEntry& entry) {
  IndexRecordBytes record{};
  PutText(record, 0, entry.userId, 13);
  PutText(record, 13, entry.fileName, 10);
  Put16(record, 23, 0);
  PutText(record, 25, entry.library, 2);
  PutText(record, 27, entry.keywords, 67);
  Put16(record, 94, entry.weeksOld);
  Put32(record, 96, entry.fileSize);
  Put16(record, 100, entry.downloadCount);
  Put16(record, 102, entry.entryLength);
  Put32(record, 104, entry.entryOffset);
  return record;
}

IndexEntry DecodeIndexEntry(std::string_view bytes) {
  std::string padded;
  const std::string_view record = WholeRecord(bytes, padded);
  IndexEntry entry;
  entry.userId = std::string(record.substr(0, 13));
  entry.fileName = std::string(record.substr(13, 10));
  entry.library = std::string(record.substr(25, 2));
  entry.keywords = std::string(record.substr(27, 67));
  entry.weeksOld = Get16(record, 94);
  entry.fileSize = Get32(record, 96);
  entry.downloadCount = Get16(record, 100);
  entry.entryLength = Get16(record, 102);
  entry.entryOffset = Get32(record, 104);
  return entry;
}

IndexRecordBytes EncodeIndexHeader(const IndexHeader& header) {
  IndexRecordBytes record{};
  PutText(record, 0, header.stamp, 12);
  PutText(record, 12, "", 11);
  Put16(record, 23, 0);
  PutText(record, 25, "", 2);
  PutText(record, 27, header.note, 67);
  Put16(record, 94, header.indicatorFlag);
  Put32(record, 96, 0);
  Put16(record, 100, 0);
  Put16(record, 102, header.recordCount);
  Put32(record, 104, header.catalogSize);
  return record;
}

IndexHeader DecodeIndexHeader(std::string_view bytes) {
  std::string padded;
  const std::string_view record = WholeRecord(bytes, padded);
  IndexHeader header;
  header.stamp = std::string(record.substr(0, 12));
  header.note = std::string(record.substr(27, 67));
  header.indicatorFlag = Get16(record, 94);
  header.recordCount = Get16(record, 102);
  header.catalogSize = Get32(record, 104);
  return header;
}

IndexHeader MakeIndexHeader(const FileStamp& stamp, int64_t entries, bool indicatorOnly) {
  IndexHeader header;
  header.stamp = StampText(stamp);
  header.recordCount = Field16(entries + 1);
  header.note = NumberText(header.recordCount);
  if (indicatorOnly) header.note += kIndicatorNote;
  header.indicatorFlag = indicatorOnly ? -1 : 0;
  header.catalogSize = CatalogSizeField(stamp.size);
  return header;
}

std::string StampText(const FileStamp& stamp) {
  std::string text;
  for (int value : {stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second}) {
    std::string pair = FormatNumber(value, 4).substr(2);
    std::replace(pair.begin(), pair.end(), ' ', '0');
    text += pair;
  }
  return text;
}

// --- CatalogIndex ------------------------------------------------------------

uint64_t PairSignature(std::string_view text) {
  // Blanks at the end hold no pair of a text that ends in a non-blank.
  size_t n = text.size();
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  for (uint64_t word = 0; n >= 8; n -= 8) {
    std::memcpy(&word, text.data() + n - 8, 8);
    if (word != kBlanks) break;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  auto bit = [p = text.data()](size_t i) {
    uint16_t pair = 0;  // byte i in the low half, byte i + 1 in the high
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&pair, p + i, 2);
    } else {
      pair = static_cast<uint16_t>(static_cast<unsigned char>(p[i]) |
                                   static_cast<unsigned char>(p[i + 1]) << 8);
    }
    return uint64_t{1} << ((uint32_t{pair} * 0x9E3779B1u) >> 26);
  };
  // Two accumulators, so that neither waits for the other's last bit.
  uint64_t even = 0;
  uint64_t odd = 0;
  size_t i = 0;
  for (; i + 2 < n; i += 2) {
    even |= bit(i);
    odd |= bit(i + 1);
  }
  if (i + 1 < n) even |= bit(i);
  return even | odd;
}

bool CatalogIndex::Reset(int16_t entryLimit) {
  const int64_t records = std::max<int64_t>(entryLimit, 0) + 1;
  signedThrough_ = 0;
  entryCount = 0;
  source.reset();
  bool granted = bytes_.AssignZeros(static_cast<size_t>(records * kIndexRecordBytes));
  try {
    if (granted) signatures_.assign(static_cast<size_t>(records), 0);
  } catch (const std::bad_alloc&) {
    granted = false;
  }
  if (!granted) {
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
  source.reset();
  std::copy(record.begin(), record.end(),
            bytes_.data() + static_cast<ptrdiff_t>(k) * kIndexRecordBytes);
  if (k > 0) {
    signatures_[static_cast<size_t>(k)] =
        PairSignature(std::string_view(record.data() + kIndexKeywordsAt, kIndexKeywordsWidth));
    // A build stores its records in order from 1.
    if (k == signedThrough_ + 1) signedThrough_ = k;
  }
  return true;
}

std::string_view CatalogIndex::Records(int32_t last) const {
  const int64_t count = std::clamp<int64_t>(int64_t{last} + 1, 0, capacity());
  return bytes_.view().substr(0, static_cast<size_t>(count * kIndexRecordBytes));
}

// --- Steps ---------------------------------------------------------------------

int32_t CatalogDayNumber(const FileStamp& stamp) {
  return DayNumber(stamp.year - 1900, stamp.month, stamp.day);
}

DosError ReadIndexHeader(Platform& platform, const std::string& indexName, CatalogIndex& index,
                         IndexHeader& header) {
  std::string bytes;
  DosError err = platform.ReadPrefix(indexName, kIndexRecordBytes, bytes);
  if (err == dos::kOk && bytes.size() < static_cast<size_t>(kIndexRecordBytes)) {
    err = dos::kInputPastEnd;
  }
  if (err != dos::kOk) return err;
  IndexRecordBytes record{};
  std::copy(bytes.begin(), bytes.end(), record.begin());
  index.Store(0, record);
  header = DecodeIndexHeader(bytes);
  return dos::kOk;
}

IndexState IndexStateOf(const IndexHeader& header, const FileStamp& stamp, int16_t entryLimit) {
  IndexState state = IndexState::kReady;
  if (header.stamp != StampText(stamp)) state = IndexState::kNone;
  if (header.catalogSize != CatalogSizeField(stamp.size)) state = IndexState::kNone;
  if (header.recordCount > entryLimit) return IndexState::kUnusable;
  if (header.indicatorFlag != 0) state = IndexState::kIndicatorOnly;
  return state;
}

DosError LoadIndexFile(Platform& platform, CatalogIndex& index, const std::string& indexName) {
  FileIdentity current;
  if (index.source && platform.Identify(indexName, current) && current == *index.source) {
    return dos::kOk;  // the same file, already in memory
  }
  index.entryCount = 0;
  index.source.reset();
  InputFile file;
  if (const DosError err = platform.OpenInput(indexName, file)) return err;
  FileIdentity loaded;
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
    err = file.Read(index.ReadArea(), want, got);
    if (err == dos::kOk && got < want) err = dos::kInputPastEnd;
  }
  const DosError closed = file.Close();
  if (err == dos::kOk) err = closed;
  if (err != dos::kOk) return err;
  index.entryCount = static_cast<int32_t>(records - 1);
  if (identified) index.source = loaded;
  return dos::kOk;
}

namespace {

constexpr int64_t kDiskSlack = 2048;

// The record of a finished entry, written straight from its slots.
IndexRecordBytes IndexRecordOf(const CatalogRecord& record, int64_t length, int64_t offset) {
  const std::string_view line1 = record.Slot(layout::kHeaderLine);
  const std::string_view line2 = record.Slot(layout::kFileLine);
  const std::string_view line5 = record.Slot(layout::kKeywordLine);
  const size_t name = std::min(line2.find('/'), layout::kFileNameWidth);
  IndexRecordBytes out{};
  PutText(out, 0, layout::kUserId.Of(line1), 13);
  PutText(out, 13, line2.substr(0, name), 10);
  Put16(out, 23, 0);
  PutText(out, 25, record.libraryText, 2);
  PutText(out, 27, layout::kKeywordText.Of(line5), 67);
  Put16(out, 94, record.weeksOld);
  Put32(out, 96, ReadNumber(layout::kSize.Of(line2)));
  Put16(out, 100, Field16(ReadNumber(layout::kCount.Of(line2))));
  Put16(out, 102, Field16(length));
  Put32(out, 104, static_cast<int32_t>(offset));
  return out;
}

}  // namespace

CursorOptions IndexBuild::Options(uint32_t tickEvery, bool countInBulk) const {
  CursorOptions options;
  // A record takes lines 1, 2 and 5 of an entry; the others are never read.
  options.slots =
      (1u << layout::kHeaderLine) | (1u << layout::kFileLine) | (1u << layout::kKeywordLine);
  options.tickEvery = tickEvery;
  // Beyond the limit only the header's library is shown and the entries are
  // counted: no record is stored, and the date would go unread.
  options.askSlots = 1u << layout::kHeaderLine;
  options.reject = [this](const CatalogRecord&, int) { return overflow_; };
  if (countInBulk) {
    options.raw.need = [this] { return overflow_ ? RawNeed::kNone : RawNeed::kAll; };
  }
  return options;
}

void IndexBuild::Add(const FinishedEntry& entry) {
  if (overflow_) return;
  // An offset the record cannot hold could not be found again.
  if (entry.number > entryLimit_ || entry.offset > index_.offsetLimit) {
    overflow_ = true;
    beyondOffsets_ = entry.number <= entryLimit_;
    return;
  }
  index_.Store(static_cast<int32_t>(entry.number),
               IndexRecordOf(entry.record, entry.length, entry.offset));
}

IndexPlan PlanIndex(Platform& platform, CatalogIndex& index, const FileStamp& stamp,
                    int64_t entryCount, bool overflow) {
  if (overflow) return {IndexOutcome::kNoMemory, 0};
  index.Store(0, EncodeIndexHeader(MakeIndexHeader(stamp, entryCount, false)));
  const int64_t needed = int64_t{kIndexRecordBytes} * (entryCount + 1) + kDiskSlack;
  const int64_t room = platform.FreeDisk();
  return {needed > room ? IndexOutcome::kNoDisk : IndexOutcome::kBuilt, room};
}

DosError SaveIndexFile(Platform& platform, CatalogIndex& index, const std::string& indexName,
                       int64_t entryCount) {
  const std::string_view records = index.Records(static_cast<int32_t>(entryCount));
  if (const DosError err = platform.ReplaceFile(indexName, records)) return err;
  // Memory now holds exactly the file just written.
  index.entryCount = static_cast<int32_t>(entryCount);
  FileIdentity written;
  if (platform.Identify(indexName, written)) index.source = written;
  return dos::kOk;
}

DosError MarkIndexStale(Platform& platform, CatalogIndex& index, const std::string& indexName) {
  FileIdentity current;
  const bool same =
      index.source && platform.Identify(indexName, current) && current == *index.source;
  index.source.reset();
  index.entryCount = 0;
  if (!same) return dos::kOk;
  IndexHeader header = MakeIndexHeader(FileStamp{}, 0, false);
  header.stamp = std::string(12, ' ');
  const IndexRecordBytes record = EncodeIndexHeader(header);
  return platform.ReplaceFile(indexName, std::string_view(record.data(), record.size()));
}

std::optional<DosError> SaveIndicatorFile(Platform& platform, CatalogIndex& index,
                                          const std::string& indexName, const FileStamp& stamp,
                                          int64_t entryCount) {
  const IndexRecordBytes header = EncodeIndexHeader(MakeIndexHeader(stamp, entryCount, true));
  index.Store(0, header);
  if (platform.FreeDisk() < kIndexRecordBytes + kDiskSlack) return std::nullopt;
  return platform.ReplaceFile(indexName, std::string_view(header.data(), header.size()));
}

}  // namespace librix
