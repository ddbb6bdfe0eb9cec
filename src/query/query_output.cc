/*
 * Gathers bytes until at least 64 KiB are buffered, then hands them to the stream or sink; a
 * capture string gets them at once.
 */
#include "query/query_output.h"

#include <unistd.h>

namespace librix {

QueryOutput::QueryOutput(std::FILE* file) : file_(file), terminal_(::isatty(::fileno(file)) == 1) {}

void QueryOutput::Write(std::string_view bytes) {
  if (capture_ != nullptr) {
    capture_->append(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferBytes) Flush();
}

bool QueryOutput::Flush() {
  if (sink_ && !failed_ && !buffer_.empty() && !sink_(buffer_)) failed_ = true;
  if (file_ != nullptr && !failed_) {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
    }
    if (std::fflush(file_) != 0) failed_ = true;
  }
  // Emptied after a failure too: failed_ is never reset, so later bytes are dropped here instead
  // of piling up.
  buffer_.clear();
  return !failed_;
}

}  // namespace librix
