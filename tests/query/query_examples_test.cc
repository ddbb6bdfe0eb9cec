// The examples of README.md's librix-query section and of librix-query(1),
// run as written by the built program in a copy of the bundled samples: each
// must succeed (status 0: it found something), and the output the manual
// shows must be what comes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/flow.h"

namespace librix {
namespace {

using test::TempDir;

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(LIBRIX_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Example {
  std::string command;
  std::optional<std::string> output;  // what the manual shows after it, if anything
};

// The commands of the first sh block in the README's librix-query section.
std::vector<Example> ReadmeExamples() {
  std::vector<Example> examples;
  bool inSection = false;
  bool inBlock = false;
  for (const std::string& line : Lines(ReadSource("README.md"))) {
    if (line.starts_with("## ")) inSection = line.starts_with("## librix-query");
    if (!inSection) continue;
    if (line.starts_with("```")) {
      if (inBlock) break;
      inBlock = line == "```sh";
      continue;
    }
    if (inBlock && !line.empty() && !line.starts_with('#')) examples.push_back({line, {}});
  }
  return examples;
}

// Roff as a reader sees it in the manual's example lines.
std::string Unroff(std::string line) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}}) {
    for (size_t at = 0; (at = line.find(from, at)) != std::string::npos; at += to.size()) {
      line.replace(at, from.size(), to);
    }
  }
  return line;
}

// The "$ " lines of the manual's .nf blocks, each with the lines after it.
std::vector<Example> ManualExamples() {
  std::vector<Example> examples;
  bool inBlock = false;
  bool afterCommand = false;  // the block's lines so far began with a command
  for (const std::string& line : Lines(ReadSource("docs/librix-query.1"))) {
    if (line == ".nf" || line == ".fi") {
      inBlock = line == ".nf";
      afterCommand = false;
    } else if (inBlock && line.starts_with("$ ")) {
      examples.push_back({Unroff(line.substr(2)), {}});
      afterCommand = true;
    } else if (inBlock && afterCommand) {
      examples.back().output = examples.back().output.value_or("") + Unroff(line) + "\n";
    }
  }
  return examples;
}

class QueryExamplesTest : public testing::Test {
 protected:
  QueryExamplesTest() {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(LIBRIX_SOURCE_DIR) + "/samples")) {
      std::filesystem::copy(entry.path(), dir.PathOf(entry.path().filename().string()));
    }
    std::filesystem::create_directory(dir.PathOf(".bin"));
    std::filesystem::create_symlink(LIBRIX_QUERY_BINARY, dir.PathOf(".bin/librix-query"));
  }

  // Runs the example in the samples, standard input /dev/null as from a
  // terminal's shell; false (and a skip note) when a tool it needs is missing.
  void Check(const Example& example) {
    SCOPED_TRACE(example.command);
    for (const char* tool : {"jq", "sqlite3"}) {
      if (example.command.find(std::string(tool) + " ") != std::string::npos &&
          std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0) {
        std::printf("skipped, no %s: %s\n", tool, example.command.c_str());
        return;
      }
    }
    std::ofstream(dir.PathOf(".example.sh")) << example.command << "\n";
    const std::string line = "cd '" + dir.path() + "' && PATH='" + dir.PathOf(".bin") +
                             "':\"$PATH\" bash -o pipefail .example.sh </dev/null 2>&1";
    std::FILE* pipe = ::popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      out.append(buffer, got);
    }
    const int wait = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == 0) << out;
    if (example.output) {
      EXPECT_EQ(out, *example.output);
    } else if (example.command.find('>') == std::string::npos &&
               !example.command.ends_with(".db")) {  // written to a file, or a database
      EXPECT_NE(out, "");
    }
  }

  TempDir dir;
};

TEST_F(QueryExamplesTest, TheReadmeExamplesRun) {
  const std::vector<Example> examples = ReadmeExamples();
  ASSERT_GE(examples.size(), 5u);
  for (const Example& example : examples) Check(example);
}

TEST_F(QueryExamplesTest, TheManualExamplesRunAndShowWhatComes) {
  const std::vector<Example> examples = ManualExamples();
  ASSERT_GE(examples.size(), 10u);
  for (const Example& example : examples) Check(example);
}

}  // namespace
}  // namespace librix
