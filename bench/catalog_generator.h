// Writes realistic catalogs in the long-description format, deterministic
// for a seed: varied user IDs, libraries 0-17, 8.3 names, sizes, counts,
// dates over several years, one or two keyword lines, 2 to 6 description
// lines, CR LF line ends and a final ^Z.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace librix::bench {

struct GeneratorOptions {
  int64_t entries = 1000;
  uint64_t seed = 1;
  bool unixLineEnds = false;  // LF instead of CR LF
  bool finalCtrlZ = true;
  std::string forumName = "IBM Programming Forum";
  // More description lines in every entry (0 keeps the catalogs of earlier
  // runs byte for byte); 2 gives about 418 bytes an entry.
  int extraDescriptionLines = 0;
  // When markerEvery > 0, entries markerEvery - 1, 2 * markerEvery - 1, ...
  // carry markerKeyword as the first word of their keyword line: a search
  // for it matches 1 entry in markerEvery.
  int64_t markerEvery = 0;
  std::string markerKeyword = "XYLOGRAPH";
};

// Writes the catalog to `out`; returns the number of bytes written.
int64_t WriteCatalog(std::ostream& out, const GeneratorOptions& options);

}  // namespace librix::bench
