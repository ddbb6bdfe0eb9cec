// LIBRIX.HLP from the input, paged through the Instructions screen with the
// input's keys.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "support/flow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  fuzz::KeepPrinterAway();
  fuzz::KeepRunsInMemory();
  const fuzz::FuzzInput input = fuzz::SplitInput(
      data, size, {keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Esc, keys::Enter});
  test::Flow f;
  f.dir.Write("A.CAT", test::OneEntryCatalog());
  f.dir.Write("LIBRIX.HLP", input.file);
  // Main menu: Down, Enter is Instructions.
  f.term.Press({keys::Down, keys::Enter});
  fuzz::PressAll(f.term, input.keys);
  for (int i = 0; i < 12; ++i) f.term.Press(keys::Esc);
  f.Run();
  // The title is painted once the rate table has loaded, and stays.
  const bool loadFailed =
      f.ctx.err.FatalError && f.ctx.err.ProgramLoc == ProgramLocation::kLoadRates;
  fuzz::Require(loadFailed || f.Row(1).find("LIBRIX v 1.11") != std::string::npos,
                "row 1 keeps the title");
  return 0;
}
