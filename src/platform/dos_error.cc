/*
 * Translates the system's errno values into the program's DOS error codes and gives two wordings
 * for a code. DosErrorFromErrno is the way in; DosErrorReason words a code mostly through
 * strerror, while DosErrorMessage has fixed English texts chosen by number. Several errno values
 * share one code, so the exact cause cannot be recovered from it. No state is kept here.
 */
#include "platform/dos_error.h"

#include <cerrno>
#include <cstring>

namespace librix {

// A value not listed becomes kUndefined. Two names for one number cannot both be cases: on Linux
// EWOULDBLOCK equals EAGAIN and ENOTSUP equals EOPNOTSUPP, so adding either would not compile.
DosError DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return dos::kOk;
    case ENOENT:
      return dos::kFileNotFound;
    case EBADF:
      return dos::kBadFileNumber;
    case EIO:
    case ESPIPE:  // a seek the device cannot do
    case ESTALE:
    case ENOLINK:
    case EUCLEAN:  // a damaged file system
    case EBADMSG:
    case EREMOTEIO:
    case EOPNOTSUPP:  // a request the device does not know
      return dos::kDeviceIo;
    case ENOSPC:
    case EFBIG:  // the file cannot grow any more
#ifdef EDQUOT
    // Not defined on every system, hence the condition; the same goes for the two medium errors
    // below.
    case EDQUOT:
#endif
      return dos::kDiskFull;
    case EOVERFLOW:
      return dos::kInputPastEnd;  // a size or position beyond what can be read
    case ENAMETOOLONG:
    case EILSEQ:  // a name the file system cannot store
      return dos::kBadFilename;
    case EMLINK:
      return dos::kDirectoryFull;
    case ENODEV:
    case ENXIO:
      return dos::kDeviceUnavailable;
    case EROFS:
      return dos::kWriteProtect;
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return dos::kDriveNotReady;
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return dos::kMediaError;
#endif
    // Refusals of different kinds meet here: an existing name, a directory that is not empty or a
    // rename across file systems all count as access denied.
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EXDEV:
      return dos::kAccessDenied;
    case ENOTDIR:
    case ELOOP:  // the path cannot be followed to its end
      return dos::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyHandles;
    case EAGAIN:  // a region locked by another program (mandatory locks)
    case EDEADLK:
    case ENOLCK:
      return dos::kLockingConflict;
    case ETXTBSY:
    case EBUSY:
      return dos::kSharingConflict;
    // A broken pipe arrives as an error only because main ignores SIGPIPE; by default the signal
    // would end the process.
    case EPIPE:
      return dos::kDeviceFault;
    default:
      return dos::kUndefined;
  }
}

// The wording follows the code, not the first errno: EEXIST became kAccessDenied and so reads as
// the text for EACCES. Pass only failures, since kOk would give "Unknown error". Use or copy the
// text before the next strerror call, which may overwrite it.
const char* DosErrorReason(DosError code) {
  switch (code) {
    case dos::kDeviceFault:
      return "Device fault";
    // DosErrorFromErrno does not return this code, nor kInvalidDrive, kBufferTooSmall or
    // kReadOnlyConflict; they have to be set elsewhere.
    case dos::kOutOfPaper:
      return "Out of paper";
    case dos::kBadFileNumber:
      return std::strerror(EBADF);
    case dos::kFileNotFound:
      return std::strerror(ENOENT);
    case dos::kDeviceIo:
      return std::strerror(EIO);
    case dos::kDiskFull:
      return std::strerror(ENOSPC);
    case dos::kInputPastEnd:
      return "Unexpected end of file";
    case dos::kBadFilename:
      return std::strerror(ENAMETOOLONG);
    case dos::kDirectoryFull:
      return std::strerror(EMLINK);
    case dos::kDeviceUnavailable:
      return std::strerror(ENODEV);
    case dos::kWriteProtect:
      return std::strerror(EROFS);
    case dos::kDriveNotReady:
      return "Drive not ready";
    case dos::kMediaError:
      return "Wrong medium type";
    case dos::kAccessDenied:
      return std::strerror(EACCES);
    case dos::kPathNotFound:
      return std::strerror(ENOTDIR);
    case dos::kInvalidDrive:
      return std::strerror(ENODEV);
    case dos::kTooManyHandles:
      return std::strerror(EMFILE);
    case dos::kBufferTooSmall:
      return "Line too long";
    case dos::kLockingConflict:
      return std::strerror(EAGAIN);
    case dos::kSharingConflict:
      return std::strerror(ETXTBSY);
    case dos::kReadOnlyConflict:
      return "Read-only file (no write permission)";
    default:
      return "Unknown error";
  }
}

// The cases are plain numbers, so a new code needs its own entry here as well as in
// DosErrorReason. Any other number, 0 included, gives "Undefined error". Unlike strerror's texts,
// these do not change with the locale.
const char* DosErrorMessage(int code) {
  switch (code) {
    case 25:
      return "Device fault";
    case 27:
      return "Out of paper";
    case 52:
      return "Bad file number";
    case 53:
      return "File not found";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk is full";
    case 62:
      return "Input past end";
    case 64:
      return "Bad filename";
    case 67:
      return "Directory is full";
    case 68:
      return "Device unavailable";
    case 70:
      return "Write protect violation";
    case 71:
      return "Drive not ready";
    case 72:
      return "Disk media error";
    case 75:
      return "Access denied";
    case 76:
      return "Path not found";
    case 77:
      return "Invalid drive spec";
    case 78:
      return "Too many handles";
    case 83:
      return "Buffer too small";
    case 85:
      return "Locking conflict";
    case 86:
      return "Sharing conflict";
    case 87:
      return "Read-only conflict";
    default:
      return "Undefined error";
  }
}

}  // namespace librix
