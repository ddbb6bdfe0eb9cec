// LIBRIX.CNF straight into the rate table reader, then the working rate and
// the estimates from what it read, then the table, edited, saved and loaded
// back. The input is the file itself (none at all when the input is empty);
// the bytes past the 120th, which the reader ignores, are the edits.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "check.h"
#include "rates/rate_table.h"
#include "scratch.h"

namespace {

using librix::fuzz::Require;

constexpr size_t kFileBytes = 120;
constexpr const char* kName = "LIBRIX.CNF";

LIBRIX_FUZZ_CHECKER bool Same(const librix::RateEntry& a, const librix::RateEntry& b) {
  return a.id == b.id && a.description == b.description && a.bytesPerMinute == b.bytesPerMinute &&
         a.centsPerHour == b.centsPerHour;
}

LIBRIX_FUZZ_CHECKER bool Same(const librix::RateTable& a, const librix::RateTable& b) {
  for (size_t k = 0; k < a.size(); ++k) {
    if (!Same(a[k], b[k])) return false;
  }
  return true;
}

LIBRIX_FUZZ_CHECKER int32_t LittleEndianAt(std::string_view bytes, size_t at) {
  uint32_t u = 0;
  for (size_t i = 0; i < 4; ++i) u |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  return static_cast<int32_t>(u);
}

// The file a table makes, written out by its format: per slot the letter,
// the description cut or blank-padded to 11 bytes, then speed and charge as
// 4-byte little-endian two's complement.
LIBRIX_FUZZ_CHECKER std::string Encoded(const librix::RateTable& table) {
  std::string bytes;
  for (const librix::RateEntry& rate : table) {
    bytes += rate.id;
    bytes += (rate.description + std::string(11, ' ')).substr(0, 11);
    for (const int32_t value : {rate.bytesPerMinute, rate.centsPerHour}) {
      for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
      }
    }
  }
  return bytes;
}

// What the estimates make of the table: no overflow (UBSan watches the
// arithmetic), a speed above zero, at least a minute for every real size.
LIBRIX_FUZZ_CHECKER void CheckEstimates(const librix::RateTable& table, FuzzedDataProvider& edits) {
  const librix::CurrentRate rate = librix::ApplyDefaultRate(table);
  Require(rate.bytesPerMinute > 0, "the working speed is above zero");
  const int32_t sizes[] = {0,
                           1,
                           6779,
                           133248,
                           std::numeric_limits<int32_t>::max(),
                           std::numeric_limits<int32_t>::min(),
                           -1,
                           edits.ConsumeIntegral<int32_t>()};
  for (const int32_t bytes : sizes) {
    const librix::DownloadEstimate e = librix::EstimateDownload(rate, bytes);
    Require(bytes < 0 || e.minutes >= 1, "a download takes at least a minute");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  fuzz::Scratch& scratch = fuzz::Scratch::Get();
  Platform& platform = scratch.platform();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  if (file.empty()) {
    scratch.Remove(kName);
  } else {
    scratch.Put(kName, file);
  }

  RateTable table;
  const DosError loaded = LoadRateTable(platform, table);
  if (file.empty()) {
    Require(loaded == dos::kOk && Same(table, DefaultRateTable()), "no file: the defaults");
  } else if (file.size() < kFileBytes) {
    Require(loaded == dos::kInputPastEnd, "a short file is error 62");
    Require(Same(table, DefaultRateTable()), "a short file leaves the defaults");
  } else {
    Require(loaded == dos::kOk, "a whole file loads");
    for (size_t slot = 0; slot < table.size(); ++slot) {
      const std::string_view record = file.substr(slot * 20, 20);
      Require(table[slot].id == record[0], "the id is the record's first byte");
      Require(table[slot].description == record.substr(1, 11), "the description is 11 bytes");
      Require(table[slot].bytesPerMinute == LittleEndianAt(record, 12), "the speed");
      Require(table[slot].centsPerHour == LittleEndianAt(record, 16), "the charge");
    }
  }

  // A table as loaded is the file's bytes: it would save as they are.
  if (loaded == dos::kOk && !file.empty()) {
    Require(Encoded(table) == file.substr(0, kFileBytes), "a loaded table is the file's bytes");
  }
  FuzzedDataProvider edits(data + std::min(size, kFileBytes), size - std::min(size, kFileBytes));
  CheckEstimates(table, edits);

  // Edits as the Change Rates screen makes them, and more: any letter, any
  // description length, any number.
  RateTable edited = table;
  while (edits.remaining_bytes() > 0) {
    RateEntry& rate = edited[edits.ConsumeIntegralInRange<size_t>(0, edited.size() - 1)];
    switch (edits.ConsumeIntegralInRange(0, 4)) {
      case 0:
        rate.id = edits.ConsumeIntegral<char>();
        break;
      case 1:
        rate.description = edits.ConsumeRandomLengthString(40);
        break;
      case 2:
        rate.bytesPerMinute = edits.ConsumeIntegral<int32_t>();
        break;
      case 3:
        rate.centsPerHour = edits.ConsumeIntegral<int32_t>();
        break;
      case 4: {
        const int slot = DefaultSlot(edited);
        RefreshDefaultRate(edited);
        if (slot != 0) Require(Same(edited[0], edited[slot]), "the default is a copy of its slot");
        break;
      }
    }
  }
  Require(SaveRateTable(platform, edited) == dos::kOk, "the table saves");
  std::string saved;
  Require(platform.ReadPrefix(kName, 4096, saved) == dos::kOk, "the saved file reads");
  Require(saved == Encoded(edited), "the saved file holds the table, 120 bytes");
  RateTable back;
  Require(LoadRateTable(platform, back) == dos::kOk, "the saved table loads");
  for (RateEntry& rate : edited) {
    rate.description.resize(11, ' ');  // what a record holds
  }
  Require(Same(back, edited), "the table reads back as it was saved");
  CheckEstimates(back, edits);
  return 0;
}
