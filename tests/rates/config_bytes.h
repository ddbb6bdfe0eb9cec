// LIBRIX.CNF contents for tests, written out byte by byte independently of
// the program's own encoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace librix::test {

// Bytes from hexadecimal pairs separated by blanks ("43 42 61").
inline std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 2 <= hex.size(); i += 3) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

inline std::string LittleEndian(int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
          static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
}

// One 20-byte record; the description must be 11 characters.
inline std::string ConfigRecord(char id, std::string_view description, int32_t bytesPerMinute,
                                int32_t centsPerHour) {
  return std::string(1, id) + std::string(description) + LittleEndian(bytesPerMinute) +
         LittleEndian(centsPerHour);
}

// The default table's records, slot by slot.
inline std::string DefaultRecord(int slot) {
  switch (slot) {
    case 0:
    case 3:
      return ConfigRecord('C', "Baud=2400  ", 13560, 1280);
    case 1:
      return ConfigRecord('A', "Baud= 300  ", 1695, 630);
    case 2:
      return ConfigRecord('B', "Baud=1200  ", 6780, 1280);
    case 4:
      return ConfigRecord('D', "Baud=9600  ", 54240, 2280);
    default:
      return ConfigRecord('E', "User Define", 1695, 0);
  }
}

// The record of `slot` within a configuration file's bytes.
inline std::string RecordOf(const std::string& file, int slot) {
  return file.substr(static_cast<size_t>(slot) * 20, 20);
}

}  // namespace librix::test
