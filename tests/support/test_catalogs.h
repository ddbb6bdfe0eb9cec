// Catalogs for tests: the numbered catalog many flows and end-to-end runs
// stand on, and those that passes over every kind of file are compared on
// (the fuzz corpus and the samples, generated catalogs, and random ones with
// every kind of line end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace librix::test {

// The shape of NumberedCatalog's entries.
struct NumberedShape {
  std::string preamble = "Library catalog";
  // The file name padded to the column of "Bytes:"; otherwise two blanks
  // follow it.
  bool fileColumns = false;
  // Entry n's keywords, and its description line (none when empty).
  std::function<std::string(const std::string& n)> keywords = [](const std::string&) {
    return std::string("MODEM");
  };
  std::function<std::string(const std::string& n)> description;
};

// A catalog of `entries` entries in library 1, CR LF and no ^Z: entry n by
// "[7n,1001]", the file Fn.ZIP/Bin of 133,248 bytes, 3,909 downloads,
// 26-Oct-91, the title "File number n".
std::string NumberedCatalog(int entries, const NumberedShape& shape = {});

// The fuzz corpus's catalogs and line files (without the keys a fuzz input
// may carry), and the sample catalogs: {name, bytes}.
std::vector<std::pair<std::string, std::string>> CorpusAndSamples();

// A generated catalog (CR LF and a final ^Z, or LF and none), the keyword
// XYLOGRAPH first on the keyword line of 1 entry in `markerEvery` (0: none).
std::string Generated(int64_t entries, uint64_t seed, bool lf, int64_t markerEvery);

// A random catalog: short and long entries, header lines of every shape,
// every kind of line end, lines of `longLine` bytes and more, "[" and ^Z
// inside lines, the words MODEM, ZIP, K and XYLOGRAPH in keyword lines and
// elsewhere, XYLOGRAPH also split by a line end, and now and then a last line
// without a line end.
std::string MixedCatalog(unsigned seed, size_t longLine);

}  // namespace librix::test
