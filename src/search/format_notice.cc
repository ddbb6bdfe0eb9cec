/*
 * Paints a boxed notice over rows 9 to 22 and waits; Enter replaces it with a sample entry and the
 * caller's line, followed by a second wait. The notice and sample texts are fixed, and only the
 * current line comes from the caller. The prompt answered last decides the result, which AnswerOf
 * reduces to Home or go on.
 */
#include "search/format_notice.h"

#include <array>
#include <string>
#include <string_view>

#include "run/messages.h"
#include "run/screen_texts.h"

namespace librix {
namespace {

// Pads or cuts the text to 71 columns, so that with two leading blanks and two borders the line is
// 75 wide and the right border stays aligned.
std::string BoxLine(std::string_view inside) {
  std::string text(inside);
  text.resize(71, ' ');
  return "  \xBA" + text + "\xBA";
}

std::array<std::string, 14> NoticeLines() {
  const std::string empty = BoxLine("");
  return {"  ",
          "  ",
          "  \xC9" + std::string(71, '\xCD') + "\xBB",
          empty,
          BoxLine("        This file appears to be an improper format for LIBRIX."),
          BoxLine("        Select another file to search, if you have one in the"),
          BoxLine("        correct format.  Otherwise, Exit the program."),
          empty,
          BoxLine("        To see a sample of the correct format, press [ENTER]"),
          empty,
          empty,
          "  \xC8" + std::string(71, '\xCD') + "\xBC",
          " ",
          " "};
}

constexpr std::array<std::string_view, 13> kSampleLines = {
    " ",
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    " ",
    "  Title   : AUTOSIG Version 6.8b: CIS communications program",
    "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES",
    "            LIBRARY",
    " ",
    "  AUTOSIG version 6.8B executable program file. See ATODOC.EXE for main",
    "  documentation, and ATOADV.EXE for documentation on advanced script and PPN",
    "  database functions. Please read ATO68B.REQ before downloading this file. See",
    "  WHATS.NEW for a summary of changes since version 6.3A. Self- extracting",
    "  file. Run from DOS prompt to extract. Free software.",
};

constexpr std::string_view kCurrentRecordPointer = "\x11\xC4\xC4 Current Record";
constexpr std::string_view kProperFormatPointer = "\x1B\xC4 Proper Format";
constexpr std::string_view kDownArrow = "\x19";

}  // namespace

PromptAnswer AnswerOf(KeyCode key) {
  return key == keys::Home ? PromptAnswer::kHome : PromptAnswer::kGoOn;
}

PromptAnswer ShowFormatNotice(Services& ctx, std::string_view currentLine) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  s.ClearWindow(25, 1, 25, 80, a.NormalAttr);
  s.ClearWindow(2, 1, 2, 12, a.NormalAttr);
  s.ClearWindow(9, 1, 22, 80, a.NormalAttr);
  const std::array<std::string, 14> notice = NoticeLines();
  // Index 0 lands on row 9 and index 13 on row 22, filling the window just cleared.
  for (int i = 0; i < 14; ++i) s.PrintAt(notice[i], 9 + i, 1, a.BrightAttr);
  s.PrintAt(" [ESC] ", 25, 1, a.InverseAttr);
  s.PrintAt("-To Quit", 25, 8, a.BrightAttr);
  KeyCode key = PausePrompt(ctx);
  s.ClearWindow(25, 1, 25, 80, a.NormalAttr);
  if (key == keys::Enter) {
    s.ClearWindow(9, 1, 22, 80, a.NormalAttr);
    for (int i = 0; i < 13; ++i) s.PrintAt(kSampleLines[i], 10 + i, 1, a.BrightAttr);
    // Cut or padded to exactly 54 columns, the line ends before the pointer text at column 56; an
    // empty line gives 54 blanks.
    std::string current(currentLine.substr(0, 54));
    current.resize(54, ' ');
    s.PrintAt(current, 9, 1, a.NormalAttr);
    // Must follow the sample loop: the rule overwrites row 10, where the blank first sample line
    // was put.
    s.PrintAt(kRuleLine, 10, 1, a.NormalAttr);
    s.PrintAt(kCurrentRecordPointer, 9, 56, a.BlinkAttr);
    s.PrintAt(kProperFormatPointer, 11, 58, a.BlinkAttr);
    s.PrintAt(kDownArrow, 12, 64, a.BlinkAttr);
    // Replaces the Enter that opened the sample, so Home pressed here still counts.
    key = PausePrompt(ctx);
  }
  return AnswerOf(key);
}

}  // namespace librix
