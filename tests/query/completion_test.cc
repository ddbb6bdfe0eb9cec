// The bash completion of librix and librix-query, as `cmake --install` puts
// it in place: the options are those that --help lists, the values of the
// options with a fixed set those the programs accept, and the file names
// those of catalogs and directories.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "support/flow.h"

namespace librix {
namespace {

using test::TempDir;
using Words = std::set<std::string>;

struct Shell {
  int status = -1;
  std::string out;
};

// Runs shell text; standard error goes with standard output.
Shell RunShell(const std::string& command) {
  Shell r;
  std::FILE* pipe = ::popen(("{ " + command + " ; } 2>&1 </dev/null").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    r.out.append(buffer, got);
  }
  const int wait = ::pclose(pipe);
  r.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return r;
}

std::string Quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CompletionTest : public testing::Test {
 protected:
  // One installed tree for every case.
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    install_ = RunShell("'" LIBRIX_CMAKE "' --install '" LIBRIX_BUILD_DIR "' --prefix " +
                        Quoted(prefix_->path()));
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }

  void SetUp() override { ASSERT_EQ(install_.status, 0) << install_.out; }

  static std::string Installed(const std::string& program) {
    return prefix_->PathOf("share/bash-completion/completions/" + program);
  }

  // What bash offers for the last of `words` (split as bash splits a line:
  // "--format=c" is "--format", "=", "c"), in `dir`, with the completion
  // that the installed file registers for the program words[0] names.
  Words Complete(const std::vector<std::string>& words, const TempDir& dir) const {
    std::string script = "cd " + Quoted(dir.path()) + " && source " + Quoted(Installed(words[0])) +
                         " && COMP_WORDS=(";
    for (const std::string& w : words) script += Quoted(w) + " ";
    script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) + " && f=$(complete -p " +
              words[0] +
              " | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p') && \"$f\" && printf '%s\\n' "
              "\"${COMPREPLY[@]}\"";
    const Shell r = RunShell("bash -c " + Quoted(script));
    EXPECT_EQ(r.status, 0) << r.out;
    Words offered;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) offered.insert(line);
    }
    return offered;
  }

  // The options that --help lists: the words at the start of its option
  // lines, before the column where what they do begins.
  static Words HelpOptions(const std::string& binary) {
    const Shell help = RunShell(Quoted(binary) + " --help");
    EXPECT_EQ(help.status, 0);
    Words options;
    std::istringstream in(help.out);
    const std::regex option("(^|[ ,])(--?[A-Za-z][-A-Za-z0-9]*|/[A-Z])");
    for (std::string line; std::getline(in, line);) {
      const size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos || first == 0 || (line[first] != '-' && line[first] != '/')) {
        continue;
      }
      std::string words = line.substr(first);
      words = words.substr(0, words.find("  "));
      for (std::sregex_iterator m(words.begin(), words.end(), option), end; m != end; ++m) {
        options.insert((*m)[2]);
      }
    }
    return options;
  }

  // The values the program lists when it refuses one it does not know:
  // "(a, b or c)", or "(the fields are a,b,c)".
  static Words AcceptedValues(const std::string& option) {
    const Shell r = RunShell("'" LIBRIX_QUERY_BINARY "' " + option + " '-?-'");
    EXPECT_EQ(r.status, 2);
    const std::string line = r.out.substr(0, r.out.find('\n'));
    std::string list = line.substr(line.rfind('(') + 1);
    list = list.substr(0, list.rfind(')'));
    if (list.starts_with("the fields are ")) list = list.substr(15);
    Words values;
    const std::regex value("[A-Za-z0-9_]+");
    for (std::sregex_iterator m(list.begin(), list.end(), value), end; m != end; ++m) {
      if (m->str() != "or") values.insert(m->str());
    }
    EXPECT_GE(values.size(), 3u) << line;
    return values;
  }

  TempDir dir;
  static TempDir* prefix_;
  static Shell install_;
};

