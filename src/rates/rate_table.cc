/*
 * Keeps the rate table in memory, moves it to and from its fixed-size file, and turns the default
 * rate into time and cost estimates. Slot 0 is a copy of one of slots 1 to 5, tied to it only by
 * its letter. After an edit to those slots, RefreshDefaultRate must run before ApplyDefaultRate,
 * or the working rate that EstimateDownload takes stays the old one.
 */
#include "rates/rate_table.h"

#include <algorithm>
#include <limits>

namespace librix {
namespace {

// "LIBRIX.CNF": six 20-byte records, slots 0 to 5, and nothing else. A
// record is the ID letter, 11 characters of description, then bytes per
// minute and cents per hour as 32-bit little-endian two's complement.
constexpr size_t kRecordBytes = 20;
constexpr size_t kConfigBytes = kRecordBytes * 6;

void PutInt32(std::string& out, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

int32_t GetInt32(std::string_view in) {
  uint32_t u = 0;
  // The cast to an unsigned byte keeps a byte of 0x80 or more from sign-extending over the bytes
  // already gathered.
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(in[i]);
  return static_cast<int32_t>(u);
}

}  // namespace

RateTable DefaultRateTable() {
  return {{{'C', "Baud=2400  ", 13560, 1280},
           {'A', "Baud= 300  ", 1695, 630},
           {'B', "Baud=1200  ", 6780, 1280},
           {'C', "Baud=2400  ", 13560, 1280},
           {'D', "Baud=9600  ", 54240, 2280},
           {'E', "User Define", 1695, 0}}};
}

DosError LoadRateTable(Platform& platform, RateTable& table) {
  // Filled first, so a missing, unreadable or short file leaves the caller with the complete
  // defaults, even when an error is returned.
  table = DefaultRateTable();
  if (!platform.Exists(kRateFileName)) return dos::kOk;
  std::string bytes;
  if (DosError err = platform.ReadPrefix(kRateFileName, kConfigBytes, bytes)) return err;
  if (bytes.size() < kConfigBytes) return dos::kInputPastEnd;
  for (size_t slot = 0; slot < table.size(); ++slot) {
    const std::string_view record =
        std::string_view(bytes).substr(slot * kRecordBytes, kRecordBytes);
    table[slot].id = record[0];
    table[slot].description = std::string(record.substr(1, 11));
    table[slot].bytesPerMinute = GetInt32(record.substr(12, 4));
    table[slot].centsPerHour = GetInt32(record.substr(16, 4));
  }
  return dos::kOk;
}

DosError SaveRateTable(Platform& platform, const RateTable& table) {
  std::string bytes;
  bytes.reserve(kConfigBytes);
  for (const RateEntry& rate : table) {
    bytes += rate.id;
    std::string description = rate.description.substr(0, 11);
    // Exactly 11 characters, or the numbers and every later record would shift from the offsets
    // LoadRateTable reads.
    description.resize(11, ' ');
    bytes += description;
    PutInt32(bytes, rate.bytesPerMinute);
    PutInt32(bytes, rate.centsPerHour);
  }
  return platform.ReplaceFile(kRateFileName, bytes);
}

CurrentRate ApplyDefaultRate(const RateTable& table) {
  const RateEntry& slot0 = table[0];
  CurrentRate rate;
  // Cents per hour times 100 / 60 is times 10 / 6; adding 3 rounds a charge of zero or more to
  // nearest: 1280 gives 12803 / 6 = 2133.
  rate.bytesPerMinute = slot0.bytesPerMinute > 0 ? slot0.bytesPerMinute : MinBytesPerMinute;
  // Computed wide: a damaged file may hold any charge.
  const int64_t cost = (int64_t{slot0.centsPerHour} * 10 + 3) / 6;
  rate.costPerMinute = static_cast<int32_t>(std::clamp<int64_t>(
      cost, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  return rate;
}

int DefaultSlot(const RateTable& table) {
  const int slot = static_cast<uint8_t>(table[0].id) - 64;
  return slot >= 1 && slot <= 5 ? slot : 0;
}

void RefreshDefaultRate(RateTable& table) {
  if (const int slot = DefaultSlot(table)) table[0] = table[slot];
}

DownloadEstimate EstimateDownload(const CurrentRate& rate, int32_t bytes) {
  const int64_t bpm = rate.bytesPerMinute > 0 ? rate.bytesPerMinute : MinBytesPerMinute;
  // At 13560 bytes per minute, 27120 bytes give 33900 / 13560 = 2, plus one: 3 minutes.
  int64_t minutes = (int64_t{bytes} + bpm / 2) / bpm + 1;
  minutes = std::clamp<int64_t>(minutes, std::numeric_limits<int16_t>::min(), 32767);
  // The cost uses the clamped minutes, so both results agree: 2133 * 3 + 50 = 6449, or 64 cents.
  const int64_t cost = (int64_t{rate.costPerMinute} * minutes + 50) / 100;
  DownloadEstimate estimate;
  estimate.minutes = static_cast<int16_t>(minutes);
  estimate.costCents = static_cast<int32_t>(std::clamp<int64_t>(
      cost, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  return estimate;
}

}  // namespace librix
