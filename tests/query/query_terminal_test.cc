// A catalog full of escape sequences, BEL, NUL, DEL, high CP437 bytes,
// commas, quotes and a CR inside its texts, and a file name with an escape
// sequence in it: searched by the built librix-query into a pseudo-terminal
// (nothing but printable UTF-8 and line ends may arrive), into a pipe (CSV and
// JSON read back whole), and with --raw (the catalog's bytes unchanged).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/flow.h"

namespace librix {
namespace {

using test::TempDir;

using namespace std::string_literals;

const std::string kTitle =
    "\x1B]2;pwned\x07 \"quoted\", comma \0 NUL \x9B[31m red \xB0\xDB\xFE \x7F\x0E\x1B(0 end"s;
const std::string kKeywords =
    "\x1B[2J\x1B[H CLEAR \x1B"
    "c";
const std::string kDescription =
    "A description with \x1B[6n a report request, \x05 ENQ and \x9B"
    "0c";

// The second entry has a CR inside its title: a CR alone ends a catalog
// line, so the rest of the title takes the keyword line's place.
std::string HostileCatalog() {
  return "Library catalog \x1B[5m\r\n\r\n"
         "[70000,1001]    Lib:  1\r\n"
         "E\x1B[8m.ZIP/Bin   Bytes:   1000, Count:   10, 26-Oct-91\r\n"
         "\r\n"
         "  Title   : " +
         kTitle +
         "\r\n"
         "  Keywords: " +
         kKeywords +
         "\r\n"
         "\r\n"
         "  " +
         kDescription +
         "\r\n"
         "\r\n"
         "[72000,2002]    Lib:  2\r\n"
         "CR.TXT/Asc      Bytes:    100, Count:    1, 01-Jan-92\r\n"
         "\r\n"
         "  Title   : before\rafter the CR, \"quoted\"\r\n"
         "  Keywords: PLAIN\r\n";
}

// The CP437 text in UTF-8 with every byte as its IBM PC glyph, as the tool
// shows it: built here from the code points, not with the program's table.
std::string Glyphs(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    switch (static_cast<unsigned char>(c)) {
      case 0x00:
        out += " ";
        break;
      case 0x05:
        out += "\u2663";
        break;
      case 0x07:
        out += "\u2022";
        break;
      case 0x0E:
        out += "\u266B";
        break;
      case 0x1B:
        out += "\u2190";
        break;
      case 0x7F:
        out += "\u2302";
        break;
      case 0x9B:
        out += "\u00A2";
        break;
      case 0xB0:
        out += "\u2591";
        break;
      case 0xDB:
        out += "\u2588";
        break;
      case 0xFE:
        out += "\u25A0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct TerminalRun {
  int status = -1;
  std::string bytes;
};

// The built librix-query in `dir` with standard input, output and error on
// one pseudo-terminal in raw mode, so that the bytes arrive as written.
TerminalRun RunInTerminal(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> words = {LIBRIX_QUERY_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string directory = dir.path();

  termios raw{};
  cfmakeraw(&raw);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &raw, &size);
  TerminalRun run;
  if (pid < 0) return run;
  if (pid == 0) {
    if (chdir(directory.c_str()) == 0) execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "librix-query did not finish";
        kill(pid, SIGKILL);
        break;
      }
      continue;
    }
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the program has closed its end
    run.bytes.append(buffer, static_cast<size_t>(got));
  }
  int wait = 0;
  waitpid(pid, &wait, 0);
  close(master);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return run;
}

// Whether a terminal could take `bytes` without a single control function:
// well-formed UTF-8, no C0 or C1 control nor DEL, but LF and a CR before LF.
testing::AssertionResult OnlyPrintableUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\n' || (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      ++i;
      continue;
    }
    const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) {
      return testing::AssertionFailure() << "not UTF-8 at byte " << i;
    }
    char32_t cp = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return testing::AssertionFailure() << "not UTF-8 at byte " << i;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      return testing::AssertionFailure()
             << "control character U+" << std::hex << int(cp) << " at byte " << std::dec << i;
    }
    i += length;
  }
  return testing::AssertionSuccess();
}

