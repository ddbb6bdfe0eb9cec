// Waiting for the real program in tmux, for the tests of this directory:
// the whole screen a key leads to (the program discards keys typed ahead at
// every key wait, so the next key goes only to a screen that is complete),
// and a program that stopped itself at a test pause.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux_session.h"

namespace librix::test {

// Long enough for a loaded two-core machine running the sanitizer build.
inline constexpr auto kScreenPatience = std::chrono::seconds(60);

// Waits until the pane shows every one of `texts` and then stays the same
// for 100 ms: the screen is drawn whole, at its key wait.
inline bool WaitForScreen(TmuxSession& s, const std::vector<std::string>& texts) {
  const auto deadline = std::chrono::steady_clock::now() + kScreenPatience;
  std::string last;
  for (;;) {
    const std::string now = s.ScreenText();
    bool all = true;
    for (const std::string& text : texts) all = all && now.find(text) != std::string::npos;
    if (all && now == last) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    last = all ? now : std::string();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Sends one key and waits for the screen it leads to.
inline bool Press(TmuxSession& s, const std::string& key, const std::vector<std::string>& texts) {
  s.SendKeys({key});
  return WaitForScreen(s, texts);
}

// Waits until the process has stopped itself (state T), as the program does
// at LIBRIX_TEST_PAUSE_BEFORE.
inline bool WaitUntilStopped(int pid) {
  const auto deadline = std::chrono::steady_clock::now() + kScreenPatience;
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace librix::test
