// The reader of the 1990 layout's captures over any bytes: capture_check.h.
#include "capture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  librix::fuzz::CheckCapture(data, size, librix::CaptureLayout::k1990, "T.CAT");
  return 0;
}
