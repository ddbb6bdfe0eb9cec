// Whole runs of librix for tests: a temporary directory with fixture files,
// the in-memory terminal with a scripted keyboard, then the screen and the
// files on disk.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "screen/memory_terminal.h"
#include "screen/screen.h"
#include "search/context.h"
#include "shell/run.h"

namespace librix::test {

// A directory that is removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // Sets a file's modification time (local time).
  void SetTime(std::string_view name, int year, int month, int day, int hour = 12, int minute = 0,
               int second = 0) const;

 private:
  std::string path_;
};

// Whether a temporary file of the program (".librix-...") is anywhere
// under `dir`.
bool HasTemporaryFile(const std::string& dir);

// Lines joined with CR LF, each line ended by CR LF.
std::string CrLf(std::initializer_list<std::string_view> lines);

// The lines of a file the program writes with CR LF, without their CR LF; a
// CR or LF not part of a CR LF stays in its line, and bytes after the last
// CR LF come as one more line ending in kNoCrLf, so that no check of a
// file's lines can miss a line end that is not CR LF.
std::vector<std::string> CrLfLines(std::string_view bytes);
inline constexpr std::string_view kNoCrLf = "<no CR LF>";

// A catalog of one entry (library 1, AUTOSIG, no keywords line), each line
// ended by CR LF.
std::string OneEntryCatalog();

// A small catalog of two entries, in libraries 1 and 12, with the keywords
// "ATO AUTOSIG MODEM" and "ZMODEM", each line ended by CR LF.
std::string TwoEntryCatalog();

// An index header beside the catalog that says it has more entries than
// memory holds: start-up finds the index unusable, so the catalog is searched
// sequentially and its visit builds no index.
void WriteTooLargeIndex(const TempDir& dir, const std::string& catalogName);

// An index beside the catalog (written already) that matches its date and
// size, with one record that points at 0x7FFFFF00, far beyond the file: View
// All through it ends the run at location 8, "Input past end".
void WriteWildIndex(const TempDir& dir, const std::string& catalogName);

// A row of a grid without its trailing blanks, as UTF-8.
std::string Trimmed(const Grid& grid, int row);

class Flow {
 public:
  Flow();

  TempDir dir;
  MemoryTerminal term;
  Screen screen{term};
  Platform platform;
  Context ctx{screen, platform};
  RunOptions options;

  int status = -1;           // exit status once the run ended
  bool scriptEnded = false;  // the run stopped waiting for a key the script lacked

  // Runs librix until it ends or waits for a key beyond the script.
  void Run();

  const Grid& grid() const { return screen.grid(); }
  // Row `r` without trailing blanks.
  std::string Row(int r) const { return Trimmed(screen.grid(), r); }
  // Row `r` from column `col`, `len` cells, as UTF-8.
  std::string Text(int r, int col, int len) const;
  Attr AttrAt(int r, int col) const { return screen.grid().At(r, col).attr; }
};

// Runs `body` in a child process (for limits that must not reach the test
// process itself) and returns what it returned, or what became of the child.
// The child sends its result through descriptor kChildChannel, which the
// body must leave open.
std::string RunInChildProcess(const std::function<std::string()>& body);
constexpr int kChildChannel = 1000;

// Whether some screen recorded at a key wait had `text` as its message line.
bool ShowedMessage(const Flow& f, const std::string& text);
// Whether some screen recorded at a key wait showed an error report.
bool ShowedAnyReport(const Flow& f);

}  // namespace librix::test
