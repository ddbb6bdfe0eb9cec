// Buffered output of librix-query: to a stream, or into a string for tests.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace librix {

class QueryOutput {
 public:
  static constexpr size_t kBufferBytes = 64 * 1024;

  explicit QueryOutput(std::FILE* file) : file_(file) {}
  explicit QueryOutput(std::string& capture) : capture_(&capture) {}
  QueryOutput(const QueryOutput&) = delete;
  QueryOutput& operator=(const QueryOutput&) = delete;
  ~QueryOutput() { Flush(); }

  void Write(std::string_view bytes);
  // Sends what is buffered; false once a write has failed.
  bool Flush();
  bool failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  std::string* capture_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace librix
