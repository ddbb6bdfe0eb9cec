/*
 * Builds a catalog line by line from fixed word tables and a seeded generator, writing to the
 * stream as it goes. After a short heading, each entry draws its user, library, file name, size,
 * count and date, then a title, keywords and a description. One generator serves the whole
 * catalog, so a draw added, dropped or moved changes what follows it, and catalogs would no longer
 * match those of earlier runs. Column positions and widths come from the layout constants.
 */
#include "catalog_generator.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "catalog/entry_layout.h"

namespace librix::bench {
namespace {

// A SplitMix64 generator: the state goes up by a fixed odd constant, so it passes through all 2^64
// values before repeating, and Next scrambles a copy of it. Equal seeds give equal sequences
// whatever the standard library, which the library's own distributions do not promise.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. `n` must be above 0, as it is the divisor; the remainder's bias towards low
  // values is negligible for ranges this small.
  int64_t Below(int64_t n) { return static_cast<int64_t>(Next() % static_cast<uint64_t>(n)); }
  template <typename T, size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[static_cast<size_t>(Below(static_cast<int64_t>(N)))];
  }

 private:
  uint64_t state_;
};

constexpr std::array<std::string_view, 40> kStems = {
    "ZIP",    "ARC",   "LHA",    "PKZ",   "QMDM",  "TLX",    "PROCOM", "AUTOSG",
    "TAPCIS", "OZCIS", "VIRSCN", "CLEAN", "4DOS",  "LIST",   "BACKUP", "DISKED",
    "TSR",    "MOUSE", "VGA",    "EGA",   "FONT",  "PRNT",   "QEDIT",  "BLANK",
    "SHELL",  "MENU",  "DBASE",  "CLIP",  "TURBO", "PASCAL", "CTOOL",  "ASMLIB",
    "SPELL",  "CALC",  "GAME",   "CHESS", "TETRI", "FRACT",  "MODEM",  "BBS"};
constexpr std::array<std::string_view, 8> kExts = {".ZIP", ".ARC", ".EXE", ".COM",
                                                   ".TXT", ".DOC", ".LZH", ".PAS"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 48> kWords = {
    "UTILITY", "DOS",       "FILE",      "MANAGER",        "COMPRESSION",
    "ARCHIVE", "VIRUS",     "SCANNER",   "COMMUNICATIONS", "TERMINAL",
    "PROGRAM", "SHAREWARE", "FREEWARE",  "SOURCE",         "CODE",
    "PASCAL",  "C",         "ASSEMBLER", "LIBRARY",        "GRAPHICS",
    "VGA",     "EGA",       "PRINTER",   "FONT",           "EDITOR",
    "TEXT",    "DATABASE",  "DBASE",     "CLIPPER",        "GAME",
    "PUZZLE",  "MENU",      "SHELL",     "BATCH",          "TSR",
    "MEMORY",  "DISK",      "BACKUP",    "MODEM",          "HAYES",
    "SCRIPT",  "CIS",       "FORUM",     "NETWORK",        "NOVELL",
    "MOUSE",   "KEYBOARD",  "WINDOWS"};
constexpr std::array<std::string_view, 24> kPhrases = {"A small and fast",
                                                       "Shareware version of the popular",
                                                       "Complete source code for a",
                                                       "Update to the",
                                                       "Public domain",
                                                       "Menu driven",
                                                       "Memory resident",
                                                       "Easy to use",
                                                       "Replacement for the DOS",
                                                       "Registered users receive the",
                                                       "Requires a hard disk and",
                                                       "Works with any Hayes compatible modem and",
                                                       "Includes documentation and",
                                                       "Fixes several bugs in the",
                                                       "Turbo Pascal 6.0",
                                                       "Microsoft C 6.0",
                                                       "EGA or VGA",
                                                       "Runs under DOS 3.3 or later",
                                                       "with context sensitive help",
                                                       "a batch file enhancer",
                                                       "for the PC, XT, AT and PS/2",
                                                       "Self-extracting archive",
                                                       "ASP member",
                                                       "no charge"};

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A number with more digits than `width` keeps them all and pushes the rest of the line right:
// 1234 in width 3 stays 1234.
std::string RightAligned(int64_t n, size_t width) {
  const std::string digits = std::to_string(n);
  return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

std::string Words(Rng& rng, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += rng.Pick(kWords);
  }
  return text;
}

}  // namespace

