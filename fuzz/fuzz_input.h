// How a fuzz input becomes a run: the bytes of a file and, after the marker
// "@@KEYS@@", the keys pressed. Without the marker the whole input is the
// file and a few ordinary keys are pressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "screen/keys.h"
#include "screen/memory_terminal.h"

namespace librix::fuzz {

constexpr std::string_view kKeysMarker = "@@KEYS@@";

struct FuzzInput {
  std::string file;
  std::vector<KeyCode> keys;
};

// A byte below 0x20 picks one of the program's special keys; any other byte
// is typed as that CP437 character.
KeyCode KeyOfByte(uint8_t byte);

FuzzInput SplitInput(const uint8_t* data, size_t size, std::initializer_list<KeyCode> defaultKeys);

void PressAll(MemoryTerminal& term, const std::vector<KeyCode>& keys);
void PressAll(MemoryTerminal& term, std::initializer_list<KeyCode> keys);

// A run must never lead to the real printer: lp is kept off PATH.
void KeepPrinterAway();

// The runs' directories (test::TempDir) in the process's scratch directory on
// a memory file system: no disk, no waiting for the flushes that every
// replaced file gets, and removed at exit (or by the next target after a
// crash).
void KeepRunsInMemory();

}  // namespace librix::fuzz

namespace librix::fuzz {

// The keys of the default catalog pass, from the SEARCH OPTIONS menu: View All
// stepped through with Enter, a keyword search and a size threshold continued
// with F3, each left with Esc.
std::vector<KeyCode> DefaultSearchKeys();

// An index header that says the catalog is larger than memory allows: the
// catalog is then searched sequentially and no index is built.
std::string TooLargeIndexHeader();

}  // namespace librix::fuzz
