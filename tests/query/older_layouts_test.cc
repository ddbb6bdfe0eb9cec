// librix-query's catalogs written out (--format cat) from the older captures
// and from catalogs, read back; merged, sorted and without repeats; and
// librix itself browsing a converted capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/dates.h"
#include "catalog/line_cursor.h"
#include "query/query_options.h"
#include "query/query_run.h"
#include "support/catalog_entry.h"
#include "support/flow.h"
#include "support/query_run.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

using test::CrLf;
using test::Flow;
using test::TempDir;

constexpr const char* kRealCatalogs = LIBRIX_SOURCE_DIR "/tests/fixtures/real-catalogs";
const char* const kRealNames[] = {"PBLIB.CAT", "ICONLI.CAT", "KBFIX.CAT",  "DISPRE.CAT",
                                  "LOOK.CAT",  "ZAPDEB.CAT", "ZAPTRE.CAT", "TALK.CAT"};

using Result = test::QueryResult;

// The names in the arguments are relative to the directory, so a run prints the bare catalog name,
// and runs in two directories can be compared as text.
Result Query(const TempDir& dir, const std::vector<std::string>& args) {
  return test::RunQueryIn(dir.path(), args);
}

// Splits at LF alone: a CR before it stays on the line, which is why catalog lines are compared
// with a final "\r" below. A last line without LF still counts, a final LF adds no empty line, and
// empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How many entries librix's own pass finds in the file, -1 when it refuses it.
int64_t LibrixEntries(const TempDir& dir, const std::string& name) {
  Platform platform(dir.path());
  LineCursor cursor(platform, name, 0);
  int64_t entries = 0;
  // Has no value yet; the loop's condition assigns it before it is first read. The step that ended
  // the loop then tells a refused file from one that was read through without an entry, which
  // gives 0 and not -1.
  CursorStep step;
  while ((step = cursor.Next()) == CursorStep::kEntry) ++entries;
  return step == CursorStep::kStopped ? -1 : entries;
}