int64_t WriteCatalog(std::ostream& out, const GeneratorOptions& options) {
  Rng rng(options.seed);
  const std::string_view eol = options.unixLineEnds ? "\n" : "\r\n";
  int64_t bytes = 0;
  std::string line;
  // The lines all go through here, line end included, so the count needs no seekable stream.
  auto emit = [&](std::string_view text) {
    out << text << eol;
    bytes += static_cast<int64_t>(text.size() + eol.size());
  };

  emit("Library catalog of the " + options.forumName);
  emit("Long descriptions, all libraries");
  emit("");
  for (int64_t e = 0; e < options.entries; ++e) {
    std::string user = "[";
    user += std::to_string(70000 + rng.Below(7000));
    user += ',';
    // One user in three gets a second number of three digits (100 to 999), the others four (1000
    // to 9999), so the ID's length varies before it is padded.
    user += std::to_string(rng.Below(3) == 0 ? rng.Below(900) + 100 : rng.Below(9000) + 1000);
    user += ']';
    emit(Padded(user, layout::kLibLabel.at()) +
         "Lib:" + RightAligned(rng.Below(18), layout::kLibrarySearched.width));

    std::string stem(rng.Pick(kStems));
    if (stem.size() < 8) stem += std::to_string(rng.Below(100));
    // The stems have at most six letters and get at most two digits, as PROCOM and 57 give
    // PROCOM57; the cut keeps names 8.3 should a longer stem join the table.
    stem.resize(std::min<size_t>(stem.size(), 8));
    const std::string_view ext = rng.Pick(kExts);
    const bool text = ext == ".TXT" || ext == ".DOC" || ext == ".PAS";
    const std::string name = stem + std::string(ext) + (text ? "/Asc" : "/Bin");
    const int year = 86 + static_cast<int>(rng.Below(7));
    char date[16];
    // Days stop at 28, so that the date exists in every month.
    std::snprintf(date, sizeof date, "%02d-%s-%02d", static_cast<int>(rng.Below(28) + 1),
                  std::string(rng.Pick(kMonths)).c_str(), year);
    // Sizes run from 800 to 400,799. For the count an inner draw picks the range first: one in ten
    // is drawn below 9000, the others below 600, so large counts are rare.
    emit(Padded(name, layout::kNameArea.width) +
         "Bytes:" + RightAligned(rng.Below(400000) + 800, layout::kSize.width) + ", Count:" +
         RightAligned(rng.Below(rng.Below(10) == 0 ? 9000 : 600), layout::kCount.width) + ", " +
         date);
    emit("");
    emit("  Title   : " + std::string(rng.Pick(kPhrases)) + " " + Words(rng, 2 + rng.Below(3)));
    // The marker comes first, so that it lies within the 79 columns searched.
    const bool marked = options.markerEvery > 0 && (e + 1) % options.markerEvery == 0;
    // The marker uses no draw, so turning it on adds that word and leaves the rest of the catalog
    // as it was.
    emit("  Keywords: " + (marked ? options.markerKeyword + " " : std::string()) +
         Words(rng, 4 + static_cast<int>(rng.Below(6))));
    if (rng.Below(3) == 0) {
      emit(std::string(layout::kContinuationIndent, ' ') +
           Words(rng, 1 + static_cast<int>(rng.Below(4))));
    }
    emit("");
    // One entry in four adds 0 to 4 to the 2, the others 0 or 1; with 2 extra lines that makes 4
    // to 8, or 4 to 5.
    const int description =
        2 + static_cast<int>(rng.Below(rng.Below(4) == 0 ? 5 : 2)) + options.extraDescriptionLines;
    for (int d = 0; d < description; ++d) {
      emit(std::string(layout::kDescriptionIndent, ' ') + std::string(rng.Pick(kPhrases)) + " " +
           Words(rng, 1 + rng.Below(4)) + ".");
    }
    emit("");
  }
  if (options.finalCtrlZ) {
    // Written past `emit`, as no line end follows it, and so counted by hand.
    out << '\x1A';
    ++bytes;
  }
  return bytes;
}

}  // namespace librix::bench
