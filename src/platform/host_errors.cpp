#include "platform/host_errors.h"

#include <cerrno>

namespace lumov {

namespace {

// What means the same for opening a file and for using an open one: a full disk,
// a lock or read-only medium, refused access, too many open files; 0 for any
// other.
int commonErrorNumber(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
      return 67;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return 61;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return 70;
    case EACCES:
    case EPERM:
      return 75;
    case EIO:
      return 57;
    default:
      return 0;
  }
}

// A name the host refuses or cannot reach.
int nameErrorNumber(int error) {
  switch (error) {
    case ENOTDIR:
      return 76;
    case EISDIR:
      return 75;
    case ENAMETOOLONG:
    case EILSEQ:
    case ELOOP:
      return 64;
    default:
      return 0;
  }
}

}  // namespace

int errorForOpen(int error, DiskAccess access) {
  const bool reading = access == DiskAccess::read;
  if (error == ENOENT) return reading ? 53 : 76;
  if (int number = nameErrorNumber(error)) return number;
  if (int number = commonErrorNumber(error)) return number;
  return reading ? 53 : 67;
}

int errorForFault(int error) {
  if (error == EISDIR) return 75;
  if (int number = commonErrorNumber(error)) return number;
  return 57;
}

int errorForLookup(int error) {
  // A directory removed while it is looked into (ESTALE: on a network file
  // system) is absent like any missing directory part.
  if (error == ENOENT) return 76;
#ifdef ESTALE
  if (error == ESTALE) return 76;
#endif
  if (int number = nameErrorNumber(error)) return number;
  if (int number = commonErrorNumber(error)) return number;
  return 57;
}

}  // namespace lumov
