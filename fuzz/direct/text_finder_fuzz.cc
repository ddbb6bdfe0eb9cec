// Finding a search text in a catalog's raw bytes, every way there is (the
// pair filter on the rarest pair or on two places the input gives, memmem,
// the best; 32 and 16 places a step), and the search of one text in many
// fields of one width, and the finder of the text folded (-i): every place
// found, from any starting place, must be exactly where std::string_view::find
// finds the text (in the folded bytes for -i), and no byte outside the bytes
// searched is read (the input is the fuzzer's own allocation, so
// AddressSanitizer sees a read past its end).
//
// The input: a byte giving the text's length (1 to 32) and the method; a
// byte giving the starting place and the field width; then the text, then
// the bytes searched. The filter on given places takes them from the text's
// first byte (the first place in its low half, the second in its high).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/matching.h"
#include "catalog/text_finder.h"
#include "catalog/text_rule.h"
#include "check.h"

namespace {

using librix::TextFinder;
using librix::fuzz::Require;

// The finder's methods, and (the fourth) the filter on places the input gives.
constexpr std::array<TextFinder::Method, 3> kMethods = {
    TextFinder::Method::kPairFilter, TextFinder::Method::kMemmem, TextFinder::Method::kBest};
constexpr size_t kWays = kMethods.size() + 1;
constexpr std::array<size_t, 8> kWidths = {1, 2, 13, 16, 31, 67, 79, 100};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  if (size < 2) return 0;
  const size_t length = 1 + (data[0] & 31);
  const size_t way = (data[0] >> 5) % kWays;
  const bool wide = (data[0] >> 5) >= kWays;
  if (size < 2 + length) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), length);
  // The bytes searched end where the fuzzer's input ends.
  const char* bytes = reinterpret_cast<const char*>(data + 2 + length);
  const size_t n = size - 2 - length;
  const std::string_view all(bytes, n);

  const auto given = static_cast<uint8_t>(text[0]);
  const PairPlaces places{(given & 15u) % length, (given >> 4) % length};
  TextFinder finder = way < kMethods.size() || length < 2
                          ? TextFinder(text, kMethods[way % kMethods.size()])
                          : TextFinder(text, places);
  finder.UseWideCompare(wide);
  Require(finder.text() == text, "the finder keeps its text");
  Require(finder.method() != TextFinder::Method::kBest, "the best method is a real one");
  // Every place, one after the other, from a starting place of the input's.
  size_t from = data[1] % (n + 2);
  for (int found = 0;; ++found) {
    const size_t got = finder.Find(bytes, n, from);
    const size_t want = all.find(text, from);
    Require(got == want, "the text is found exactly where find finds it");
    if (got == TextFinder::npos) break;
    Require(found <= static_cast<int>(n), "the places found are finite");
    from = got + 1;
  }

  // The text folded, found in either case (-i): where find finds it in the
  // folded bytes.
  {
    const std::string folded = FoldedText(text);
    const std::string foldedAll = FoldedText(all);
    TextFinder either = TextFinder::IgnoringCase(folded);
    either.UseWideCompare(wide);
    for (size_t at = data[1] % (n + 2);;) {
      const size_t got = either.Find(bytes, n, at);
      Require(got == foldedAll.find(folded, at), "a folded text is found where find finds it");
      if (got == TextFinder::npos) break;
      at = got + 1;
    }
  }

  // The same text in fields of one width laid side by side, as the index's
  // keyword fields lie.
  const size_t width = kWidths[(data[1] >> 5) & 7];
  if (n >= width) {
    const FieldSearch search(text, width);
    const auto count = static_cast<int32_t>((n - width) / width + 1);
    int32_t first = count;
    for (int32_t k = 0; k < count; ++k) {
      const std::string_view field = all.substr(static_cast<size_t>(k) * width, width);
      const bool occurs = field.find(text) != std::string_view::npos;
      Require(TextOccurs(text, field) == occurs, "a text occurs in a field as find says");
      Require(search.Occurs(field.data()) == occurs, "the field search agrees with find");
      if (occurs && first == count) first = k;
    }
    Require(search.FirstIn(bytes, width, count) == first,
            "the search over the fields stops at the first that holds the text");
  }
  return 0;
}
