/*
 * Sorts Win32 error codes into the smaller set of run-time error numbers, several codes often
 * sharing one number. The mapping loses detail, so a caller that must tell a sharing or lock
 * violation from other failures has to ask isSharingViolation about the raw code first.
 */
#include "platform/windows/windows_errors.h"

#include <windows.h>

#include "foundation/run_time_error.h"

namespace lumov {

int errorForWindows(std::uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return errorNumber::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
      return errorNumber::pathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
      return errorNumber::pathFileAccessError;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return errorNumber::diskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return errorNumber::tooManyFiles;
    // Write protection gives this number too, so permissionDenied alone does not show that another
    // program holds the file.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return errorNumber::permissionDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return errorNumber::badFileName;
    case ERROR_NOT_READY:
      return errorNumber::diskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
      return errorNumber::diskMediaError;
    case ERROR_NOT_SAME_DEVICE:
      return errorNumber::renameAcrossDisks;
    // Every code not listed ends here, even 0, so call this only after a failure.
    default:
      return errorNumber::deviceIoError;
  }
}

bool isSharingViolation(std::uint32_t code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

}  // namespace lumov
