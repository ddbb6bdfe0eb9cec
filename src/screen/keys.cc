#include "screen/keys.h"

#include <array>

namespace librix {

KeyCode AltLetter(char letter) {
  // PC scan codes of the letters A to Z.
  static constexpr std::array<int16_t, 26> kScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                    36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                    31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return keys::None;
  return static_cast<KeyCode>(-kScan[letter - 'A']);
}

}  // namespace librix
