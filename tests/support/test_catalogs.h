// Catalogs that passes over every kind of file are compared on: the fuzz
// corpus and the samples, generated catalogs, and random ones with every
// kind of line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace librix::test {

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
