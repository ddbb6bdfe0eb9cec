// Entries longer than librix-query holds in memory are written whole: their
// lines beyond the share held wait in a temporary file, and every format
// writes the same bytes as it does with the whole entry in memory. Where the
// rest cannot be held, the entry is named on standard error and the status
// says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "catalog/dates.h"
#include "catalog/line_cursor.h"
#include "support/flow.h"
#include "support/query_run.h"

namespace librix {
namespace {

using test::TempDir;

// The share of an entry held in memory in these runs, and one that holds
// every entry here whole.
constexpr size_t kSmallShare = 4096;
constexpr size_t kWholeShare = size_t{1} << 30;

test::QueryResult Query(const TempDir& dir, const std::vector<std::string>& args, size_t share) {
  QueryEnvironment environment;
  environment.entryTextBytes = share;
  return test::RunQueryIn(dir.path(), args, environment);
}

std::string Head(const std::string& user, const std::string& file, const std::string& keywords) {
  return "[" + user + "]    Lib: 12\r\n" + file +
         "  Bytes:  99999, Count:  150, 15-Mar-92\r\n\r\n"
         "  Title   : Modem setup, \"strings\"\r\n"
         "  Keywords: " +
         keywords + "\r\n";
}

// About `bytes` of description: quotes, commas, a backslash, control bytes,
// DEL and accented letters, lines of every indent, a short one, blank lines
// inside it.
std::string Description(size_t bytes, char seed) {
  std::string out;
  for (int n = 0; out.size() < bytes; ++n) {
    switch (n % 7) {
      case 0:
        out += "  Line " + std::to_string(n) + ", \"quoted\" caf\x82 \\ back\x01" + seed + "\r\n";
        break;
      case 1:
        out += "\r\n";  // blank, inside
        break;
      case 2:
        out += " one blank of indent \x7F\x1B[2J\r\n";
        break;
      case 3:
        out += "no indent at all\tand a tab   \r\n";
        break;
      case 4:
        out += "ab\r\n";  // shorter than 3
        break;
      case 5:
        out += "      deeper " + std::string(200, static_cast<char>(0xB0 + n % 16)) + "\r\n";
        break;
      default:
        out += "  plain words\r\n";
        break;
    }
  }
  return out;
}

// Entries of every shape around the long ones.
std::string Forum() {
  std::string cat = "Library catalog\r\n\r\n";
  cat += Head("72000,2002", "SHORT.ZIP/Bin", "SHORT") + "\r\n  A short one.\r\n\r\n";
  cat += Head("72000,2003", "LONG.ZIP/Bin", "MODEM HAYES") + "\r\n" + Description(3 << 20, 'a') +
         "\r\n\r\n   \r\n";
  // The description right after the keywords, a line longer than the
  // reader's buffer in it.
  cat += Head("72000,2004", "WIDE.TXT/Asc", "WIDE") + "  " + std::string(300000, 'W') + ",\r\n" +
         Description(20000, 'b');
  // Keyword continuation lines past the share held, one of them with the word.
  std::string continuations;
  for (int n = 0; n < 400; ++n) {
    continuations += std::string(12, ' ') + "MORE" + std::to_string(n) +
                     (n == 390 ? " XYLOGRAPH" : "") + " WORDS, \"QUOTED\"\r\n";
  }
  cat += Head("72000,2005", "KEYS.ARC/Bin", "") + continuations + "\r\n  After them.\r\n";
  // No description, many blank lines after it.
  cat += Head("72000,2006", "BLANK.ZIP/Bin", "BLANK");
  for (int n = 0; n < 3000; ++n) cat += "   \r\n";
  cat += Head("72000,2007", "LAST.ZIP/Bin", "LAST") + "\r\n" + Description(9000, 'c') + "\x1A";
  return cat;
}

TEST(LongEntryTest, EveryFormatWritesALongEntryWhole) {
  TempDir dir;
  dir.Write("F.CAT", Forum());
  dir.Write("G.CAT", Forum());
  const std::vector<std::vector<std::string>> cases = {
      {"F.CAT"},
      {"--raw", "F.CAT"},
      {"--format", "csv", "F.CAT"},
      {"--format", "csv", "--raw", "F.CAT"},
      {"--format", "json", "F.CAT", "G.CAT"},
      {"--format", "cat", "F.CAT"},
      {"--keyword", "MODEM", "--format", "json", "F.CAT"},
      {"--keyword", "XYLOGRAPH", "--all-keyword-lines", "--format", "csv", "F.CAT"},
      {"-v", "--keyword", "SHORT", "F.CAT", "G.CAT"},
      {"--text", "Line 9002,", "--format", "json", "F.CAT"},
      {"--sort", "name", "--format", "cat", "F.CAT"},
      {"--unique", "--format", "csv", "F.CAT", "G.CAT"},
      // Chosen columns: the description last, inside, or left out.
      {"-n", "F.CAT"},
      {"-n", "--format", "csv", "--raw", "F.CAT", "G.CAT"},
      {"-n", "--format", "json", "F.CAT"},
      {"--fields", "offset,file,description", "--format", "csv", "F.CAT"},
      {"--fields", "description,file", "--format", "csv", "F.CAT"},
      {"--fields", "entry,title,keywords", "--format", "csv", "F.CAT"},
      {"--fields", "catalog,description", "--format", "json", "F.CAT", "G.CAT"},
      {"--fields", "description,entry", "--format", "json", "F.CAT"},
      {"--fields", "file,keywords,bytes", "--format", "json", "F.CAT"},
      {"--fields", "file,description", "F.CAT"},
      {"--fields", "description,file", "--raw", "F.CAT"},
      {"--fields", "keywords,offset", "F.CAT"},
      {"--format", "sql", "F.CAT"},
      {"--format", "sql", "--fields", "description,file", "F.CAT"},
      {"--format", "sql", "--fields", "keywords,date_iso", "--keyword", "XYLOGRAPH",
       "--all-keyword-lines", "F.CAT"},
      {"--sort", "size", "-n", "--fields", "entry,description", "--format", "csv", "F.CAT"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    const test::QueryResult whole = Query(dir, args, kWholeShare);
    const test::QueryResult streamed = Query(dir, args, kSmallShare);
    EXPECT_EQ(whole.status, kQueryMatched);
    EXPECT_EQ(streamed.status, whole.status);
    EXPECT_EQ(streamed.err, "");
    EXPECT_GT(whole.out.size(), 2 * kSmallShare);
    EXPECT_TRUE(streamed.out == whole.out)
        << "streamed " << streamed.out.size() << " bytes, whole " << whole.out.size()
        << "; first difference at "
        << std::distance(streamed.out.begin(),
                         std::mismatch(streamed.out.begin(), streamed.out.end(), whole.out.begin(),
                                       whole.out.end())
                             .first);
  }
  // Lines past the share decide the selection: a continuation line, a
  // description line.
  EXPECT_EQ(Query(dir, {"-c", "--text", "Line 9002,", "F.CAT"}, kSmallShare).out, "1\n");
  EXPECT_EQ(Query(dir, {"-c", "-v", "--description", "Line 9002,", "F.CAT"}, kSmallShare).out,
            "5\n");
  EXPECT_EQ(
      Query(dir, {"-c", "--all-keyword-lines", "--keyword", "XYLOGRAPH", "F.CAT"}, kSmallShare).out,
      "1\n");
}

// No temporary file: the entry is written as far as it is held, named on
// standard error, and the run says it failed.
TEST(LongEntryTest, AnEntryThatCannotBeHeldIsNamedAndFailsTheRun) {
  TempDir dir;
  dir.Write("F.CAT", Forum());
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before != nullptr ? before : "";
  ::setenv("TMPDIR", dir.PathOf("no such directory").c_str(), 1);
  const test::QueryResult r =
      Query(dir, {"--format", "csv", "--keyword", "MODEM", "F.CAT"}, kSmallShare);
  if (before != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.err,
            "librix-query: F.CAT: the entry at byte 175 (LONG.ZIP) is cut: cannot make a "
            "temporary file: No such file or directory\n");
  EXPECT_LT(r.out.size(), 3 * kSmallShare);
  EXPECT_NE(r.out.find("LONG.ZIP"), std::string::npos);
}

// The cursor holds at most its share of an entry's lines and hands the
// rest on in order: together they are every line.
TEST(LongEntryTest, TheCursorHoldsItsShareAndHandsOnTheRest) {
  TempDir dir;
  const std::string bytes = Forum();
  dir.Write("F.CAT", bytes);
  Platform platform(dir.path());
  for (const size_t share : {size_t{0} + 300, kSmallShare, kWholeShare}) {
    SCOPED_TRACE(share);
    std::vector<std::string> rest;
    int64_t restOf = -1;
    CursorOptions options;
    options.keepTextBytes = share;
    options.overflow = [&](int64_t entry, std::string_view line) {
      if (entry != restOf) rest.clear();
      restOf = entry;
      rest.emplace_back(line);
    };
    LineCursor cursor(platform, "F.CAT", DayNumber(95, 6, 15), std::move(options));
    std::string joined;
    size_t entries = 0;
    while (cursor.Next() == CursorStep::kEntry) {
      const FinishedEntry& e = cursor.entry();
      ++entries;
      const size_t held =
          std::accumulate(e.text.begin(), e.text.end(), size_t{0},
                          [](size_t n, const std::string& l) { return n + l.size(); });
      EXPECT_LE(held, share);
      std::vector<std::string> all = e.text;
      if (restOf == e.offset) all.insert(all.end(), rest.begin(), rest.end());
      // The entry's lines, rejoined, are its bytes (short lines padded, as read).
      std::string entry;
      for (const std::string& line : all) entry += line + "\r\n";
      joined += entry;
    }
    EXPECT_EQ(entries, 6u);
    EXPECT_EQ(joined.size() > (size_t{3} << 20), true);
    // Every line of every entry, in order: the catalog from its first header
    // line on, with the short lines padded, the wide line in two pieces.
    std::string want = bytes.substr(bytes.find("[72000,2002]"));
    want.pop_back();  // the ^Z
    want += "\r\n";   // the last line as the reader ends it
    std::string padded;
    for (size_t at = 0; at < want.size();) {
      const size_t end = want.find("\r\n", at);
      std::string line = want.substr(at, end - at);
      if (line.size() < 3) line += "    ";
      if (line.size() > LineReader::kBufferBytes) {
        padded += line.substr(0, LineReader::kBufferBytes) + "\r\n";
        line = line.substr(LineReader::kBufferBytes);
      }
      padded += line + "\r\n";
      at = end + 2;
    }
    EXPECT_TRUE(joined == padded) << joined.size() << " " << padded.size();
  }
}

}  // namespace
}  // namespace librix
