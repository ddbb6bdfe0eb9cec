// The input as a catalog, searched sequentially: View All stepped through
// entry by entry, then a keyword and a threshold search, so that the line
// reader, the scan, the format check, matching and the decoration of every
// entry see every byte.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "catalog/catalog_slot.h"
#include "support/flow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  fuzz::KeepPrinterAway();
  fuzz::FuzzInput input = fuzz::SplitInput(data, size, {});
  if (input.keys.empty()) input.keys = fuzz::DefaultSearchKeys();
  test::Flow f;
  f.dir.Write("FORUM.CAT", input.file);
  f.dir.SetTime("FORUM.CAT", 1992, 3, 15);
  f.dir.Write(IndexFileName("FORUM.CAT"), fuzz::TooLargeIndexHeader());
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  fuzz::PressAll(f.term, input.keys);
  for (int i = 0; i < 12; ++i) f.term.Press(keys::Esc);
  f.Run();
  fuzz::Require(f.Row(1).find("LIBRIX v 1.11") != std::string::npos, "row 1 keeps the title");
  fuzz::Require(f.dir.Read("FORUM.CAT") == input.file, "the catalog is never written");
  return 0;
}
