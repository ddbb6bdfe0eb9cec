// The printer: jobs go to the Unix print spooler through `lp`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace librix {

enum class PrintOutcome {
  kPrinted,      // lp took the whole job and exited with status 0
  kNotStarted,   // no lp on PATH, or it could not be run
  kFailed,       // lp stopped reading or exited with a failure
  kTimedOut,     // lp did not finish within the wait; it was stopped
  kInterrupted,  // an exit signal arrived during the wait; lp was stopped
};

struct PrintResult {
  PrintOutcome outcome = PrintOutcome::kPrinted;
  // For kFailed: what lp said on its standard error, as one line of CP437
  // screen text (white space and control bytes as single blanks, characters
  // CP437 lacks and stray bytes as "?"), at most kComplaintChars; may be empty.
  std::string complaint;
};

// How long lp may take over a job (it hands the job to the spooler and ends;
// it does not wait for the paper), and the most of its complaint kept.
constexpr int64_t kPrintWaitMillis = 30000;
constexpr size_t kComplaintChars = 80;

struct PrintWait {
  int64_t limitMillis = kPrintWaitMillis;
  // Called about every 50 ms while lp has the job, to look at the keyboard;
  // it may throw (SignalExit): lp is then stopped and waited for first.
  std::function<void()> tick;
};

// Runs `lp -t title` (found on PATH, never through a shell, in a process
// group of its own) and writes the job to its standard input; lp's standard
// output is thrown away and its standard error kept for the complaint. An
// exit signal, the end of the wait or a throwing tick stop lp (SIGTERM to
// its group, SIGKILL half a second later) and wait for it, so that it is
// never left behind.
PrintResult SendPrintJob(std::string_view job, std::string_view title, const PrintWait& wait = {});

}  // namespace librix
