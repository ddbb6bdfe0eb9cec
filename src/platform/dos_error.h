// Error codes of file, directory and disk operations, as the program reports
// them ("Disk is full", "Read-only conflict", ...). 0 means success.
#pragma once

#include <cstdint>

namespace librix {

using DosError = int16_t;

namespace dos {
constexpr DosError kOk = 0;
constexpr DosError kDeviceFault = 25;
constexpr DosError kOutOfPaper = 27;
constexpr DosError kBadFileNumber = 52;
constexpr DosError kFileNotFound = 53;
constexpr DosError kDeviceIo = 57;
constexpr DosError kDiskFull = 61;
constexpr DosError kInputPastEnd = 62;
constexpr DosError kBadFilename = 64;
constexpr DosError kDirectoryFull = 67;
constexpr DosError kDeviceUnavailable = 68;
constexpr DosError kWriteProtect = 70;
constexpr DosError kDriveNotReady = 71;
constexpr DosError kMediaError = 72;
constexpr DosError kAccessDenied = 75;
constexpr DosError kPathNotFound = 76;
constexpr DosError kInvalidDrive = 77;
constexpr DosError kTooManyHandles = 78;
constexpr DosError kBufferTooSmall = 83;
constexpr DosError kLockingConflict = 85;
constexpr DosError kSharingConflict = 86;
constexpr DosError kReadOnlyConflict = 87;
// An operating-system failure that fits no code of the table.
constexpr DosError kUndefined = 255;
}  // namespace dos

// The code for an errno value: the nearest code of the table; one that has
// none (EINVAL, ENOMEM, EINTR ...) gives dos::kUndefined.
DosError DosErrorFromErrno(int err);

// A code in the system's terms, for a failure that came without an errno
// ("Unexpected end of file" for a file too short, ...).
const char* DosErrorReason(DosError code);

// The message for a code: "File not found", ...; "Undefined error" for a code
// outside the table and for every code of 128 or more.
const char* DosErrorMessage(int code);

}  // namespace librix