void CopyReal(const TempDir& dir, const std::string& name) {
  std::filesystem::copy_file(std::string(kRealCatalogs) + "/" + name, dir.PathOf(name));
  // copy_file can carry a read-only mode over from the fixture, so the owner's write permission is
  // added to what the copy already has.
  std::filesystem::permissions(dir.PathOf(name), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  // The same date as Convert gives the written catalog. Weeks and weekly averages in the JSON are
  // reckoned from the file's date, so two dates would make equal entries differ.
  dir.SetTime(name, 1991, 6, 27);
}

// `bytes` as NAME in one directory and its --format cat as NAME in another,
// both of the same date: the JSON export of each.
struct RoundTrip {
  Result original;
  Result converted;
  std::string catalog;     // the written catalog
  std::string catalogErr;  // what writing it said: values held at their fields' limits
  int64_t librixEntries = 0;
};

// The caller must have put `name` into `from`, dated 27 June 1991. The source is queried twice, as
// JSON and as a catalog; the catalog is then written under the same name, because the name is a
// field of the JSON lines, and queried as JSON. Statuses are left to the caller.
RoundTrip Convert(const TempDir& from, const std::string& name) {
  RoundTrip t;
  t.original = Query(from, {"--format", "json", name});
  const Result cat = Query(from, {"--format", "cat", name});
  t.catalog = cat.out;
  t.catalogErr = cat.err;
  TempDir to;
  to.Write(name, cat.out);
  to.SetTime(name, 1991, 6, 27);
  t.converted = Query(to, {"--format", "json", name});
  t.librixEntries = LibrixEntries(to, name);
  return t;
}

TEST(CatalogFormatTest, RealCapturesBecomeCatalogsWithTheSameEntries) {
  for (const char* name : kRealNames) {
    TempDir dir;
    CopyReal(dir, name);
    EXPECT_EQ(LibrixEntries(dir, name), -1) << name << ": librix itself refuses the capture";
    const RoundTrip t = Convert(dir, name);
    EXPECT_EQ(t.original.status, kQueryMatched) << name;
    EXPECT_EQ(t.converted.status, kQueryMatched) << name;
    // The written catalog has to read back without a message. The first reading is not held to
    // this, as PBLIB.CAT reports its skipped notes.
    EXPECT_EQ(t.converted.err, "") << name;
    const size_t entries = Lines(t.original.out).size();
    // PBLIB.CAT holds 58 entries and each other capture 1. Fixed numbers are needed here, as two
    // empty outputs would be equal too.
    EXPECT_EQ(entries, std::string(name) == "PBLIB.CAT" ? 58u : 1u) << name;
    EXPECT_EQ(t.librixEntries, static_cast<int64_t>(entries)) << name;
    EXPECT_EQ(t.converted.out, t.original.out) << name;
  }
}

TEST(CatalogFormatTest, TheCatalogWrittenHasTheLayoutsColumns) {
  TempDir dir;
  CopyReal(dir, "TALK.CAT");
  CopyReal(dir, "ICONLI.CAT");
  const Result r = Query(dir, {"--format", "cat", "TALK.CAT", "ICONLI.CAT"});
  EXPECT_EQ(r.status, kQueryMatched);
  EXPECT_EQ(r.err, "");
  // The name and user areas are 16 columns wide; the size takes 7 columns after "Bytes:" and the
  // count 5 after "Count:", both right-aligned, so 11220 has two blanks before it and 50 has
  // three. TALK.ASM has neither uploader nor title and gets "[]" and an empty title line, which
  // keeps the line order the same. The entries come in the order of the arguments, with a blank
  // line between them and none after the last.
  EXPECT_EQ(
      r.out,
      CrLf({"[]              Lib:  0", "TALK.ASM        Bytes:  11220, Count:   50, 01-Feb-84", "",
            "  Title   :", "  Keywords: ASM MASM ASSEMBLER COMM RDUNCAN", "",
            "  Source code for dumb terminal emulator from Ray Duncan's December, 1983",
            "  \"Right to Assemble\" column (Softalk).", "", "[76067,2070]    Lib:  0",
            "ICONLI.ZIP/Bin  Bytes:  39390, Count:  190, 07-Jul-90", "",
            "  Title   : Windows 3.0 Icon Library for Program Manager",
            "  Keywords: WINDOWS WIN3 ICON PROGMAN LIBRARY", "",
            "  This is a Windows 3 sample application that has many of the icons that have",
            "  appeared on CIS compiled into a single library. After un-zipping the file,",
            "  point the Program Manager Properties to this file and View Next.  Contains",
            "  over 200 icons.  (Up-loaded by author)"}));
}

TEST(CatalogFormatTest, NotesAreCountedOnStandardError) {
  TempDir dir;
  CopyReal(dir, "PBLIB.CAT");
  const Result r = Query(dir, {"-c", "PBLIB.CAT"});
  EXPECT_EQ(r.status, kQueryMatched);
  EXPECT_EQ(r.out, "58\n");
  EXPECT_EQ(r.err, "librix-query: PBLIB.CAT: 9 notes that are no entries were skipped\n");
}

TEST(CatalogFormatTest, CatalogsRoundTrip) {
  std::vector<std::pair<std::string, std::string>> files = test::CorpusAndSamples();
  files.emplace_back("generated, CR LF", test::Generated(300, 41, false, 25));
  files.emplace_back("generated, LF", test::Generated(300, 43, true, 25));
  for (unsigned seed = 1; seed <= 10; ++seed) {
    files.emplace_back("random " + std::to_string(seed), test::MixedCatalog(seed, 200));
  }
  int converted = 0;
  for (const auto& [what, bytes] : files) {
    TempDir dir;
    dir.Write("T.CAT", bytes);
    dir.SetTime("T.CAT", 1991, 6, 27);
    const int64_t entries = LibrixEntries(dir, "T.CAT");
    if (entries < 0) continue;  // not a catalog
    ++converted;
    const RoundTrip t = Convert(dir, "T.CAT");
    // Stands before the check for held values: holding a value at its limit changes an entry but
    // must not lose one.
    EXPECT_EQ(t.librixEntries, entries) << what;
    // A value wider than its field is written as the field's limit, and said
    // so: that entry reads back changed, as the warning told.
    if (!t.catalogErr.empty()) {
      // A message about anything else fails the test instead of excusing the differences.
      EXPECT_NE(t.catalogErr.find("too wide for"), std::string::npos)
          << what << ": " << t.catalogErr;
      continue;
    }
    const std::vector<std::string> want = Lines(t.original.out);
    const std::vector<std::string> got = Lines(t.converted.out);
    // An ASSERT, as the loop below indexes both lists by the length of `want`. On a difference it
    // leaves the whole test, not just this file.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << what << ", entry " << i;
  }
  // Keeps the skip above from emptying the test. The 12 catalogs added here cannot reach 20 by
  // themselves, so at least 8 files of the corpus must get through.
  EXPECT_GE(converted, 20);
}

TEST(CatalogFormatTest, ValuesTooWideAreHeldAtTheirLimitsInOneWarning) {
  TempDir dir;
  // HUGE.EXE has 9 digits of size for a field of 7 and 7 digits of count for one of 5; WIDE.EXE
  // has 8 digits of size and a count that fits. That makes three of the four values in the
  // warning. The fourth comes from LONG.CAT, whose name fills 16 columns before its "/Bin".
  dir.Write("BIG.CAT", CrLf({"HUGE.EXE       16-Feb-84 123456789    Accesses: 1234567", "",
                             "    Keywords: K", "",
                             "WIDE.EXE       16-Feb-84 12345678     "
                             "Accesses: 5"}));
  dir.Write("LONG.CAT", CrLf({"[1,1]    Lib: 1",
                              "VERYLONGNAME.ZIP/Bin Bytes:  1, Count:  2, "
                              "01-Jan-91"}));
  const Result r = Query(dir, {"--format", "cat", "BIG.CAT", "LONG.CAT"});
  EXPECT_EQ(r.status, kQueryMatched);
  EXPECT_EQ(r.err,
            "librix-query: 4 values too wide for their fields were written as the fields' "
            "limits\n");
  const std::vector<std::string> lines = Lines(r.out);
  // The entries take 6, 6 and 5 lines, the last having no blank line after it, so their file lines
  // are at 1, 7 and 13.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[1], "HUGE.EXE        Bytes:9999999, Count:99999, 16-Feb-84\r");
  EXPECT_EQ(lines[7], "WIDE.EXE        Bytes:9999999, Count:    5, 16-Feb-84\r");
  // A name beyond the name area is cut to it, "Bytes:" stays at its column;
  // what the shifted line has in the size, count and date columns is kept as read.
  EXPECT_EQ(lines[13], "VERYLONGNAME.ZI/Bytes:      0, Count:    0, 1-Jan-91\r");
}

TEST(CatalogFormatTest, MergedSelectionOfSeveralCatalogs) {
  TempDir dir;
  CopyReal(dir, "PBLIB.CAT");
  CopyReal(dir, "LOOK.CAT");
  CopyReal(dir, "ZAPTRE.CAT");
  // Three catalogs become one, in the order of the arguments: four entries come from PBLIB.CAT and
  // one from each of the others.
  const Result r = Query(
      dir, {"--format", "cat", "--keyword", "UTILITY", "PBLIB.CAT", "LOOK.CAT", "ZAPTRE.CAT"});
  EXPECT_EQ(r.status, kQueryMatched);
  TempDir out;
  out.Write("UTIL.CAT", r.out);
  out.SetTime("UTIL.CAT", 1991, 6, 27);
  std::vector<std::string> files;
  for (const std::string& line : Lines(Query(out, {"--format", "json", "UTIL.CAT"}).out)) {
    files.push_back(nlohmann::json::parse(line)["file"]);
  }
  // FNDFIL.ZIP's words were on the line after its "Keywords:", and are on its keyword line now.
  EXPECT_EQ(files, (std::vector<std::string>{"MAKE2.ZIP", "INDENT.ZIP", "LISVAR.ZIP", "FNDFIL.ZIP",
                                             "LOOK.ASM", "ZAPTRE.BAS"}));
  EXPECT_EQ(LibrixEntries(out, "UTIL.CAT"), 6);
}

TEST(CatalogFormatTest, TheLayoutNamedOverridesTheFirstLines) {
  TempDir dir;
  CopyReal(dir, "PBLIB.CAT");
  CopyReal(dir, "KBFIX.CAT");
  // Names a layout the file does not have. Without --layout the same file gives 58 entries, so the
  // error shows that the named one is used and the program does not fall back on its own choice.
  Result r = Query(dir, {"-c", "--layout", "1984", "PBLIB.CAT"});
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.err,
            "librix-query: PBLIB.CAT: not a 1984 library description: no entry line in the "
            "first 51 lines\n");
  r = Query(dir, {"-c", "--layout", "long", "KBFIX.CAT"});
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.err, "librix-query: KBFIX.CAT: not a catalog: no header line\n");
  r = Query(dir, {"-c", "--layout", "1990", "PBLIB.CAT"});
  EXPECT_EQ(r.out, "58\n");
}

