// The input as a catalog, in three runs with the same keys: searched
// sequentially (an index beside it too large for memory), so that the line
// reader, the scan, the format check, matching and the decoration of every
// entry see every byte; then without an index, so that the visit builds one
// and the searches go through the index it built; then once more with that
// index, which start-up must find ready and the searches load from disk.
// How many inputs reached the build and the indexed searches is printed when
// the fuzzer ends ("reached:").
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/catalog_slot.h"
#include "catalog/index.h"
#include "fuzz_input.h"
#include "support/flow.h"

namespace {

using librix::fuzz::Require;

constexpr const char* kCatalog = "FORUM.CAT";

struct Reached {
  long inputs = 0;
  long built = 0;           // the second run wrote an index of at least one entry
  long searchedBuilt = 0;   // ... and searched through it
  long searchedLoaded = 0;  // the third run searched through the index it loaded
};
Reached reached;

void PrintReached() {
  std::fprintf(stderr,
               "reached: %ld inputs; %ld built an index of one entry or more, %ld searched "
               "through the index they built, %ld through the index loaded at the next start\n",
               reached.inputs, reached.built, reached.searchedBuilt, reached.searchedLoaded);
}

// One run in a directory of its own; `index` is the index file beside the
// catalog before it (none when empty). Returns the index file after it.
std::string RunOnce(const librix::fuzz::FuzzInput& input, const std::string& index,
                    bool answerBuild, bool& searchedIndexed) {
  using namespace librix;
  test::Flow f;
  f.dir.Write(kCatalog, input.file);
  f.dir.SetTime(kCatalog, 1992, 3, 15);
  if (!index.empty()) f.dir.Write(IndexFileName(kCatalog), index);
  std::vector<KeyCode> script = {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter};
  // The key that answers the build's result (or the notice that the file is
  // no catalog) before the SEARCH OPTIONS.
  if (answerBuild) script.push_back(keys::Enter);
  script.insert(script.end(), input.keys.begin(), input.keys.end());
  script.insert(script.end(), 12, keys::Esc);
  // At every key wait, whether row 24 says the search goes through the index.
  searchedIndexed = false;
  for (KeyCode key : script) {
    f.term.AtNextKey([&f, &searchedIndexed] {
      if (!searchedIndexed &&
          f.term.Shown().RowBytes(24).find("[Indexed Search]") != std::string::npos) {
        searchedIndexed = true;
      }
    });
    f.term.Press(key);
  }
  f.Run();
  Require(f.Row(1).find("LIBRIX v 1.11") != std::string::npos, "row 1 keeps the title");
  Require(f.dir.Read(kCatalog) == input.file, "the catalog is never written");
  const std::string name = IndexFileName(kCatalog);
  return f.dir.Exists(name) ? f.dir.Read(name) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  static const bool registered = std::atexit(PrintReached) == 0;
  Require(registered, "the figures can be printed at the end");
  fuzz::KeepPrinterAway();
  fuzz::KeepRunsInMemory();
  fuzz::FuzzInput input = fuzz::SplitInput(data, size, {});
  if (input.keys.empty()) input.keys = fuzz::DefaultSearchKeys();
  ++reached.inputs;

  bool indexed = false;
  const std::string tooLarge = fuzz::TooLargeIndexHeader();
  Require(RunOnce(input, tooLarge, false, indexed) == tooLarge,
          "an index too large for memory is left alone");
  Require(!indexed, "a catalog whose index does not fit is searched sequentially");

  const std::string built = RunOnce(input, "", true, indexed);
  if (built.empty()) return 0;
  const size_t records = built.size() / kIndexRecordBytes;
  Require(built.size() % kIndexRecordBytes == 0 && records >= 1, "an index is whole records");
  const IndexHeader header = DecodeIndexHeader(built);
  Require(header.recordCount == Field16(static_cast<int64_t>(records)),
          "the header counts the records");
  if (header.indicatorFlag != 0) return 0;  // the entries did not fit: no index to search
  if (records >= 2) ++reached.built;
  if (indexed) ++reached.searchedBuilt;

  Require(RunOnce(input, built, false, indexed) == built,
          "the next start finds the index it built ready and keeps it");
  if (indexed) ++reached.searchedLoaded;
  return 0;
}