class QueryTerminalTest : public testing::Test {
 protected:
  QueryTerminalTest() {
    dir.Write("EVIL.CAT", HostileCatalog());
    dir.SetTime("EVIL.CAT", 1992, 3, 15);
    // A name with an escape sequence; and one that is not a catalog, so
    // that its name also reaches standard error.
    dir.Write("X\x1B]2;name\x07.CAT", HostileCatalog());
    dir.Write("Y\x1B[31m.cat", "no catalog\r\n");
  }
  TempDir dir;
};

TEST_F(QueryTerminalTest, ATerminalGetsOnlyPrintableUtf8) {
  const std::vector<std::vector<std::string>> runs = {
      {},
      {"--raw"},
      {"--format", "csv"},
      {"--format", "csv", "--raw"},
      {"--format", "json"},
      {"--format", "json", "--raw"},
      {"-c"},
      {"-c", "--format", "csv", "--raw"},
      {"-l", "--raw"},
      {"-v", "--keyword", "PLAIN"},
      {"--keyword", "\x1B[2J"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(testing::PrintToString(args));
    const TerminalRun run = RunInTerminal(dir, args);
    EXPECT_EQ(run.status, 2);  // the file that is no catalog
    EXPECT_TRUE(OnlyPrintableUtf8(run.bytes)) << testing::PrintToString(run.bytes);
    EXPECT_NE(run.bytes.find("librix-query: Y?[31m.cat: not a catalog"), std::string::npos);
  }
  // The glyphs stand where the bytes were, with or without --raw.
  for (const char* raw : {"--format=text", "--raw"}) {
    const TerminalRun run = RunInTerminal(dir, {raw, "EVIL.CAT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.bytes.find("  Title   : " + Glyphs(kTitle) + "\n"), std::string::npos)
        << run.bytes;
    EXPECT_NE(run.bytes.find("  Keywords: " + Glyphs(kKeywords) + "\n"), std::string::npos);
    EXPECT_NE(run.bytes.find("E" + Glyphs("\x1B") + "[8m.ZIP/Bin"), std::string::npos);
  }
  EXPECT_NE(RunInTerminal(dir, {"-c"}).bytes.find("X?]2;name?.CAT:2\n"), std::string::npos);
}

// Runs `command` (shell text, "$Q" the program) in the directory.
std::string Pipe(const TempDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.path() + "' && Q='" LIBRIX_QUERY_BINARY "' && " + command;
  std::FILE* pipe = ::popen(line.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

bool Have(const TempDir& dir, const std::string& tool) {
  return Pipe(dir, "command -v " + tool + " >/dev/null && echo yes") == "yes\n";
}

// Into a pipe the formats are UTF-8 by default, and what the readers of
// CSV and JSON get back is the catalog's text: glyphs in CSV, the control
// characters themselves (written as escapes) in JSON.
TEST_F(QueryTerminalTest, CsvAndJsonReadBackFromAPipe) {
  if (!Have(dir, "python3") || !Have(dir, "jq")) GTEST_SKIP() << "needs python3 and jq";
  // Each row as a JSON array, read by Python's csv module in strict UTF-8.
  const std::string rows =
      Pipe(dir,
           "\"$Q\" --format csv EVIL.CAT | python3 -c 'import csv, json, sys\n"
           "f = open(sys.stdin.fileno(), encoding=\"utf-8\", errors=\"strict\", newline=\"\")\n"
           "for row in csv.reader(f): print(json.dumps(row))'");
  std::vector<nlohmann::json> csv;
  size_t start = 0;
  for (size_t nl; (nl = rows.find('\n', start)) != std::string::npos; start = nl + 1) {
    csv.push_back(nlohmann::json::parse(rows.substr(start, nl - start)));
  }
  ASSERT_EQ(csv.size(), 3u) << rows;
  for (const auto& row : csv) EXPECT_EQ(row.size(), 14u);
  EXPECT_EQ(csv[1][2], Glyphs("E\x1B[8m.ZIP"));
  EXPECT_EQ(csv[1][6], "1991-10-26");
  EXPECT_EQ(csv[1][11], Glyphs(kTitle));
  EXPECT_EQ(csv[1][12], Glyphs(kKeywords));
  EXPECT_EQ(csv[1][13], Glyphs(kDescription));
  EXPECT_EQ(csv[2][11], "before");
  EXPECT_EQ(csv[2][12], ", \"quoted\"");  // "after the CR" from column 13 on

  // jq reads every line and gives back the code points of the texts.
  const std::string titles =
      Pipe(dir, "\"$Q\" --format json EVIL.CAT | jq -c '[.title, .keywords] | map(explode)'");
  std::vector<char32_t> title;
  for (char c : kTitle) {
    const auto b = static_cast<unsigned char>(c);
    title.push_back(b == 0x9B   ? 0xA2
                    : b == 0xB0 ? 0x2591
                    : b == 0xDB ? 0x2588
                    : b == 0xFE ? 0x25A0
                                : b);
  }
  std::vector<char32_t> keywords;
  for (char c : kKeywords) keywords.push_back(static_cast<unsigned char>(c));
  const nlohmann::json first = nlohmann::json::parse(titles.substr(0, titles.find('\n')));
  EXPECT_EQ(first[0].get<std::vector<char32_t>>(), title);
  EXPECT_EQ(first[1].get<std::vector<char32_t>>(), keywords);
  EXPECT_EQ(
      Pipe(dir, "\"$Q\" --format json 2>/dev/null | jq -r .catalog | sort | uniq -c | tr -s ' '"),
      " 2 EVIL.CAT\n 2 X\x1B]2;name\x07.CAT\n");
}

// --raw into a pipe: the catalog's bytes as they are, in text and CSV.
TEST_F(QueryTerminalTest, RawKeepsTheCatalogBytes) {
  const std::string text = Pipe(dir, "\"$Q\" --raw EVIL.CAT");
  EXPECT_NE(text.find("\n  Title   : " + kTitle + "\n  Keywords: " + kKeywords + "\n\n  " +
                      kDescription + "\n"),
            std::string::npos)
      << testing::PrintToString(text);
  EXPECT_NE(text.find("E\x1B[8m.ZIP/Bin"), std::string::npos);
  EXPECT_NE(text.find("\n  Title   : before\nafter the CR, \"quoted\"\n"), std::string::npos);
  std::string quoted;
  for (char c : kTitle) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  const std::string csv = Pipe(dir, "\"$Q\" --raw --format csv EVIL.CAT");
  EXPECT_NE(csv.find(",\"" + quoted + "\"," + kKeywords + ",\"" + kDescription + "\"\r\n"),
            std::string::npos)
      << testing::PrintToString(csv);
  // The names that -c and -l list are data: as the directory has them, with
  // or without --raw.
  for (const char* listing : {"-c", "--raw -c"}) {
    EXPECT_NE(Pipe(dir, "\"$Q\" " + std::string(listing) + " 2>/dev/null")
                  .find("X\x1B]2;name\x07.CAT:2\n"),
              std::string::npos)
        << listing;
  }
  EXPECT_NE(Pipe(dir, "\"$Q\" -l 2>/dev/null").find("X\x1B]2;name\x07.CAT\n"), std::string::npos);
  // Without --raw the same texts are UTF-8 glyphs.
  EXPECT_NE(Pipe(dir, "\"$Q\" EVIL.CAT").find("  Title   : " + Glyphs(kTitle) + "\n"),
            std::string::npos);
}

}  // namespace
}  // namespace librix