// A pipe cannot be read twice, so its layout is the one named.
TEST(CatalogFormatTest, APipeIsACatalogUnlessTheLayoutIsNamed) {
  TempDir dir;
  CopyReal(dir, "PBLIB.CAT");
  Result r;
  // Runs the built program twice through a shell. The first run drops its standard error, where
  // skipped notes are reported; the second sends it into the pipe, because its message is what is
  // tested. The && starts the second run only when the first ended with status 0, so a failing
  // first run leaves the message out too.
  const std::string line = "cd '" + dir.path() +
                           "' && cat PBLIB.CAT | '" LIBRIX_QUERY_BINARY
                           "' -c --layout 1990 2>/dev/null && cat PBLIB.CAT | '" LIBRIX_QUERY_BINARY
                           "' -c 2>&1";
  std::FILE* pipe = ::popen(line.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    r.out.append(buffer, got);
  ::pclose(pipe);
  EXPECT_EQ(r.out,
            "58\n"
            "librix-query: (standard input): not a catalog: its first header line has no \"Lib\" "
            "(a pipe is read as a catalog: --layout names another)\n");
}

TEST(CatalogFormatTest, OptionsRefused) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--layout", "1991"}, "--layout: unknown layout: 1991 (long, 1990 or 1984)"},
      {{"--sort", "title"}, "--sort: unknown key: title (date, count, size, name or user)"},
      {{"-r"}, "-r: reverses the order of --sort, which is not given"},
      {{"--format", "dbf"}, "--format: unknown format: dbf (text, csv, json, cat or sql)"},
  };
  for (const auto& c : cases) {
    // New for each case, so nothing that one argument list set reaches the next.
    QueryOptions options;
    std::string error;
    EXPECT_FALSE(ParseQueryArgs(c.args, options, error)) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}

