// librix-query's command line straight into its option parser: the input is
// the arguments with a NUL byte between two.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/matching.h"
#include "catalog/search_kinds.h"
#include "catalog/search_spec.h"
#include "catalog/text_rule.h"
#include "check.h"
#include "platform/showable_name.h"
#include "query/query_options.h"

namespace {

using librix::fuzz::Require;

// Bytes after the 64th argument are ignored, so a long run of NULs cannot grow the argument list
// without bound.
constexpr size_t kMaxArgs = 64;

// Compares the options member by member. The spec counts must match first, because the loop
// indexes both lists with the same i.
LIBRIX_FUZZ_CHECKER bool Same(const librix::QueryOptions& a, const librix::QueryOptions& b) {
  if (a.criteria.specs.size() != b.criteria.specs.size()) return false;
  for (size_t i = 0; i < a.criteria.specs.size(); ++i) {
    if (a.criteria.specs[i].SearchField != b.criteria.specs[i].SearchField ||
        a.criteria.specs[i].SearchText != b.criteria.specs[i].SearchText) {
      return false;
    }
  }
  return a.criteria.anyTexts == b.criteria.anyTexts &&
         a.criteria.rule.ignoreCase == b.criteria.rule.ignoreCase &&
         a.criteria.rule.wholeWord == b.criteria.rule.wholeWord &&
         a.criteria.allKeywordLines == b.criteria.allKeywordLines &&
         a.criteria.invert == b.criteria.invert && a.maxCount == b.maxCount &&
         a.noFileMessages == b.noFileMessages && a.format == b.format && a.listing == b.listing &&
         a.raw == b.raw && a.asOfDay == b.asOfDay && a.help == b.help && a.version == b.version &&
         a.catalogs == b.catalogs && a.fields == b.fields && a.fieldsGiven == b.fieldsGiven &&
         a.entryNumbers == b.entryNumbers && a.nullNames == b.nullNames && a.total == b.total &&
         a.table == b.table;
}

// Whether `part` is `whole` with some elements left out, in its order.
LIBRIX_FUZZ_CHECKER bool InOrderWithin(const std::vector<std::string>& part,
                                       const std::vector<std::string>& whole) {
  // k counts the elements of `part` matched so far. Taking the earliest match for each is enough,
  // and each element of `whole` is used at most once: {A, A} within {A, B} stops at k = 1 and
  // fails.
  size_t k = 0;
  for (const std::string& w : whole) {
    if (k < part.size() && part[k] == w) ++k;
  }
  return k == part.size();
}

// Looks for control characters byte by byte: those below 0x20, DEL, and U+0080 to U+009F in their
// two-byte UTF-8 form.
LIBRIX_FUZZ_CHECKER bool HasControl(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // A byte from 0x80 to 0x9F counts only after 0xC2, since it also ends ordinary characters: C2
    // 85 is a control, C3 89 is a letter.
    if (b == 0xC2 && i + 1 < utf8.size() && static_cast<uint8_t>(utf8[i + 1]) >= 0x80 &&
        static_cast<uint8_t>(utf8[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  std::vector<std::string> args;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  for (size_t from = 0; from < all.size() && args.size() < kMaxArgs;) {
    // Without a further NUL, find gives npos and the argument runs to the end of the input. Two
    // NULs in a row give an empty argument, while one at the very end adds none: "-i", NUL, NUL,
    // "X" becomes "-i", "" and "X".
    const size_t nul = std::min(all.find('\0', from), all.size());
    args.emplace_back(all.substr(from, nul - from));
    from = nul + 1;
  }

  QueryOptions options;
  std::string error;
  const bool ok = ParseQueryArgs(args, options, error);
  // getopt_long keeps state between calls: the parser must start afresh.
  QueryOptions again;
  std::string againError;
  // The options are compared for a refused command line too, so whatever a failed parse leaves in
  // them must also be repeatable.
  Require(
      ParseQueryArgs(args, again, againError) == ok && againError == error && Same(options, again),
      "the same command line parses the same way twice");

  if (!ok) {
    // main writes the reason through ShowableName: never a control character.
    Require(!error.empty(), "a refused command line says why");
    Require(!HasControl(ShowableName("librix-query: " + error)), "an error line moves no cursor");
    return 0;
  }
  Require(error.empty(), "a good command line has no error");
  Require(InOrderWithin(options.catalogs, args), "the catalogs are arguments, in their order");
  // With -i, every text is compared folded.
  const auto foldedAsAsked = [&](std::string_view text) {
    // Folding a text that is already folded changes nothing, so equality shows that the parser has
    // done it.
    return !options.criteria.rule.ignoreCase || FoldedText(text) == text;
  };
  for (const SearchSpec& spec : options.criteria.specs) {
    const SearchKind* kind = FindSearchKind(spec.SearchField);
    Require(kind != nullptr && !kind->queryOption.empty(), "a criterion is a kind with an option");
    Require(!spec.SearchText.empty(), "a criterion has a text");
    if (kind->test != KindTest::kText) {
      // A threshold holds the number as the search prompt would: plain decimal.
      const long long n = std::stoll(spec.SearchText);
      // Printing the number again rejects other spellings that stoll accepts: "007", "+7" and "7x"
      // all read as 7 but differ from "7".
      Require(std::to_string(n) == spec.SearchText && n >= INT32_MIN && n <= INT32_MAX,
              "a threshold is a 32-bit number");
      // The text rules below do not apply to a number.
      continue;
    }
    if (kind->reach == Reach::kSlot) {
      Require(SearchTextFromTyped(spec.SearchText) == spec.SearchText,
              "a text of librix's own kinds is trimmed and upper-cased");
    }
    Require(foldedAsAsked(spec.SearchText), "a text is folded with -i");
  }
  // These texts carry no search kind, so folding is the only rule checked for them.
  for (const std::string& text : options.criteria.anyTexts) {
    Require(foldedAsAsked(text), "an -e text is folded with -i");
  }
  return 0;
}
