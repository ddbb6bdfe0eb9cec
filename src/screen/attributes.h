// Attribute roles: screens name a role, never a raw attribute byte.
// An attribute byte holds the foreground in bits 0-3 (8-15 bright), the
// background in bits 4-6 and blink in bit 7.
#pragma once

#include <cstdint>

namespace librix {

using Attr = uint8_t;

// ClearWindow with this attribute blanks the characters and keeps the colours.
constexpr Attr KeepAttr = 255;

struct AttributeRoles {
  Attr NormalAttr;   // background of every screen, ordinary text
  Attr BrightAttr;   // emphasised text, menu items
  Attr InverseAttr;  // title line, key labels
  Attr BarAttr;      // selection bar, field being edited
  Attr BlinkAttr;    // blinking notices of the index and format screens
  Attr AlertAttr;    // warnings and error reports on row 25
};

constexpr AttributeRoles ColourScheme() { return {0x13, 0x1B, 0x30, 0x70, 0x9B, 0x40}; }

constexpr AttributeRoles MonochromeScheme() { return {0x07, 0x0F, 0x70, 0x70, 0x8F, 0x0F}; }

}  // namespace librix