// The JSON lines of a run, parsed.
std::vector<nlohmann::json> Parsed(const std::string& out) {
  // parse throws on a line that is not JSON, which fails the test. Comparing parsed values leaves
  // spacing and the order of the fields out of it.
  std::vector<nlohmann::json> rows;
  for (const std::string& line : Lines(out)) rows.push_back(nlohmann::json::parse(line));
  return rows;
}

TEST(QuerySortTest, EveryKeyInEitherDirectionIsAStableSort) {
  TempDir dir;
  CopyReal(dir, "PBLIB.CAT");
  for (const char* name : {"KBFIX.CAT", "DISPRE.CAT", "LOOK.CAT", "TALK.CAT"}) CopyReal(dir, name);
  // The order of the arguments is the order of reading, and so the order that equal entries must
  // keep. The unsorted and the sorted runs both use this list for that reason.
  const std::vector<std::string> catalogs = {"PBLIB.CAT", "KBFIX.CAT", "DISPRE.CAT", "LOOK.CAT",
                                             "TALK.CAT"};
  std::vector<std::string> args = {"--format", "json"};
  args.insert(args.end(), catalogs.begin(), catalogs.end());
  const std::vector<nlohmann::json> read = Parsed(Query(dir, args).out);
  // 58 entries of PBLIB.CAT and 1 of each of the other four.
  ASSERT_EQ(read.size(), 62u);
  const auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // The keys as a person sorts them: days, numbers, names in any case, user IDs as text.
  const struct {
    const char* key;
    std::function<bool(const nlohmann::json&, const nlohmann::json&)> less;
  } keys[] = {
      {"date",
       [](const nlohmann::json& a, const nlohmann::json& b) {
         // ISO dates compare as text in the order of days; dates written like 01-Jan-91 would not.
         return a["date_iso"].get<std::string>() < b["date_iso"].get<std::string>();
       }},
      {"count", [](const auto& a, const auto& b) { return a["count"] < b["count"]; }},
      {"size", [](const auto& a, const auto& b) { return a["bytes"] < b["bytes"]; }},
      {"name",
       [&](const auto& a, const auto& b) {
         return upper(a["file"].template get<std::string>()) <
                upper(b["file"].template get<std::string>());
       }},
      {"user", [](const auto& a, const auto& b) { return a["user"] < b["user"]; }},
  };
  for (const auto& k : keys) {
    for (const bool reverse : {false, true}) {
      std::vector<nlohmann::json> want = read;
      std::stable_sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
        // Swapping the arguments turns the order round but leaves equal entries as read. Reversing
        // the sorted list would turn those round too: for counts 5a, 5b, 7 the order wanted with
        // -r is 7, 5a, 5b and not 7, 5b, 5a.
        return reverse ? k.less(b, a) : k.less(a, b);
      });
      std::vector<std::string> sorted = {"--format", "json", "--sort", k.key};
      if (reverse) sorted.push_back("-r");
      sorted.insert(sorted.end(), catalogs.begin(), catalogs.end());
      const Result r = Query(dir, sorted);
      EXPECT_EQ(Parsed(r.out), want) << k.key << (reverse ? " -r" : "");
    }
  }
  // The same order in every format: the text format's file lines.
  const Result text = Query(dir, {"--sort", "size", "-r", "KBFIX.CAT", "LOOK.CAT", "TALK.CAT"});
  std::vector<std::string> files;
  for (const std::string& line : Lines(text.out)) {
    if (line.find("Bytes:") != std::string::npos) files.push_back(line.substr(0, 10));
  }
  EXPECT_EQ(files, (std::vector<std::string>{"KBFIX.ASM ", "LOOK.ASM  ", "TALK.ASM  "}));
}

