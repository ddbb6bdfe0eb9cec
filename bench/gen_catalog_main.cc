// gen_catalog: writes a generated catalog to standard output.
//   gen_catalog [--entries N] [--seed S] [--lf] [--no-eof] [--extra-lines K]
//               [--marker-every N] [--marker WORD]
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "catalog_generator.h"

// Returns 0 on success, 1 when the output stream has failed and 2 for a bad command line.
int main(int argc, char** argv) {
  librix::bench::GeneratorOptions options;
  for (int i = 1; i < argc; ++i) {
    // An option that takes a value matches only if an argument follows, so a trailing --entries
    // ends in the usage message. The ++i consumes the value.
    if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
      // Text that is not a number gives 0, and so a catalog without entries.
      options.entries = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--lf") == 0) {
      options.unixLineEnds = true;
    } else if (std::strcmp(argv[i], "--no-eof") == 0) {
      options.finalCtrlZ = false;
    } else if (std::strcmp(argv[i], "--extra-lines") == 0 && i + 1 < argc) {
      options.extraDescriptionLines = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--marker-every") == 0 && i + 1 < argc) {
      options.markerEvery = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--marker") == 0 && i + 1 < argc) {
      options.markerKeyword = argv[++i];
    } else {
      std::cerr
          << "usage: gen_catalog [--entries N] [--seed S] [--lf] [--no-eof] [--extra-lines K]\n"
             "                   [--marker-every N] [--marker WORD]\n";
      return 2;
    }
  }
  // Has to come before the first output to the standard streams; the usage message above returns
  // without reaching it.
  std::ios::sync_with_stdio(false);
  librix::bench::WriteCatalog(std::cout, options);
  return std::cout ? 0 : 1;
}
