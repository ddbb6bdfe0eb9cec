/*
 * Turns one raw fuzz input into a run's file bytes and key presses, and prepares the process
 * environment for runs. SplitInput cuts the input at the marker and passes each byte behind it
 * through KeyOfByte; PressAll then queues the resulting keys on the terminal in order. The two
 * Keep functions change environment variables of the whole process, so the targets call them
 * before they build a Flow. DefaultSearchKeys and TooLargeIndexHeader supply fixed material for
 * catalog runs.
 */
#include "fuzz_input.h"

#include <array>
#include <cstdlib>

#include "scratch.h"

namespace librix::fuzz {

KeyCode KeyOfByte(uint8_t byte) {
  // Indexed directly by the byte, so the order is part of the input format: moving an entry
  // changes what stored inputs press. Control bytes don't keep their usual meaning: 0x0D is entry
  // 13, F4, and a newline left at the end of an input is entry 10, F1.
  static const std::array<KeyCode, 32> kSpecial = {keys::Enter,
                                                   keys::Esc,
                                                   keys::Up,
                                                   keys::Down,
                                                   keys::Left,
                                                   keys::Right,
                                                   keys::Home,
                                                   keys::End,
                                                   keys::PgUp,
                                                   keys::PgDn,
                                                   keys::F1,
                                                   keys::F2,
                                                   keys::F3,
                                                   keys::F4,
                                                   keys::F5,
                                                   keys::F6,
                                                   keys::F7,
                                                   keys::F8,
                                                   keys::F9,
                                                   keys::F10,
                                                   keys::Ins,
                                                   keys::Del,
                                                   keys::Backspace,
                                                   keys::Tab,
                                                   AltLetter('X'),
                                                   AltLetter('M'),
                                                   keys::Enter,
                                                   keys::Down,
                                                   keys::Right,
                                                   keys::Esc,
                                                   1,
                                                   31};
  if (byte < kSpecial.size()) return kSpecial[byte];
  return static_cast<KeyCode>(byte);
}

FuzzInput SplitInput(const uint8_t* data, size_t size, std::initializer_list<KeyCode> defaultKeys) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  FuzzInput input;
  // The first marker splits; a later one is typed as keys. "AB@@KEYS@@m" followed by byte 1 gives
  // the file "AB" and the keys 'm' and Esc. A marker with nothing after it leaves the keys empty,
  // not the defaults.
  const size_t marker = all.find(kKeysMarker);
  if (marker == std::string_view::npos) {
    input.file = std::string(all);
    input.keys.assign(defaultKeys.begin(), defaultKeys.end());
    return input;
  }
  input.file = std::string(all.substr(0, marker));
  for (char c : all.substr(marker + kKeysMarker.size())) {
    input.keys.push_back(KeyOfByte(static_cast<uint8_t>(c)));
  }
  return input;
}

void PressAll(MemoryTerminal& term, const std::vector<KeyCode>& keys) {
  for (KeyCode k : keys) term.Press(k);
}

void PressAll(MemoryTerminal& term, std::initializer_list<KeyCode> keys) { term.Press(keys); }

void KeepPrinterAway() { ::setenv("PATH", "/nonexistent-librix-fuzz", 1); }

void KeepRunsInMemory() {
  // A static initializer runs once, so the variable is set on the first call and later calls only
  // check the stored result again.
  static const bool set = ::setenv("TMPDIR", Scratch::Get().directory().c_str(), 1) == 0;
  Require(set, "the runs' directories can be put in the scratch directory");
}

}  // namespace librix::fuzz

namespace librix::fuzz {

std::vector<KeyCode> DefaultSearchKeys() {
  std::vector<KeyCode> k;
  k.push_back(keys::Enter);  // View All
  for (int i = 0; i < 150; ++i) k.push_back(keys::Enter);
  k.push_back(keys::Esc);
  k.push_back(keys::Esc);
  // The same five keys that index_fuzz presses ahead of the input's keys to reach the search menu.
  k.insert(k.end(), {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  k.insert(k.end(), {keys::Down, keys::Enter, 'm', 'o', 'd', 'e', 'm', keys::Enter});
  for (int i = 0; i < 60; ++i) k.push_back(keys::F3);
  k.push_back(keys::Esc);
  k.push_back(keys::Esc);
  k.insert(k.end(), {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  for (int i = 0; i < 15; ++i) k.push_back(keys::Down);  // File Size >=
  k.insert(k.end(), {keys::Enter, '1', '0', '0', '0', keys::Enter});
  for (int i = 0; i < 60; ++i) k.push_back(keys::F3);
  return k;
}

std::string TooLargeIndexHeader() {
  std::string header(108, ' ');
  // Two-byte values are stored low byte first: FF then 7F is 0x7FFF. The front of the record and
  // bytes 104 to 107, where index_fuzz patches in the stamp and the catalog size, stay blank here.
  header[94] = header[95] = '\xFF';  // indicator only
  header[102] = '\xFF';              // record count 32767
  header[103] = '\x7F';
  return header;
}

}  // namespace librix::fuzz