TEST(QuerySortTest, UniqueDropsAnEntryOfTheSameNameSizeAndDate) {
  TempDir dir;
  using test::FileLine;
  const std::string a = test::HeaderLine("[10000,1]", 1);
  const std::string b = test::HeaderLine("[20000,2]", 2);
  dir.Write("A.CAT",
            CrLf({a, FileLine("A.ZIP/Bin", 100, 1, "01-Jan-91"), "", test::TitleLine("The first"),
                  test::KeywordLine("K"), a, FileLine("B.ZIP/Bin", 100, 1, "01-Jan-91")}));
  // Measured against A.ZIP of 100 bytes from 01-Jan-91, these four differ in type, size, date and
  // letter case in turn. The first is a repeat, since type, count, user and library do not matter;
  // the other three are new, so 3 remain here and 2 in A.CAT.
  dir.Write("B.CAT",
            CrLf({b,  // a repeat of A.ZIP
                  FileLine("A.ZIP/Asc", 100, 9, "01-Jan-91"), b,
                  FileLine("A.ZIP/Bin", 101, 9, "01-Jan-91"), b,
                  FileLine("A.ZIP/Bin", 100, 9, "02-Jan-91"), b,
                  FileLine("a.zip/Bin", 100, 9, "01-Jan-91")}));
  Result r = Query(dir, {"-c", "--unique", "A.CAT", "B.CAT"});
  EXPECT_EQ(r.out, "A.CAT:2\nB.CAT:3\n");
  // Now B.CAT is read first, so its four entries stay and A.CAT's A.ZIP is the repeat. With B.ZIP
  // that makes five rows under the column names, sorted by count from 9 down to 1.
  r = Query(dir, {"--format", "csv", "--unique", "--sort", "count", "-r", "B.CAT", "A.CAT"});
  const std::vector<std::string> rows = Lines(r.out);
  ASSERT_EQ(rows.size(), 6u);
  // The last letter is the start of the type: A for Asc is B.CAT's entry, where A.CAT's would show
  // B for Bin.
  EXPECT_EQ(rows[1].substr(0, 15), "B.CAT,2,A.ZIP,A");  // the first read is kept
  EXPECT_EQ(rows[5].substr(0, 15), "A.CAT,1,B.ZIP,B");
}

