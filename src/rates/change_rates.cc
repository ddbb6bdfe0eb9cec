#include "rates/change_rates.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "catalog/numbers.h"
#include "run/fixed_text.h"
#include "run/messages.h"
#include "screen/field_editor.h"
#include "screen/menu.h"

namespace librix {
namespace {

constexpr int kDoneItem = 1;
constexpr int kChangeDefaultItem = 2;
constexpr int kDescriptionWidth = 11;
constexpr MenuLayout kMenuLayout{2, 4, 2, 19, 7};

const std::vector<std::string> kMenuItems = {
    "      Done      ", " Change Default ", " Change [A]     ", " Change [B]     ",
    " Change [C]     ", " Change [D]     ", " Change [E]     ",
};

// The starting texts of a rate's editing fields, as the table row shows them.
struct RateTexts {
  std::string description;  // 11 characters
  std::string bpm;          // 5 characters
  std::string charge;       // 6 characters
  bool wholeBpm = true;     // whether the row text shows the whole speed
  bool wholeCharge = true;  // and the whole charge
};

using SlotTexts = std::array<RateTexts, 6>;

// The BPM field is the last 5 characters of the 6-character row text, so it
// shows the whole speed only when the row text starts with a blank: a "%"
// (too large) or a "-" left out of the field means digits are missing.
bool ShowsWholeValue(const std::string& bpmText) { return bpmText[0] == ' '; }

// What an edited field stands for. A field left as it was keeps the value it
// was built from when its text does not show the whole of it.
int32_t EditedValue(const std::string& edited, const std::string& start, bool whole, int32_t old,
                    int32_t parsed) {
  if (!whole && edited == start) return old;
  return parsed;
}

SlotTexts DrawScreen(Services& ctx, const RateTable& rates) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  s.HideCursor();
  s.ClearWindow(2, 1, 25, 80, a.NormalAttr);
  s.PrintAt("Current Baud Rate/Cost Table", 3, 26, a.BrightAttr);
  s.PrintAt("(Saved on LIBRIX.CNF)", 4, 29, a.BrightAttr);
  s.PrintAt("ID   Desc           BPM *    $ Cost/Hour", 6, 20, a.BrightAttr);
  s.PrintAt("--   -----------    -----    -----------", 7, 20, a.BrightAttr);
  s.PrintAt("\xFB", 14, 8, a.BrightAttr);
  s.PrintAt("= Current default", 14, 10, a.NormalAttr);
  s.PrintAt("* BPM is the estimated Bytes per Minute transfer rate.", 15, 8, a.NormalAttr);
  s.PrintAt("                   Select Option using", 17, 9, a.NormalAttr);
  s.PrintAt("\x18\x19\x1B\x1A", 17, 48, a.BrightAttr);

  SlotTexts texts;
  for (int k = 1; k <= 5; ++k) {
    const RateEntry& rate = rates[k];
    RateTexts& t = texts[k];
    t.description = Fixed(rate.description, kDescriptionWidth);
    const std::string bpm = FormatNumber(rate.bytesPerMinute, 6);
    t.bpm = bpm.substr(1);
    t.wholeBpm = ShowsWholeValue(bpm);
    t.charge = ChargeText(rate.centsPerHour);
    t.wholeCharge = t.charge[0] != '%';
    const std::string row = std::string(1, rate.id) + "   " + t.description + "   " + bpm +
                            std::string(9, ' ') + t.charge;
    s.PrintAt(row, k + 7, 21, a.NormalAttr);
  }
  // A damaged file may name no rate at all: then no row carries the mark.
  if (const int d = DefaultSlot(rates)) s.PrintAt("\xFB", d + 7, 19, a.BrightAttr);
  return texts;
}

void ChangeDefault(Services& ctx, RateTable& rates) {
  Screen& s = ctx.screen;
  std::string field(1, rates[0].id);
  for (;;) {
    s.PrintAt("Enter ID Letter for default : ", 22, 21, ctx.attr.BrightAttr);
    s.LocateCursor(22, 51);
    EditField(s, field, ctx.attr.BarAttr);
    char& c = field[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const int n = static_cast<uint8_t>(c) - 64;
    if (n >= 1 && n <= 5) {
      rates[0] = rates[n];
      return;
    }
    ShowWarning(ctx, "Must enter a letter between A and E");
  }
}

void EditRate(Services& ctx, RateEntry& rate, int slot, const RateTexts& start) {
  Screen& s = ctx.screen;
  const int row = slot + 7;
  RateTexts t = start;
  s.LocateCursor(row, 25);
  EditField(s, t.description, ctx.attr.BarAttr);
  s.PrintAt(t.description, row, 25, ctx.attr.BrightAttr);
  s.LocateCursor(row, 40);
  EditField(s, t.bpm, ctx.attr.BarAttr);
  s.PrintAt(t.bpm, row, 40, ctx.attr.BrightAttr);
  s.LocateCursor(row, 54);
  EditField(s, t.charge, ctx.attr.BarAttr);

  rate.centsPerHour = EditedValue(t.charge, start.charge, start.wholeCharge, rate.centsPerHour,
                                  ParseCharge(t.charge));
  const int32_t bpm =
      EditedValue(t.bpm, start.bpm, start.wholeBpm, rate.bytesPerMinute, ReadNumber(t.bpm));
  rate.bytesPerMinute = std::max(bpm, MinBytesPerMinute);
  rate.description = t.description;
}

// ReadNumber's reading (leading blanks, one "-", blanks between digits
// skipped, stop at any other character) without its 32-bit wrap: the value
// grows in 64 bits and is held at the 32-bit range.
int32_t ReadSaturated(std::string_view text) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + (c - '0'), -kMin);
  }
  return static_cast<int32_t>(negative ? -value : std::min(value, kMax));
}

}  // namespace

std::string ChargeText(int32_t centsPerHour) {
  // Built over 12 characters, room for any 32-bit number; the 6-character
  // text is the tail, which is all there is unless the charge is too large.
  const std::string number = FormatNumber(centsPerHour, 12);
  std::string cents = number.substr(10, 2);
  std::replace(cents.begin(), cents.end(), ' ', '0');
  const std::string full = number.substr(1, 9) + "." + cents;
  if (full.find_first_not_of(' ') >= 6) return full.substr(6);
  return "%" + full.substr(7);
}

int32_t ParseCharge(std::string_view text) {
  std::string number = std::string(text) + "00";
  if (const size_t point = number.find('.'); point != std::string::npos) {
    number = number.substr(0, point) + number.substr(point + 1, 2);
  }
  return ReadSaturated(number);
}

void ChangeRatesScreen(Services& ctx, RateTable& rates, CurrentRate& current) {
  for (;;) {
    const SlotTexts texts = DrawScreen(ctx, rates);
    const MenuChoice choice =
        MenuSelect(ctx.screen, kMenuItems, 1, ctx.attr.BrightAttr, ctx.attr.BarAttr, kMenuLayout);
    const int item = choice.key == keys::Esc ? kDoneItem : choice.item;
    if (item == kDoneItem) {
      RefreshDefaultRate(rates);
      current = ApplyDefaultRate(rates);
      return;
    }
    if (item == kChangeDefaultItem) {
      ChangeDefault(ctx, rates);
    } else {
      const int slot = item - 2;
      EditRate(ctx, rates[slot], slot, texts[slot]);
    }
  }
}

}  // namespace librix
