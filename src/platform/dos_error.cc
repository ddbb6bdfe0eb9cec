#include "platform/dos_error.h"

#include <cerrno>

namespace librix {

DosError DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return dos::kOk;
    case ENOENT: return dos::kFileNotFound;
    case EBADF: return dos::kBadFileNumber;
    case EIO: return dos::kDeviceIo;
    case ENOSPC: return dos::kDiskFull;
#ifdef EDQUOT
    case EDQUOT: return dos::kDiskFull;
#endif
    case ENAMETOOLONG: return dos::kBadFilename;
    case EACCES: return dos::kAccessDenied;
    case EPERM: return dos::kAccessDenied;
    case ENOTDIR: return dos::kPathNotFound;
    case EROFS: return dos::kWriteProtect;
    case EMFILE: return dos::kTooManyHandles;
    case ENFILE: return dos::kTooManyHandles;
    case ETXTBSY: return dos::kSharingConflict;
    default: return dos::kUndefined;
  }
}

const char* DosErrorMessage(int code) {
  switch (code) {
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 52: return "Bad file number";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 61: return "Disk is full";
    case 62: return "Input past end";
    case 64: return "Bad filename";
    case 67: return "Directory is full";
    case 68: return "Device unavailable";
    case 70: return "Write protect violation";
    case 71: return "Drive not ready";
    case 72: return "Disk media error";
    case 75: return "Access denied";
    case 76: return "Path not found";
    case 77: return "Invalid drive spec";
    case 78: return "Too many handles";
    case 83: return "Buffer too small";
    case 85: return "Locking conflict";
    case 86: return "Sharing conflict";
    case 87: return "Read-only conflict";
    default: return "Undefined error";
  }
}

}  // namespace librix
