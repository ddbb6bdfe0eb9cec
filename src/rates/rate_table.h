// The rate table: five transfer rates A to E and, in slot 0, a copy of the
// current default; the working rate derived from it; the download estimate.
//
// "LIBRIX.CNF" is exactly 120 bytes: the six 20-byte records of slots 0 to 5
// and nothing else. A record is the ID letter (1 byte), the description (11
// bytes, CP437, blank-padded), then bytes per minute and cents per hour, each
// 4 bytes of little-endian two's complement. Contents are not checked; a
// shorter file is an error and bytes past the 120th are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace librix {

// The rate table's file in the program's directory.
inline constexpr const char* kRateFileName = "LIBRIX.CNF";

struct RateEntry {
  char id = ' ';            // "A" to "E"; in slot 0 the letter of the default
  std::string description;  // 11 characters, blank-padded
  int32_t bytesPerMinute = 0;
  int32_t centsPerHour = 0;
};

using RateTable = std::array<RateEntry, 6>;

// The working rate of every estimate.
struct CurrentRate {
  int32_t bytesPerMinute = 13560;
  int32_t costPerMinute = 2133;  // hundredths of a cent per minute
};

struct DownloadEstimate {
  int16_t minutes = 0;
  int32_t costCents = 0;
};

constexpr int32_t MinBytesPerMinute = 1695;

RateTable DefaultRateTable();

// The defaults, then the first 120 bytes of "LIBRIX.CNF" if it exists; a file
// shorter than that is error 62.
DosError LoadRateTable(Platform& platform, RateTable& table);
// Writes the 120 bytes of slots 0 to 5 to "LIBRIX.CNF".
DosError SaveRateTable(Platform& platform, const RateTable& table);

// The working rate from slot 0 (a speed of 0 or less is taken as the minimum).
CurrentRate ApplyDefaultRate(const RateTable& table);

// The slot (1 to 5) that slot 0's letter names, or 0 when the letter is not
// "A" to "E" (only a damaged file holds such a letter).
int DefaultSlot(const RateTable& table);

// Slot 0 becomes a fresh copy of the slot its letter names, so that edits of
// the default's slot take effect; with a letter outside "A" to "E" slot 0 is
// left as it is.
void RefreshDefaultRate(RateTable& table);

// Minutes (rounded, plus one, at most 32767) and cost in cents of a download.
DownloadEstimate EstimateDownload(const CurrentRate& rate, int32_t bytes);

}  // namespace librix
