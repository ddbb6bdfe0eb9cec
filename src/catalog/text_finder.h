// Finding a search text in the raw bytes of a catalog, before any line is
// cut: the places where the whole text occurs, byte for byte (the search
// text is upper case already, so it finds only upper-case letters). A text
// search needs lines only around these places: an entry without one cannot
// hold the text in any of its lines.
//
// Two ways of finding: a pair filter, two bytes of the text (its two rarest
// in catalog text) compared at 64 places a step (AVX-512 where the processor
// has it, 32 with AVX2, 16 with SSE2, one by one otherwise) and the
// candidates compared in full; and the C library's memmem, where the
// processor has no SSE2. The benchmarks measure the filter on other places of
// the text (its first and last bytes) and a Horspool skip search beside them
// (bench/README.md).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/line_ends.h"

namespace librix {

// Two places of a text, whose bytes the pair filter compares.
struct PairPlaces {
  size_t first = 0;
  size_t second = 1;
};

// The two places of `text` (two bytes or more) whose bytes are the rarest in
// catalog text, the second unlike the first where the text has such a byte:
// two equal bytes side by side (the ZZ of ZZZQQ, as in PUZZLE) filter far
// worse than two different ones. Only the speed of a search depends on it.
PairPlaces RarestPlaces(std::string_view text);

// The pair filter's settings: the text, its two places, and the other case
// of their bytes (the same bytes unless the text was folded).
struct PairFilter {
  std::string_view text;
  size_t at1 = 0;
  size_t at2 = 0;
  char other1 = 0;
  char other2 = 0;
};

class TextFinder {
 public:
  enum class Method {
    kPairFilter,  // two bytes of the text filter, then a full compare
    kMemmem,      // the C library's memmem
    kBest,        // the one measured fastest at every length: the filter on
                  // the rarest pair (memmem where the processor has no SSE2)
  };
  static constexpr size_t npos = std::string_view::npos;

  // Finds `text` (copied); an empty text occurs everywhere. The filter
  // compares the text's rarest pair.
  explicit TextFinder(std::string_view text, Method method = Method::kBest);
  // The filter on the bytes at `places` of a text of two bytes or more (both
  // below its length), for comparing another choice with the rarest pair.
  TextFinder(std::string_view text, PairPlaces places);
  // Finds a text whose letters were folded (FoldedText) wherever the bytes
  // hold it with its letters in either case, as TextRule::ignoreCase
  // compares: the filter takes either case of its two bytes (16 or 32
  // places a compare), the candidates are compared folded.
  static TextFinder IgnoringCase(std::string_view foldedText);

  // The first place at or after `from` where the whole text lies within
  // data[0, size), or npos. Reads no byte outside data[0, size).
  size_t Find(const char* data, size_t size, size_t from = 0) const;
  size_t Find(std::string_view bytes, size_t from = 0) const {
    return Find(bytes.data(), bytes.size(), from);
  }

  Method method() const { return method_; }  // never kBest: the one chosen
  const std::string& text() const { return text_; }
  // The places the filter compares (for a text of two bytes or more).
  PairPlaces places() const { return {at1_, at2_}; }
  // Compares as many places a step as the processor can (the default), or
  // 16; tests and benchmarks compare them.
  void UseWideCompare(bool on) { UseCompareWidth(on ? CompareWidth::kBest : CompareWidth::k16); }
  // The pair filter's places a compare: 16, 32 or 64 (narrower where the
  // processor has no such compare).
  void UseCompareWidth(CompareWidth width);
  CompareWidth compareWidth() const { return width_; }

 private:
  // What the pair filter compares (text_finder.cc's scans take it).
  PairFilter Filter() const { return {text_, at1_, at2_, other1_, other2_}; }
  size_t FindPairWidest(const char* data, size_t size, size_t from) const;

  std::string text_;
  Method method_;
  size_t at1_ = 0;  // the two bytes the filter compares, as places in the text
  size_t at2_ = 0;
  CompareWidth width_ = CompareWidth::k16;
  // Folded: the text's letters stand for either case; the filter's two bytes
  // in their other case (the same byte where there is none).
  bool folded_ = false;
  char other1_ = 0;
  char other2_ = 0;
};

}  // namespace librix
