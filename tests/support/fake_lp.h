// A fake lp for the printing tests: a shell script in a directory of its
// own, put first on PATH for the fake's lifetime.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "support/flow.h"

namespace librix::test {

class FakeLp {
 public:
  // `script` runs in the fake's directory after a preamble that appends the
  // job's title ($2 of `lp -t TITLE`) to "calls" and defines `ready`, which
  // writes the script's process id to "pid" in one step.
  explicit FakeLp(const std::string& script);
  ~FakeLp();  // PATH as it was
  FakeLp(const FakeLp&) = delete;
  FakeLp& operator=(const FakeLp&) = delete;

  const TempDir& dir() const { return bin_; }
  // The titles of the jobs lp was started for, one a line.
  std::string Calls() const { return bin_.Exists("calls") ? bin_.Read("calls") : ""; }
  // The number the script wrote to `name` ("pid": its process id), or 0.
  pid_t NumberIn(const char* name) const;
  pid_t Pid() const { return NumberIn("pid"); }

 private:
  TempDir bin_;
  std::optional<std::string> old_;
};

// Whether a process of that id is still there, running or a zombie not
// waited for: an lp that was stopped must be neither.
bool ProcessExists(pid_t pid);

}  // namespace librix::test
