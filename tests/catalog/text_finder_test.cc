// The text finder: every way of finding (the pair filter on the rarest pair
// and on every other pair of places a short text has, memmem) gives the first
// place that a plain substring search gives, at every edge of the buffer, and
// reads nothing outside it (the buffers are exactly their size, for the
// sanitizer).
#include "catalog/text_finder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/text_rule.h"
#include "catalog_generator.h"
#include "horspool.h"

namespace librix {
namespace {

using Method = TextFinder::Method;

// The finders of `text` compared: every method, and the filter on pairs of
// places other than the rarest (every pair of a text up to 5 bytes, else its
// first and last bytes and the same place twice).
std::vector<TextFinder> Finders(std::string_view text) {
  std::vector<TextFinder> finders;
  for (const Method method : {Method::kPairFilter, Method::kMemmem, Method::kBest}) {
    finders.emplace_back(text, method);
  }
  const size_t n = text.size();
  if (n < 2) return finders;
  if (n <= 5) {
    for (size_t a = 0; a < n; ++a) {
      for (size_t b = 0; b < n; ++b) finders.emplace_back(text, PairPlaces{a, b});
    }
  } else {
    finders.emplace_back(text, PairPlaces{0, n - 1});
    finders.emplace_back(text, PairPlaces{n - 1, 0});
    finders.emplace_back(text, PairPlaces{n / 2, n / 2});
  }
  return finders;
}

std::string Describe(const TextFinder& finder) {
  return "method " + std::to_string(static_cast<int>(finder.method())) + ", places " +
         std::to_string(finder.places().first) + " and " + std::to_string(finder.places().second);
}

// A heap copy exactly as long as the bytes: a read past the end is caught.
std::unique_ptr<char[]> Exact(std::string_view bytes) {
  auto copy = std::make_unique<char[]>(bytes.size() + (bytes.empty() ? 1 : 0));
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return copy;
}

void ExpectAllFind(std::string_view text, std::string_view bytes, size_t from,
                   const std::string& what) {
  const auto data = Exact(bytes);
  const size_t want = bytes.find(text, from);
  for (TextFinder& finder : Finders(text)) {
    for (const CompareWidth width : {CompareWidth::k16, CompareWidth::k32, CompareWidth::k64}) {
      finder.UseCompareWidth(width);
      ASSERT_EQ(finder.Find(data.get(), bytes.size(), from), want)
          << what << ": " << Describe(finder) << ", width " << static_cast<int>(width)
          << ", text of " << text.size() << ", bytes " << bytes.size() << ", from " << from;
    }
  }
  // The benchmarks' comparison, held to the same answers.
  ASSERT_EQ(bench::HorspoolFinder(text).Find(data.get(), bytes.size(), from), want)
      << what << ": Horspool, text of " << text.size() << ", bytes " << bytes.size() << ", from "
      << from;
}

// Bytes of a few kinds from `alphabet` (so that the filter bytes fit often
// and the full compares decide), a text of 1 to 9 bytes (80 every tenth
// round), half the time one that is there, and a place to search from.
struct RandomCase {
  std::string bytes;
  std::string text;
  size_t from = 0;
};

RandomCase MakeRandomCase(std::mt19937& rng, std::string_view alphabet, int round) {
  RandomCase c;
  c.bytes.assign(rng() % 300, alphabet[0]);
  const size_t kinds = 2 + rng() % (alphabet.size() - 1);
  for (char& b : c.bytes) b = alphabet[rng() % kinds];
  const size_t length = 1 + rng() % (round % 10 == 0 ? 80 : 9);
  c.text.assign(length, alphabet[0]);
  for (char& b : c.text) b = alphabet[rng() % kinds];
  if (rng() % 2 && c.bytes.size() >= length) {
    c.text = c.bytes.substr(rng() % (c.bytes.size() - length + 1), length);
  }
  c.from = rng() % (c.bytes.size() + 3);
  return c;
}

TEST(TextFinderTest, RandomBytesEveryLengthAndStart) {
  // Few distinct bytes, so that the filter bytes fit often and the full
  // compares decide; bytes above 0x7F and NUL among them.
  std::mt19937 rng(3);
  const std::string alphabet = std::string("AB\r\n[\x80\xFF") + '\0';
  for (int round = 0; round < 4000; ++round) {
    const RandomCase c = MakeRandomCase(rng, alphabet, round);
    ExpectAllFind(c.text, c.bytes, c.from, "round " + std::to_string(round));
  }
}

TEST(TextFinderTest, IgnoringCaseFindsWhatAFoldedSearchFinds) {
  // Letters in both cases (ASCII and code page 437's Ç ç), the bytes next to
  // them ('@' and '`' differ from 'A' and 'a' by the case bit alone), at
  // every compare width, from every start, up to the buffer's ends.
  std::mt19937 rng(5);
  const std::string alphabet = std::string("aAbB\x80\x87@`[\n") + '\0';
  for (int round = 0; round < 4000; ++round) {
    const auto [bytes, text, from] = MakeRandomCase(rng, alphabet, round);
    const std::string folded = FoldedText(text);
    const size_t want = FoldedText(bytes).find(folded, from);
    const auto data = Exact(bytes);
    TextFinder finder = TextFinder::IgnoringCase(folded);
    for (const CompareWidth width : {CompareWidth::k16, CompareWidth::k32, CompareWidth::k64}) {
      finder.UseCompareWidth(width);
      ASSERT_EQ(finder.Find(data.get(), bytes.size(), from), want)
          << "round " << round << ", width " << static_cast<int>(width) << ", text of "
          << text.size() << ", bytes " << bytes.size() << ", from " << from;
    }
  }
}

TEST(TextFinderTest, EdgesOfTheBuffer) {
  // The text at the first and the last place, across the 16-, 32- and
  // 64-place steps, as the whole buffer, longer than it, and empty.
  for (const size_t size : {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 127, 128, 129, 200}) {
    for (const size_t length : {1, 2, 3, 5, 16, 17, 33, 67}) {
      std::string bytes(size, '.');
      const std::string text =
          "Z" + std::string(length > 2 ? length - 2 : 0, 'Q') + (length > 1 ? "Z" : "");
      for (size_t at = 0; at + length <= size; ++at) {
        std::string with = bytes;
        with.replace(at, length, text);
        ExpectAllFind(text, with, 0, "at " + std::to_string(at));
        ExpectAllFind(text, with, at, "from the place itself");
        ExpectAllFind(text, with, at + 1, "from after it");
      }
      ExpectAllFind(text, bytes, 0, "absent");
      ExpectAllFind(text, text.substr(0, text.size() - 1), 0, "one byte short");
    }
    ExpectAllFind("", std::string(size, '.'), 0, "empty text");
    ExpectAllFind("", std::string(size, '.'), size, "empty text at the end");
  }
}

TEST(TextFinderTest, EveryPlaceInAGeneratedCatalog) {
  // Walking from one find to the next gives every place of the text, as a
  // plain search does, for rare, typical and common letters.
  bench::GeneratorOptions options;
  options.entries = 2000;
  options.markerEvery = 100;
  std::ostringstream out;
  bench::WriteCatalog(out, options);
  const std::string bytes = out.str();
  const auto data = Exact(bytes);
  for (const char* text : {"ZZZQQ", "NOSUCHWORD", "MODEMX", "MODEM", "XYLOGRAPH", "[7", "E",
                           "  Keywords: ", "\r\n\r\n["}) {
    std::vector<size_t> want;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
      want.push_back(at);
    }
    for (const TextFinder& finder : Finders(text)) {
      std::vector<size_t> got;
      for (size_t at = finder.Find(data.get(), bytes.size()); at != TextFinder::npos;
           at = finder.Find(data.get(), bytes.size(), at + 1)) {
        got.push_back(at);
      }
      EXPECT_EQ(got, want) << text << ", " << Describe(finder);
    }
  }
}

}  // namespace
}  // namespace librix