TempDir* CompletionTest::prefix_ = nullptr;
Shell CompletionTest::install_;

TEST_F(CompletionTest, InstalledAsTheSourcesHaveThem) {
  for (const char* program : {"librix", "librix-query"}) {
    SCOPED_TRACE(program);
    const std::string source = ReadFile(std::string(LIBRIX_SOURCE_DIR) + "/completions/" + program);
    EXPECT_NE(source, "");
    EXPECT_EQ(ReadFile(Installed(program)), source);
  }
}

// Every option --help names is offered, and nothing else.
TEST_F(CompletionTest, TheOptionsAreThoseOfHelp) {
  const Words query = HelpOptions(LIBRIX_QUERY_BINARY);
  EXPECT_GE(query.size(), 40u);
  EXPECT_EQ(Complete({"librix-query", "-"}, dir), query);
  Words longOnly;
  for (const std::string& o : query) {
    if (o.starts_with("--f")) longOnly.insert(o);
  }
  EXPECT_EQ(Complete({"librix-query", "--f"}, dir), longOnly);

  Words librix = HelpOptions(LIBRIX_BINARY);
  EXPECT_TRUE(librix.contains("/M")) << testing::PrintToString(librix);
  librix.erase("/M");
  EXPECT_EQ(Complete({"librix", "-"}, dir), librix);
  EXPECT_EQ(Complete({"librix", "/M"}, dir), Words{"/M"});
}

// The values of --format, --sort, --layout and --fields, after a blank or
// an "=", are those the program takes; --fields goes on after a comma.
TEST_F(CompletionTest, TheValuesOfOptionsWithAFixedSet) {
  for (const char* option : {"--format", "--sort", "--layout", "--fields"}) {
    SCOPED_TRACE(option);
    const Words values = AcceptedValues(option);
    EXPECT_EQ(Complete({"librix-query", option, ""}, dir), values);
    EXPECT_EQ(Complete({"librix-query", "-c", option, "=", ""}, dir), values);
  }
  EXPECT_EQ(Complete({"librix-query", "--format", "c"}, dir), (Words{"csv", "cat"}));
  EXPECT_EQ(Complete({"librix-query", "--format", "=", "j"}, dir), Words{"json"});
  EXPECT_EQ(Complete({"librix-query", "--fields", "file,ti"}, dir), Words{"file,title"});
  EXPECT_EQ(Complete({"librix-query", "--fields", "=", "count,date"}, dir),
            (Words{"count,date", "count,date_iso"}));
  // A criterion's text is the user's own: no file names for it.
  dir.Write("A.CAT", "");
  for (const char* option : {"--keyword", "--count-min", "--as-of", "--table"}) {
    EXPECT_EQ(Complete({"librix-query", option, ""}, dir), Words{}) << option;
  }
}

// Catalogs in any letter case and directories; any file where no catalog
// fits (an older capture); after "--" a name like an option is a file too.
// librix takes a directory only.
TEST_F(CompletionTest, CatalogsAndDirectories) {
  for (const char* name : {"A.CAT", "b.cat", "notes.txt", "-x.CAT"}) dir.Write(name, "");
  std::filesystem::create_directory(dir.PathOf("forum"));
  EXPECT_EQ(Complete({"librix-query", ""}, dir), (Words{"A.CAT", "b.cat", "forum", "-x.CAT"}));
  EXPECT_EQ(Complete({"librix-query", "-c", "--keyword", "MODEM", "b"}, dir), Words{"b.cat"});
  EXPECT_EQ(Complete({"librix-query", "no"}, dir), Words{"notes.txt"});
  EXPECT_EQ(Complete({"librix-query", "--", "-"}, dir), Words{"-x.CAT"});
  EXPECT_EQ(Complete({"librix", ""}, dir), Words{"forum"});
  EXPECT_EQ(Complete({"librix", "--mono", "f"}, dir), Words{"forum"});
}

}  // namespace
}  // namespace librix
