// LIBRIX.CNF from the input, loaded at start-up, then the Change Rates screen
// driven by the input's keys, then the exit that saves the table.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "rates/rate_table.h"
#include "support/flow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  fuzz::KeepPrinterAway();
  fuzz::KeepRunsInMemory();
  const fuzz::FuzzInput input =
      fuzz::SplitInput(data, size, {keys::Right, keys::Enter, keys::Down, keys::Enter});
  test::Flow f;
  f.dir.Write("A.CAT", test::OneEntryCatalog());
  f.dir.Write("LIBRIX.CNF", input.file);
  // Main menu: Down, Down, Enter is Change Rates.
  f.term.Press({keys::Down, keys::Down, keys::Enter});
  fuzz::PressAll(f.term, input.keys);
  // Leave whatever screen the keys reached, and the main menu.
  for (int i = 0; i < 12; ++i) f.term.Press(keys::Esc);
  f.Run();

  const std::string after = f.dir.Read("LIBRIX.CNF");
  fuzz::Require(after == input.file || after.size() == 120, "LIBRIX.CNF is the old one or whole");
  if (after != input.file && after.size() == 120) {
    // What was saved reads back as the table the run held.
    RateTable back;
    fuzz::Require(LoadRateTable(f.platform, back) == dos::kOk, "saved LIBRIX.CNF loads");
    for (size_t k = 0; k < back.size(); ++k) {
      fuzz::Require(back[k].id == f.ctx.rates[k].id, "rate id survives the file");
      fuzz::Require(back[k].description == f.ctx.rates[k].description,
                    "rate description survives the file");
      fuzz::Require(back[k].bytesPerMinute == f.ctx.rates[k].bytesPerMinute,
                    "rate speed survives the file");
      fuzz::Require(back[k].centsPerHour == f.ctx.rates[k].centsPerHour,
                    "rate charge survives the file");
    }
  }
  // The title is painted once the rate table has loaded, and stays.
  const bool loadFailed =
      f.ctx.err.FatalError && f.ctx.err.ProgramLoc == ProgramLocation::kLoadRates;
  fuzz::Require(loadFailed || f.Row(1).find("LIBRIX v 1.11") != std::string::npos,
                "row 1 keeps the title");
  return 0;
}
