/*
 * Provides catalog bytes for tests from several sources: numbered entries of a chosen shape, files
 * read from the source tree, the benchmark generator, and a random mix of good and damaged lines.
 * The results are plain strings with their line ends included, so a test can write them to disk
 * unchanged. The random kinds take a seed, which lets a failing case be built again.
 */
#include "support/test_catalogs.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string_view>

#include "catalog_generator.h"
#include "support/catalog_entry.h"

namespace librix::test {

// Entry 12 gets the user "[712,1001]", the file "F12.ZIP/Bin" and the title "File number 12", so a
// test can tell entries apart by number. shape.keywords is called for every entry and must be set;
// the description may be left out.
std::string NumberedCatalog(int entries, const NumberedShape& shape) {
  std::string out = shape.preamble + "\r\n\r\n";
  for (int i = 1; i <= entries; ++i) {
    const std::string n = std::to_string(i);
    const std::string file = "F" + n + ".ZIP/Bin";
    out += HeaderLine("[7" + n + ",1001]", 1) + "\r\n";
    // Without fileColumns the figures follow the name after two blanks, so their column shifts
    // with the length of the name.
    out += (shape.fileColumns ? FileLine(file, 133248, 3909, "26-Oct-91")
                              : file + "  " + FileFigures(133248, 3909, "26-Oct-91")) +
           "\r\n\r\n";
    out += TitleLine("File number " + n) + "\r\n";
    out += KeywordLine(shape.keywords(n)) + "\r\n\r\n";
    if (shape.description) out += shape.description(n) + "\r\n\r\n";
  }
  return out;
}
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // A fuzz input may carry keys after its file.
  const size_t keys = bytes.find("@@KEYS@@");
  if (keys != std::string::npos) bytes.resize(keys);
  return bytes;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> CorpusAndSamples() {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* dir : {"fuzz/corpus/catalog", "fuzz/corpus/line_reader", "samples"}) {
    const fs::path path = fs::path(LIBRIX_SOURCE_DIR) / dir;
    // A directory that is absent adds no files and raises no error.
    if (!fs::is_directory(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      // The name filter applies to the samples alone; in the corpus directories every regular file
      // is taken.
      if (std::string(dir) == "samples" && !name.ends_with(".CAT")) continue;
      files.emplace_back(name, ReadFile(entry.path()));
    }
  }
  return files;
}

std::string Generated(int64_t entries, uint64_t seed, bool lf, int64_t markerEvery) {
  bench::GeneratorOptions options;
  options.entries = entries;
  options.seed = seed;
  options.unixLineEnds = lf;
  // The closing Ctrl-Z goes with CR LF files, and LF files go without.
  options.finalCtrlZ = !lf;
  options.markerEvery = markerEvery;
  std::ostringstream out;
  bench::WriteCatalog(out, options);
  return out.str();
}

// All choices draw on one generator in turn, so adding, removing or moving a draw changes
// everything after it for a given seed.
std::string MixedCatalog(unsigned seed, size_t longLine) {
  std::mt19937 rng(seed);
  // CR LF fills three of the five places, so about 60 percent of line ends are CR LF and 20
  // percent each LF and CR.
  const char* const ends[] = {"\r\n", "\n", "\r", "\r\n", "\r\n"};
  // The halves "XYLO" and "GRAPH" stand beside the whole word, so near misses of a search for it
  // turn up too.
  const char* const words[] = {"MODEM", "ZIP", "XYLOGRAPH", "K", "TOOL", "XYLO", "GRAPH", "[x]"};
  auto end = [&] { return std::string(ends[rng() % 5]); };
  auto text = [&](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += std::string(i ? " " : "") + words[rng() % 8];
    return t;
  };
  std::string bytes;
  for (int i = static_cast<int>(rng() % 4); i > 0; --i) bytes += "preamble " + text(2) + end();
  const int entries = 10 + static_cast<int>(rng() % 60);
  for (int e = 0; e < entries; ++e) {
    // About one header in four is cut short, as a lone "[" or without its colon and number.
    switch (rng() % 8) {
      case 0:
        bytes += "[";
        break;
      case 1:
        bytes += "[x] Lib";
        break;
      default:
        bytes += "[7000" + std::to_string(e % 10) + "," + std::to_string(rng() % 200) +
                 "]    Lib:" + std::to_string(rng() % 30);
    }
    bytes += end();
    const int lines = static_cast<int>(rng() % 12);
    for (int k = 0; k < lines; ++k) {
      switch (rng() % 9) {
        case 0:
          bytes += "FILE" + std::to_string(rng() % 20) +
                   ".ZIP/Bin  Bytes: 133248, Count:  " + std::to_string(rng() % 999) +
                   ", 26-Oct-91";
          break;
        case 1:
          bytes += "  Keywords: " + text(1 + static_cast<int>(rng() % 4));
          break;
        case 2:
          // With longLine 300 the run of L's is 300 to 902 long, and the word after it lies beyond
          // that length.
          bytes += std::string(longLine + rng() % (2 * longLine + 3), 'L') + text(1);
          break;
        case 3:
          bytes += "  XYLO";  // the marker split by a line end
          bytes += end();
          bytes += "GRAPH";
          break;
        case 4:
          // A Ctrl-Z inside a line, with a bracket after it that does not begin the line.
          bytes += "x \x1A [not a header] " + text(2);
          break;
        case 5:
          break;  // an empty line
        default:
          bytes += "  " + text(1 + static_cast<int>(rng() % 6));
      }
      bytes += end();
    }
  }
  // Half of the files get a last entry whose keyword line has no line end.
  if (rng() % 2) bytes += "[70009,9]    Lib: 1" + end() + "  Keywords: XYLOGRAPH";
  // One file in three goes on after a Ctrl-Z with a word that searches look for.
  if (rng() % 3 == 0) bytes += "\x1A junk XYLOGRAPH";
  return bytes;
}

}  // namespace librix::test
