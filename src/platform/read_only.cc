/*
 * Judges by the mode bits of the file a link leads to; when stat fails, the answer is false.
 */
#include "platform/read_only.h"

#include <sys/stat.h>

namespace librix {

bool IsReadOnlyFile(const Platform& platform, std::string_view name) {
  struct stat st {};
  if (::stat(platform.PathOf(name).c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace librix
