// Helpers that the platform's file code shares among its files: the names of
// temporary files, whole writes and identities. Not for the layers above.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace librix::files {

// Temporary files: a fixed prefix and a random part, short whatever the name
// of the file they stand for, which may itself take all 255 bytes a name may have.
constexpr std::string_view kTemporaryPrefix = ".librix-";
constexpr size_t kRandomChars = 6;

// Six random letters and digits.
std::string RandomPart();
// Writes all of `bytes`; false with the errno in `err` when that fails.
bool WriteAll(int fd, std::string_view bytes, int& err);
// A file without any write bit, which replacing it must leave as it is.
bool IsReadOnly(const std::string& path);
FileIdentity IdentityOf(const struct stat& st);
// ".librix-" and six letters or digits: the temporary files of this version.
bool IsTemporaryName(std::string_view name);
// A temporary file of this version or of an earlier one (".NAME.x1Y2z3",
// where NAME is one of `earlier`'s).
bool IsOurTemporary(std::string_view name, const EarlierTemporaries& earlier);

}  // namespace librix::files
