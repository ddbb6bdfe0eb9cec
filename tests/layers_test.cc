// The layers of src/ point down only: every include names a folder of the
// same layer or of one below it, the catalog engine reaches nothing but the
// platform, the instructions, the rates and the marks nothing of the visit,
// and librix-query's binary holds no screen and no curses. (The
// build's link checks catch a call that points up; this catches the include,
// even of a header that needs no object.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace librix {
namespace {

namespace fs = std::filesystem;

// The folders of src/ and the folders each may include from.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {"platform"}},
    {"screen", {"screen", "platform"}},
    {"catalog", {"catalog", "platform"}},
    {"run", {"run", "catalog", "screen", "platform"}},
    {"help", {"help", "run", "catalog", "screen", "platform"}},
    {"rates", {"rates", "run", "catalog", "screen", "platform"}},
    {"marks", {"marks", "rates", "run", "catalog", "screen", "platform"}},
    {"search", {"search", "marks", "rates", "help", "run", "catalog", "screen", "platform"}},
    {"shell",
     {"shell", "search", "marks", "rates", "help", "run", "catalog", "screen", "platform"}},
    {"query", {"query", "catalog", "platform"}},
};

// The folder of every `#include "folder/file.h"` in `path`.
std::vector<std::pair<std::string, std::string>> IncludedFolders(const fs::path& path) {
  std::vector<std::pair<std::string, std::string>> folders;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("#include \"")) continue;
    const std::string name = line.substr(10, line.find('"', 10) - 10);
    const size_t slash = name.find('/');
    folders.emplace_back(slash == std::string::npos ? "" : name.substr(0, slash), name);
  }
  return folders;
}

TEST(LayersTest, IncludesPointDownOnly) {
  const fs::path src = fs::path(LIBRIX_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), src);
    if (relative.begin() == relative.end() || relative.has_parent_path() == false) continue;
    const std::string folder = relative.begin()->string();
    const auto allowed = kMayInclude.find(folder);
    ASSERT_NE(allowed, kMayInclude.end()) << "a folder of no layer: " << folder;
    ++files;
    for (const auto& [included, name] : IncludedFolders(entry.path())) {
      EXPECT_TRUE(allowed->second.count(included) != 0)
          << relative.string() << " includes " << name;
    }
  }
  EXPECT_GT(files, 80);
}

TEST(LayersTest, LibrixQueryHasNoScreenAndNoCurses) {
  const std::string command = std::string("nm -C ") + LIBRIX_QUERY_BINARY + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string symbols;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) symbols.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != 0 || symbols.empty()) GTEST_SKIP() << "nm is not available";
  EXPECT_NE(symbols.find("librix::LineCursor::Next"), std::string::npos) << "the engine is there";
  for (const char* absent : {"librix::Screen", "librix::MemoryTerminal", "librix::Context",
                             "curses", "initscr", "wgetch"}) {
    EXPECT_EQ(symbols.find(absent), std::string::npos) << absent;
  }
}

}  // namespace
}  // namespace librix
