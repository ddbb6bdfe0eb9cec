/*
 * Supplies fixtures and a harness for whole runs of the program: temporary directories, small
 * catalogs, index files, and a Flow that fixes memory, disk room and clock so that runs repeat. A
 * test first writes its files and scripts its keys, then calls Run, then reads the status, the
 * recorded screens and the files. RunInChildProcess stands apart from Flow and brings the result
 * of a function back from a forked process through a pipe.
 */
#include "support/flow.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "catalog/index.h"
#include "platform/cp437.h"
#include "run/messages.h"
#include "shell/startup.h"

namespace librix::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "librix-test-XXXXXX").string();
  // mkdtemp replaces the X's in this buffer, so the pattern holds the real path only after the
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error code overloads keep a failed clean-up from throwing out of the destructor.
  std::error_code ec;
  // Give back write bits that a test took away, so that everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + std::string(name));
}

std::string TempDir::Read(std::string_view name) const {
  // A file that cannot be opened reads as an empty string; Exists tells it from an empty file.
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(std::string_view name) const {
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return ::lstat(PathOf(name).c_str(), &st) == 0;
}

void TempDir::SetTime(std::string_view name, int year, int month, int day, int hour, int minute,
                      int second) const {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  struct utimbuf times {};
  times.actime = times.modtime = std::mktime(&local);
  if (::utime(PathOf(name).c_str(), &times) != 0) throw std::runtime_error("utime failed");
}

bool HasTemporaryFile(const std::string& dir) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(".librix-")) return true;
  }
  return false;
}

std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> CrLfLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t end = bytes.find("\r\n", pos);
    // "A\r\nB" gives "A" and "B<no CR LF>", while "A\r\n" gives just "A", because the loop stops
    // once pos reaches the end. Empty input gives no lines.
    if (end == std::string_view::npos) {
      lines.push_back(std::string(bytes.substr(pos)) + std::string(kNoCrLf));
      break;
    }
    lines.emplace_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

std::string OneEntryCatalog() {
  return CrLf({
      "[70000,1001]    Lib:  1",
      "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
      "",
      "  Title   : AUTOSIG Version 6.8b: CIS communications program",
  });
}

std::string TwoEntryCatalog() {
  return CrLf({
      "Library catalog",
      "",
      "[70000,1001]    Lib:  1",
      "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
      "",
      "  Title   : AUTOSIG Version 6.8b",
      "  Keywords: ATO AUTOSIG MODEM",
      "",
      "  AUTOSIG executable.",
      "",
      "[71111,2222]    Lib: 12",
      "ZMOD30.EXE/Bin  Bytes:  40000, Count: 4000, 18-Feb-92",
      "",
      "  Title   : Zmodem driver",
      "  Keywords: ZMODEM",
      "",
  });
}

void WriteTooLargeIndex(const TempDir& dir, const std::string& catalogName) {
  std::string header(108, ' ');
  header[94] = header[95] = '\xFF';  // indicator only
  // The count is stored low byte first: FF 7F is 0x7FFF, or 32767.
  header[102] = '\xFF';              // record count 32767
  header[103] = '\x7F';
  dir.Write(IndexFileName(catalogName), header);
}

void WriteWildIndex(const TempDir& dir, const std::string& catalogName) {
  Platform platform(dir.path());
  // The stamp comes from the catalog as it is on disk now, so a test must set the catalog's
  // contents and time before this call, or the index no longer matches.
  FileStamp stamp;
  if (platform.Stat(catalogName, stamp) != dos::kOk) throw std::runtime_error("no " + catalogName);
  const IndexRecordBytes header = EncodeIndexHeader(MakeIndexHeader(stamp, 1, false));
  IndexEntry entry;
  entry.userId = "[70000,1001] ";
  entry.entryLength = 100;
  // Offset plus length is 0x7FFFFF64, which still fits a signed 32-bit number, so the sum itself
  // does not overflow.
  entry.entryOffset = 0x7FFFFF00;
  const IndexRecordBytes record = EncodeIndexEntry(entry);
  dir.Write(IndexFileName(catalogName),
            std::string(header.data(), header.size()) + std::string(record.data(), record.size()));
}

std::string Trimmed(const Grid& grid, int row) {
  // Blanks are dropped while a cell is still one byte; the conversion can turn a byte into
  // several.
  std::string bytes = grid.RowBytes(row);
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return Cp437ToUtf8Glyphs(bytes);
}

Flow::Flow() : platform(dir.path()) {
  // By the sum in MemoryFor of the text-first flow test, (600000 - 8400) / 108 is 5477 and a
  // fraction.
  platform.memoryOverride = 600000;          // an entry limit of 5477
  platform.diskOverride = int64_t{1} << 30;  // plenty of room
  platform.clockOverride = LocalTime{1992, 3, 15, 10, 20, 30};
}

void Flow::Run() {
  try {
    // When the script runs out of keys, the exception skips this assignment and status keeps its
    // -1.
    status = RunLibrix(ctx, options);
  } catch (const ScriptEnded&) {
    scriptEnded = true;
  }
}

std::string Flow::Text(int r, int col, int len) const {
  // Columns count from 1. The cut is made on the row's bytes, one a cell, because offsets in the
  // UTF-8 text would not match columns.
  return Cp437ToUtf8Glyphs(screen.grid().RowBytes(r).substr(col - 1, len));
}

bool ShowedMessage(const Flow& f, const std::string& text) {
  const std::string line = MessageLine(text);
  for (const Grid& g : f.term.ScreensAtKeys()) {
    // Only the start of row 25 is compared, so a longer line that begins with the same text also
    // counts.
    if (g.RowBytes(25).substr(0, line.size()) == line) return true;
  }
  return false;
}

bool ShowedAnyReport(const Flow& f) {
  for (const Grid& g : f.term.ScreensAtKeys()) {
    if (g.RowBytes(25).find(" [Program Loc ") != std::string::npos) return true;
  }
  return false;
}

// Failures come back as text in parentheses in place of a result, so a caller that compares the
// string sees what went wrong.
std::string RunInChildProcess(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "(no pipe)";
  const pid_t child = ::fork();
  if (child < 0) return "(no child process)";
  if (child == 0) {
    ::close(channel[0]);
    ::dup2(channel[1], kChildChannel);
    ::close(channel[1]);
    std::string result;
    try {
      // A standard exception is turned into text here; if it left this block, the child would
      // unwind into the test runner's copy of the stack.
      result = body();
    } catch (const std::exception& e) {
      result = std::string("(exception: ") + e.what() + ")";
    }
    const bool sent =
        ::write(kChildChannel, result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(sent ? 0 : 1);  // no destructors, no atexit: the parent owns those
  }
  ::close(channel[1]);
  std::string out;
  char buffer[4096];
  ssize_t got = 0;
  // read returns 0 only when no write end is open, so the parent must have closed its own before
  // this loop. Reading comes before waitpid because a child with a result larger than the pipe
  // holds blocks until someone reads it.
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The note is appended, so whatever the child sent before it died is kept in front.
  if (WIFSIGNALED(status))
    out += "(the child died of signal " + std::to_string(WTERMSIG(status)) + ")";
  return out;
}

}  // namespace librix::test
