/*
 * Gathers one file's lines in memory from Start, which drops whatever was still held, until Close
 * or Discard; lines written while idle are ignored.
 */
#include "marks/marked_items.h"

#include <utility>

namespace librix {

void OutputWriter::Start(std::string name) {
  active_ = true;
  name_ = std::move(name);
  bytes_.clear();
}

void OutputWriter::WriteLine(std::string_view text) {
  if (!active_) return;
  bytes_ += text;
  bytes_ += "\r\n";
}

std::string OutputWriter::Close() {
  active_ = false;
  return std::exchange(bytes_, {});
}

void OutputWriter::Discard() {
  active_ = false;
  bytes_.clear();
}

}  // namespace librix
