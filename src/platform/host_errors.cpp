#include "platform/host_errors.h"

#include <cerrno>

#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// What means the same for opening a file and for using an open one: a full disk,
// a lock or read-only medium, refused access, too many open files; 0 for any
// other.
int commonErrorNumber(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
      return errorNumber::tooManyFiles;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return errorNumber::diskFull;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return errorNumber::permissionDenied;
    case EACCES:
    case EPERM:
      return errorNumber::pathFileAccessError;
    case EIO:
      return errorNumber::deviceIoError;
    default:
      return 0;
  }
}

// A name the host refuses or cannot reach.
int nameErrorNumber(int error) {
  switch (error) {
    case ENOTDIR:
      return errorNumber::pathNotFound;
    case EISDIR:
      return errorNumber::pathFileAccessError;
    case ENAMETOOLONG:
    case EILSEQ:
    case ELOOP:
      return errorNumber::badFileName;
    default:
      return 0;
  }
}

}  // namespace

int errorForOpen(int error, DiskAccess access) {
  const bool reading = isReading(access);
  if (error == ENOENT) return reading ? errorNumber::fileNotFound : errorNumber::pathNotFound;
  if (int number = nameErrorNumber(error)) return number;
  if (int number = commonErrorNumber(error)) return number;
  return reading ? errorNumber::fileNotFound : errorNumber::tooManyFiles;
}

int errorForFault(int error) {
  if (error == EISDIR) return errorNumber::pathFileAccessError;
  if (int number = commonErrorNumber(error)) return number;
  return errorNumber::deviceIoError;
}

int errorForLookup(int error) {
  // A directory removed while it is looked into (ESTALE: on a network file
  // system) is absent like any missing directory part.
  if (error == ENOENT) return errorNumber::pathNotFound;
#ifdef ESTALE
  if (error == ESTALE) return errorNumber::pathNotFound;
#endif
  if (int number = nameErrorNumber(error)) return number;
  if (int number = commonErrorNumber(error)) return number;
  return errorNumber::deviceIoError;
}

}  // namespace lumov
