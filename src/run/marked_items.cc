/*
 * Gathers lines into blocks for an output file that is opened only at the first flush. Start comes
 * before any line, and Close or Discard ends the file; the first error is held until then.
 */
#include "run/marked_items.h"

#include <algorithm>
#include <utility>

namespace librix {

void OutputWriter::Start(Platform& platform, std::string name) {
  Discard();
  platform_ = &platform;
  name_ = std::move(name);
  buffer_.reserve(kBufferBytes);
}

void OutputWriter::WriteLine(std::string_view text) {
  if (platform_ == nullptr) return;
  std::string line(text);
  line += "\r\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const size_t room = kBufferBytes - buffer_.size();
    const size_t take = std::min(room, rest.size());
    buffer_.append(rest.substr(0, take));
    rest.remove_prefix(take);
    if (buffer_.size() == kBufferBytes) Flush();
  }
}

void OutputWriter::Flush() {
  if (error_ == dos::kOk && !file_.IsOpen()) error_ = platform_->BeginOutput(name_, file_);
  if (error_ == dos::kOk && !buffer_.empty()) error_ = file_.Write(buffer_);
  // Emptied even after an error: a buffer left full would give WriteLine no room, and its loop
  // would never end.
  buffer_.clear();
}

DosError OutputWriter::Close(OutputFile& staged) {
  if (platform_ == nullptr) return dos::kBadFileNumber;
  // Flushing also opens the file when no line was written, so an empty one can be handed over.
  Flush();
  const DosError result = error_;
  if (result == dos::kOk) {
    staged = std::move(file_);
  } else {
    file_.Abandon();
  }
  platform_ = nullptr;
  error_ = dos::kOk;
  return result;
}

void OutputWriter::Discard() {
  file_.Abandon();
  buffer_.clear();
  platform_ = nullptr;
  error_ = dos::kOk;
}

}  // namespace librix
