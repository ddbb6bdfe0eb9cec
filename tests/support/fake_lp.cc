/*
 * Writes an executable script named lp into a temporary directory that leads PATH until
 * destruction; tests then read the files the script leaves there.
 */
#include "support/fake_lp.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace librix::test {

FakeLp::FakeLp(const std::string& script) {
  bin_.Write("lp",
             "#!/bin/sh\ncd \"$(dirname \"$0\")\"\necho \"$2\" >> calls\n"
             "ready() { echo $$ > pid.tmp && mv pid.tmp pid; }\n" +
                 script);
  ::chmod(bin_.PathOf("lp").c_str(), 0755);
  // An unset PATH leaves old_ empty, so the destructor unsets it again instead of setting an empty
  // one.
  if (const char* p = std::getenv("PATH")) old_ = p;
  // The old directories stay behind the fake's, since the script itself calls dirname and mv.
  setenv("PATH", (bin_.path() + ":" + old_.value_or("/usr/bin:/bin")).c_str(), 1);
}

FakeLp::~FakeLp() {
  if (old_) {
    setenv("PATH", old_->c_str(), 1);
  } else {
    unsetenv("PATH");
  }
}

pid_t FakeLp::NumberIn(const char* name) const {
  return bin_.Exists(name) ? std::atoi(bin_.Read(name).c_str()) : 0;
}

// A kill refused for another reason than ESRCH, such as missing permission, still means the
// process exists.
bool ProcessExists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

}  // namespace librix::test
