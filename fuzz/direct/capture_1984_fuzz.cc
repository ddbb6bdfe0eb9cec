// The reader of the 1984 layout's captures over any bytes: capture_check.h.
#include "capture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  librix::fuzz::CheckCapture(data, size, librix::CaptureLayout::k1984, "T.CAT");
  return 0;
}
