// Buffered output of librix-query: to a stream, into a string for tests, or
// to a function (a worker's share of the output, handed on in order).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace librix {

class QueryOutput {
 public:
  static constexpr size_t kBufferBytes = 64 * 1024;

  // The stream's terminal is found out here.
  explicit QueryOutput(std::FILE* file);
  // `terminal`: the capture stands for a terminal.
  explicit QueryOutput(std::string& capture, bool terminal = false)
      : capture_(&capture), terminal_(terminal) {}
  // Takes the buffered bytes at each flush; false from it fails the output.
  using Sink = std::function<bool(std::string_view bytes)>;
  QueryOutput(Sink sink, bool terminal) : sink_(std::move(sink)), terminal_(terminal) {}
  QueryOutput(const QueryOutput&) = delete;
  QueryOutput& operator=(const QueryOutput&) = delete;
  ~QueryOutput() { Flush(); }

  void Write(std::string_view bytes);
  // Where a writer of many small pieces appends them in place, saving their
  // copy; Written() after each batch sends the buffer on once it is full.
  std::string& Room() { return capture_ != nullptr ? *capture_ : buffer_; }
  void Written() {
    if (capture_ == nullptr && buffer_.size() >= kBufferBytes) Flush();
  }
  // Sends what is buffered; false once a write has failed.
  bool Flush();
  bool failed() const { return failed_; }
  // Whether the bytes go to a terminal, which must never get a control byte
  // from a catalog.
  bool terminal() const { return terminal_; }

 private:
  std::FILE* file_ = nullptr;
  std::string* capture_ = nullptr;
  Sink sink_;
  std::string buffer_;
  bool terminal_ = false;
  bool failed_ = false;
};

}  // namespace librix
