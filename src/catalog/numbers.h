// Numbers as catalogs and screens write them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace librix {

// Reads a number as the catalog's fixed columns hold it: leading blanks
// skipped, one optional "-", then digits with blanks between them skipped,
// stopping at the first other character. No digits give 0. Overflow wraps at
// 32 bits, as the catalog format's readers always did.
int32_t ReadNumber(std::string_view text);

// One blank (or "-") and the digits of n, right-aligned in exactly `width`
// characters; a text that does not fit becomes "%" and its last width-1
// characters.
std::string FormatNumber(int64_t n, int width);

// FormatNumber(n, out.size()) written into `out`, without allocating: for
// counters and columns written once per line or entry.
void FormatNumberInto(std::span<char> out, int64_t n);

// A number with one leading blank (" 20", "-5").
std::string NumberText(int64_t n);

}  // namespace librix
