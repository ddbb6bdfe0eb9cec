// The input as the index file of a small catalog: start-up checks it, then
// indexed searches show the entries it points at. The first byte chooses
// whether the header's stamp and size are set to the catalog's, so that most
// inputs get past the check and reach the entries.
#include <cstdint>
#include <cstring>
#include <string>

#include "catalog/catalog_slot.h"
#include "catalog/index.h"
#include "fuzz_input.h"
#include "support/flow.h"

namespace {

std::string Entry(int i, const std::string& keywords, const std::string& size) {
  const std::string n = std::to_string(i);
  return "[7000" + n + ",100" + n + "]    Lib:  " + n + "\r\n" + "FILE" + n +
         ".ZIP/Bin  Bytes: " + size + ", Count:  " + n + "00, 26-Oct-91\r\n" +
         "\r\n"
         "  Title   : File number " +
         n + "\r\n" + "  Keywords: " + keywords + "\r\n" +
         "\r\n"
         "  A description of file " +
         n +
         ".\r\n"
         "\r\n";
}

const std::string kCatalog =
    "Library catalog of the IBM Communications Forum\r\n\r\n" + Entry(1, "MODEM HAYES", " 133248") +
    Entry(2, "ARCHIVE ZIP", "   1200") + Entry(3, "MODEM TERMINAL", "  99999") +
    Entry(4, "GAMES", "    512") + "\x1A";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  fuzz::KeepPrinterAway();
  fuzz::KeepRunsInMemory();
  if (size == 0) return 0;
  const bool patchHeader = (data[0] & 1) != 0;
  fuzz::FuzzInput input = fuzz::SplitInput(data + 1, size - 1, {});
  if (input.keys.empty()) input.keys = fuzz::DefaultSearchKeys();
  test::Flow f;
  f.dir.Write("COMM.CAT", kCatalog);
  f.dir.SetTime("COMM.CAT", 1992, 3, 15);
  std::string index = input.file;
  if (patchHeader && index.size() >= static_cast<size_t>(kIndexRecordBytes)) {
    FileStamp stamp;
    stamp.year = 1992;
    stamp.month = 3;
    stamp.day = 15;
    stamp.hour = 12;
    const std::string text = StampText(stamp);
    std::memcpy(index.data(), text.data(), text.size());
    const auto bytes = static_cast<uint32_t>(kCatalog.size());
    for (int b = 0; b < 4; ++b) index[104 + b] = static_cast<char>((bytes >> (8 * b)) & 0xFF);
  }
  f.dir.Write(IndexFileName("COMM.CAT"), index);
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  fuzz::PressAll(f.term, input.keys);
  for (int i = 0; i < 12; ++i) f.term.Press(keys::Esc);
  f.Run();
  fuzz::Require(f.Row(1).find("LIBRIX v 1.11") != std::string::npos, "row 1 keeps the title");
  fuzz::Require(f.dir.Read("COMM.CAT") == kCatalog, "the catalog is never written");
  // The index is the old one or a whole new one: whole 108-byte records.
  const std::string after = f.dir.Read(IndexFileName("COMM.CAT"));
  fuzz::Require(after == index || after.size() % kIndexRecordBytes == 0, "the index is whole");
  return 0;
}
