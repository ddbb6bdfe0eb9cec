#include "help/help_file.h"

#include <utility>

#include "catalog/line_ends.h"

namespace librix {
namespace {

constexpr size_t kBlockBytes = 4096;

}  // namespace

DosError HelpFileReader::Open(std::string_view name) {
  buffer_.clear();
  pos_ = 0;
  ended_ = false;
  pending_ = dos::kOk;
  return platform_.OpenInput(name, file_);
}

DosError HelpFileReader::Fill() {
  if (pos_ < buffer_.size() || ended_) return dos::kOk;
  return ReadMore();
}

DosError HelpFileReader::ReadMore() {
  buffer_.erase(0, pos_);
  pos_ = 0;
  const size_t held = buffer_.size();
  buffer_.resize(held + kBlockBytes);
  size_t got = 0;
  const DosError err = file_.Read(buffer_.data() + held, kBlockBytes, got);
  buffer_.resize(err == dos::kOk ? held + got : 0);
  if (err == dos::kOk && got == 0) ended_ = true;
  return err;
}

bool HelpFileReader::AtEnd() {
  if (!file_.IsOpen()) return true;
  if (pending_ != dos::kOk) return false;
  if (DosError err = Fill()) {
    pending_ = err;  // the next ReadLine reports it
    return false;
  }
  return pos_ == buffer_.size();
}

DosError HelpFileReader::ReadLine(std::string& line) {
  line.clear();
  if (pending_ != dos::kOk) return std::exchange(pending_, dos::kOk);
  if (!file_.IsOpen()) return dos::kBadFileNumber;
  for (;;) {
    if (DosError err = Fill()) return err;
    const std::string_view held(buffer_);
    const line_ends::LineSpan span = line_ends::NextLine(held, pos_);
    // One byte more than a line may hold: room for a 0x1A that is dropped.
    // Known as soon as it is held, before any further read.
    if (span.end - pos_ > kMaxHelpLine + 1) return dos::kBufferTooSmall;
    // A line that runs to the end of the bytes held, or ends in a CR there
    // (an LF may follow it), is finished by the next block, if there is one.
    const bool open =
        span.end == held.size() || (held[span.end] == '\r' && span.next == held.size());
    if (open && !ended_) {
      if (DosError err = ReadMore()) return err;
      continue;
    }
    line.assign(held.substr(pos_, span.end - pos_));
    pos_ = span.next;
    break;
  }
  if (!line.empty() && line.back() == '\x1A') line.pop_back();
  if (line.size() > kMaxHelpLine) return dos::kBufferTooSmall;
  return dos::kOk;
}

DosError HelpFileReader::Close() {
  buffer_.clear();
  pos_ = 0;
  return file_.Close();
}

HelpPageRead ReadHelpPage(HelpFileReader& reader, std::span<std::string> page) {
  for (std::string& line : page) line.assign(kBlankHelpLine, ' ');
  HelpPageRead read;
  for (std::string& line : page) {
    if (reader.AtEnd()) break;
    std::string text;
    ++read.reads;
    read.error = reader.ReadLine(text);
    if (read.error != dos::kOk) {
      read.last = true;
      return read;
    }
    line = std::move(text);
  }
  // A page filled to its last line can still end the file, so look ahead once more.
  read.last = reader.AtEnd();
  return read;
}

}  // namespace librix
