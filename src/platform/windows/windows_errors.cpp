#include "platform/windows/windows_errors.h"

#include <windows.h>

namespace lumov {

int errorForWindows(std::uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return 53;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
      return 76;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
      return 75;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return 61;
    case ERROR_TOO_MANY_OPEN_FILES:
      return 67;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return 70;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return 64;
    case ERROR_NOT_READY:
      return 71;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
      return 72;
    case ERROR_NOT_SAME_DEVICE:
      return 74;
    default:
      return 57;
  }
}

bool isSharingViolation(std::uint32_t code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

}  // namespace lumov