// A screen row of texts at their columns (ASCII only), trailing blanks dropped.
std::string At(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  // Columns count from 1, string positions from 0. A later part overwrites an earlier one where
  // they meet, and the row keeps its length as long as a text ends within 80 columns.
  for (const auto& [col, text] : parts)
    row.replace(static_cast<size_t>(col - 1), text.size(), text);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// librix itself on a converted capture: it lists it, builds its index, shows
// an entry with View All and finds one by keyword.
TEST(CapturedCatalogFlowTest, LibrixBrowsesAConvertedCapture) {
  TempDir source;
  CopyReal(source, "PBLIB.CAT");
  const Result cat = Query(source, {"--format", "cat", "PBLIB.CAT"});
  ASSERT_EQ(cat.status, kQueryMatched);

  const auto start = [&](Flow& f) {
    // Each Flow has a directory of its own, so the converted catalog is written again for each of
    // the three sessions.
    f.dir.Write("PBLIB.CAT", cat.out);
    // Two days after MASKIN.ZIP's date: less than a week, so the screen shows 0 weeks and the
    // whole count, 1, as the weekly average.
    f.dir.SetTime("PBLIB.CAT", 1990, 12, 4);
    f.term.RecordScreens(true);
    // The catalog from the main menu; its visit builds the index.
    f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter});
  };
  Flow all;
  start(all);
  all.term.Press(keys::Enter);  // View All
  all.Run();
  ASSERT_TRUE(all.scriptEnded);
  const Grid& menu = all.term.ScreensAtKeys().front();
  EXPECT_EQ(test::Trimmed(menu, 14), At({{30, "PBLIB"}}));  // listed in the main menu
  EXPECT_TRUE(all.dir.Exists("PBLIB.INX"));
  EXPECT_EQ(all.Row(7), At({{1, "               Catalog Selected:"}, {35, "  PBLIB"}}));
  EXPECT_EQ(all.Row(9),
            At({{1, "[74017,2570]    Lib: 0"}, {28, "PBLIB"}, {62, "Avg/Wk:"}, {69, "   1"}}));
  EXPECT_EQ(all.Row(10), At({{1, "MASKIN.ZIP      Bytes:   1792, Count:    1  02-Dec-90"},
                             {65, "Wks:"},
                             {69, "   0"}}));
  EXPECT_EQ(all.Row(12), "  Title   : MASKINPUT.ZIP - masking entry routine / simple");
  EXPECT_EQ(all.Row(13), "  Keywords: ENTRY INPUT MASK POWERBASIC PUBLIC_DOMAIN");
  EXPECT_EQ(all.Row(15),
            "  Masked input for PowerBASIC 2.1 (should work w/2.0). Useful for entry of");
  EXPECT_EQ(all.Row(18), "  Dedicated to public domain.  --Tim");
  // "Indexed" on this row shows that the index built from the converted catalog was used for the
  // search.
  EXPECT_EQ(all.Row(24),
            At({{1, "     [Indexed Search] on:"}, {28, " View  All"}, {49, "..All.."}}));

  Flow keyword;
  start(keyword);
  keyword.term.Press({keys::Down, keys::Enter});
  keyword.term.Type("mandelbrot");
  keyword.term.Press(keys::Enter);
  keyword.Run();
  ASSERT_TRUE(keyword.scriptEnded);
  EXPECT_EQ(keyword.Row(9).substr(0, 22), "[71131,3256]    Lib: 0");
  EXPECT_EQ(keyword.Row(10).substr(0, 16), "JGFRAC.ZIP      ");
  EXPECT_EQ(keyword.Row(13), "  Keywords: EGA VGA GRAPHICS FRACTAL MANDELBROT");
  EXPECT_EQ(keyword.Row(24),
            At({{1, "     [Indexed Search] on:"}, {28, " Keyword"}, {49, "MANDELBROT"}}));

  // Two entries marked, the first without an uploader: the report files.
  Flow marks;
  start(marks);
  marks.term.Press({keys::Enter, keys::Enter, keys::Enter, keys::F2});  // APLIB.ZIP
  marks.term.Press({keys::Enter, keys::F2, keys::F9});                  // TTDIR1.ZIP
  marks.Run();
  ASSERT_TRUE(marks.scriptEnded);
  const std::string txt = marks.dir.Read("RIDEDIZU.TXT");
  // The leading CR LF ties the match to the start of a line. An entry without an uploader gets
  // "[]" padded to the width of a user ID, so the date keeps its column.
  EXPECT_NE(txt.find("\r\nPBLIB     0 APLIB.ZIP  []            24-Nov-90  73728   25"),
            std::string::npos)
      << txt;
  EXPECT_NE(txt.find("\r\nPBLIB     0 TTDIR1.ZIP [72540,2315]  24-Nov-90  91008    7"),
            std::string::npos)
      << txt;
  const std::string des = marks.dir.Read("RIDEDIZU.DES");
  EXPECT_NE(des.find("\r\n[]              Lib: 0     PBLIB"), std::string::npos) << des;
  EXPECT_NE(des.find("\r\n  Keywords: DIRECTORY"), std::string::npos) << des;
}

}  // namespace
}  // namespace librix
