#include "catalog/entry_writer.h"

#include <algorithm>
#include <string_view>

#include "catalog/entry_layout.h"

namespace librix {
namespace {

constexpr std::string_view kLibLabelText = "Lib:";
constexpr std::string_view kBytesLabelText = "Bytes:";
constexpr std::string_view kCountLabelText = ", Count:";
constexpr std::string_view kDateSeparator = ", ";
constexpr std::string_view kTitleLabel = "  Title   : ";
constexpr std::string_view kKeywordLabel = "  Keywords: ";

// The longest uploader's ID the 13-column field gives back: "[" and 12
// characters (a closing bracket needs the 13th column, so an ID of 12 goes
// without it, as the field is read either way).
constexpr size_t kLongestUser = layout::kUserId.width - 1;

std::string_view TrimRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

void PadTo(std::string& line, size_t column) {
  if (line.size() < column - 1) line.resize(column - 1, ' ');
}

// `n` right-aligned in `width` columns, held within what they can show.
std::string Figure(int64_t n, size_t width, int& held) {
  int64_t most = 1;
  for (size_t i = 0; i < width; ++i) most *= 10;
  --most;
  const int64_t least = -(most / 10);
  if (n > most || n < least) {
    ++held;
    n = std::clamp(n, least, most);
  }
  std::string digits = std::to_string(n);
  return std::string(width - digits.size(), ' ') + digits;
}

// The header line: "[ID]", then "Lib:" and the library right-aligned in
// the columns a library search reads.
std::string HeaderLine(const EntryPieces& p, int& held) {
  std::string user = p.user;
  if (user.size() > kLongestUser) {
    ++held;
    user.resize(kLongestUser);
  }
  std::string line = "[" + user;
  if (user.size() < kLongestUser) line += ']';
  PadTo(line, layout::kLibLabel.first);
  line += kLibLabelText;
  const std::string number = std::to_string(p.library);
  line += std::string(number.size() < layout::kLibrarySearched.width
                          ? layout::kLibrarySearched.width - number.size()
                          : 0,
                      ' ');
  line += number;
  return line;
}

// The name area: the name, and "/" and the type when there is one, when the
// name is longer than the part of a line without "/" that is read as the
// name, or when a "/" in the date would be taken for the name's. A name that
// would start the line with "[" (a header line) gets a blank before it.
std::string NameArea(const EntryPieces& p, int& held) {
  std::string name = p.name;
  std::string type = p.type;
  const std::string lead = name.starts_with('[') ? " " : "";
  const bool slash = !type.empty() || lead.size() + name.size() > layout::kFileNameWidth ||
                     p.date.find('/') != std::string::npos;
  if (!slash) return lead + name;
  // The type ends with the name area, where "Bytes:" begins.
  const size_t room = layout::kNameArea.width;
  if (lead.size() + name.size() + 1 + type.size() > room) {
    ++held;
    if (lead.size() + name.size() + 1 > room) {
      name.resize(room - 1 - lead.size());
      type.clear();
    } else {
      type.resize(room - 1 - lead.size() - name.size());
    }
  }
  return lead + name + "/" + type;
}

std::string FileLine(const EntryPieces& p, int& held) {
  std::string line = NameArea(p, held);
  PadTo(line, layout::kBytesLabel.first);
  line += kBytesLabelText;
  line += Figure(p.size, layout::kSize.width, held);
  line += kCountLabelText;
  line += Figure(p.count, layout::kCount.width, held);
  line += kDateSeparator;
  std::string date = p.date;
  if (date.size() > layout::kDate.width) {
    ++held;
    date.resize(layout::kDate.width);
  }
  line += date;
  return line;
}

// A keyword text in pieces that fit the keyword columns, each break at a
// blank with no other blank beside it (so that joining the pieces by one
// blank gives the text back); a text with no such break stays whole.
void BreakKeywords(std::string_view text, std::vector<std::string_view>& pieces) {
  const size_t width = layout::kKeywordText.width;
  while (text.size() > width) {
    size_t at = std::string_view::npos;
    for (size_t i = std::min(width, text.size() - 2); i >= 1; --i) {
      if (text[i] == ' ' && text[i - 1] != ' ' && text[i + 1] != ' ') {
        at = i;
        break;
      }
    }
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  pieces.push_back(text);
}

}  // namespace

LaidOutEntry LayOutEntry(const EntryPieces& p) {
  LaidOutEntry out;
  int& held = out.heldAtLimit;
  std::vector<std::string>& lines = out.lines;
  lines.push_back(HeaderLine(p, held));
  lines.push_back(FileLine(p, held));
  lines.emplace_back();
  lines.push_back(std::string(kTitleLabel) + p.title);

  std::vector<std::string_view> keywordLines;
  for (size_t i = 0; i < p.keywords.size(); ++i) {
    // An empty continuation would end the keywords there.
    if (i > 0 && p.keywords[i].empty()) continue;
    BreakKeywords(p.keywords[i], keywordLines);
  }
  lines.push_back(std::string(kKeywordLabel) +
                  std::string(keywordLines.empty() ? std::string_view{} : keywordLines[0]));
  for (size_t i = 1; i < keywordLines.size(); ++i) {
    lines.push_back(std::string(layout::kContinuationIndent, ' ') + std::string(keywordLines[i]));
  }

  if (!p.description.empty()) {
    lines.emplace_back();
    for (const std::string& text : p.description) {
      lines.push_back(text.empty() ? std::string()
                                   : std::string(layout::kDescriptionIndent, ' ') + text);
    }
  }
  for (std::string& line : lines) line.resize(TrimRight(line).size());
  return out;
}

}  // namespace librix
