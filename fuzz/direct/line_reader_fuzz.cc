// The catalog line reader over any bytes, with buffers from 4 bytes to the
// real 256 KB (at least a 32nd of the file), both ways of listing line ends,
// lines taken from the buffer as a skipping pass takes them, and a pass
// closed halfway and begun again. Every line delivered is checked against
// the file: it stands where the last one ended, holds no line end, and its
// end bytes are the file's; so every byte is accounted for once, and the pass
// ends with the file.
//
// The input: a byte choosing the buffer, the listing and the first byte that
// stops a buffered take; a byte whose bits say which lines are taken from the
// buffer; a byte giving the line after which the pass is closed and begun
// again (0 and 64 on: never); then the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "catalog/line_reader.h"
#include "check.h"
#include "scratch.h"

namespace {

using librix::fuzz::Require;

constexpr std::array<size_t, 16> kBuffers = {
    4,  5,   6,   7,    8,    13,   63,   64,
    65, 127, 129, 4095, 4096, 4097, 8191, librix::LineReader::kBufferBytes};
constexpr std::array<char, 8> kStopBytes = {'[', ' ', '\r', '\n', 'A', '\x1A', '\0', '\xFF'};
constexpr const char* kName = "T.CAT";

// Whether `bytes` hold a CR or an LF (memchr: the check must cost less than
// the reading it checks).
LIBRIX_FUZZ_CHECKER bool HasLineEnd(std::string_view bytes) {
  return std::memchr(bytes.data(), '\r', bytes.size()) != nullptr ||
         std::memchr(bytes.data(), '\n', bytes.size()) != nullptr;
}

// Where the pass stands in the file.
struct Position {
  size_t at = 0;       // the next line starts here
  bool final = false;  // the final line has been delivered
};

// Checks one delivered line against the file and moves past it.
LIBRIX_FUZZ_CHECKER void Account(std::string_view file, std::string_view line, int endBytes,
                                 size_t capacity, Position& pos) {
  Require(!pos.final, "nothing after the final line");
  Require(line.size() <= capacity && line.size() <= file.size() - pos.at,
          "a line fits the buffer and what is left of the file");
  Require(file.substr(pos.at, line.size()) == line, "a line is the file's next bytes");
  Require(!HasLineEnd(line), "a line holds no line end");
  const size_t after = pos.at + line.size();
  const std::string_view rest = file.substr(after);
  switch (endBytes) {
    case 2:
      if (rest.starts_with("\r\n")) {
        pos.at = after + 2;
        return;
      }
      // The final line: the bytes after the last line end, cut at a ^Z.
      Require(!HasLineEnd(file.substr(pos.at)), "the final line comes after the last line end");
      Require(
          line.find('\x1A') == std::string_view::npos && (rest.empty() || rest.front() == '\x1A'),
          "the final line is cut at its first ^Z");
      pos.at = file.size();
      pos.final = true;
      return;
    case 1:
      Require(rest.starts_with('\n') || (rest.starts_with('\r') && !rest.starts_with("\r\n")),
              "a one-byte line end is LF or a CR without LF");
      pos.at = after + 1;
      return;
    case 0:
      Require(line.size() == capacity, "only a line longer than the buffer comes in pieces");
      pos.at = after;
      return;
    default:
      Require(false, "a line end counts 0, 1 or 2 bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  if (size < 3) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 3), size - 3);
  // Each refill is a read of the file: a long file gets a buffer of at least
  // a 32nd of it, so that a pass costs some 32 reads at most. A file shorter
  // than 8191 bytes is read in one go by the real 256 KB buffer just as by
  // one of 8191, which it gets instead: under the sanitizers a 256 KB buffer
  // costs more than the rest of the pass.
  size_t capacity = std::max(kBuffers[data[0] & 15], file.size() / 32);
  if (capacity == LineReader::kBufferBytes && file.size() < 8191) capacity = 8191;
  const bool wide = (data[0] & 16) != 0;
  const char stop = kStopBytes[data[0] >> 5];
  const uint8_t takes = data[1];
  // A quarter of the inputs close the pass after one of their first 63 lines.
  const size_t restartAfter = data[2] < 64 ? data[2] : 0;

  fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Put(kName, file);
  LineReader reader(scratch.platform(), capacity);
  reader.UseWideCompare(wide);

  Position pos;
  bool restarted = restartAfter == 0;
  size_t lines = 0;
  // Every call but the one after the final line takes a byte at least;
  // the pass begun again reads the file twice.
  const size_t bound = 2 * (file.size() + 2);
  for (size_t calls = 0;; ++calls) {
    Require(calls <= bound, "the pass ends");
    if (!restarted && lines == restartAfter) {
      int16_t endFlag = 0;
      Require(reader.ReadLine("", endFlag).empty() && endFlag == -1 && !reader.IsOpen(),
              "an empty name closes the reader");
      restarted = true;
      pos = Position{};
      continue;
    }
    std::string_view line;
    if ((takes >> (lines % 8)) & 1) {
      if (reader.TakeBufferedLineUnless(stop, line)) {
        Require(line.empty() || line.front() != stop, "a buffered take stops at its byte");
        Account(file, line, reader.LineEndBytes(), capacity, pos);
        ++lines;
        continue;
      }
    }
    int16_t endFlag = 7;
    line = reader.ReadLine(kName, endFlag);
    Require(!reader.ReadFailed(), "a regular file reads without failure");
    if (endFlag == -1) {
      Require(line.empty() && !reader.IsOpen(), "the end closes the reader");
      Require(pos.final || file.empty(), "the pass ends after the final line");
      Require(pos.at == file.size(), "every byte is accounted for");
      break;
    }
    Require(endFlag == 0, "a line has end flag 0");
    Account(file, line, reader.LineEndBytes(), capacity, pos);
    ++lines;
  }
  return 0;
}
