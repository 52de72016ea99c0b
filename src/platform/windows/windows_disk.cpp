#include "platform/windows/windows_disk.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "foundation/run_time_error.h"
#include "platform/host_errors.h"
#include "platform/host_faults.h"
#include "platform/pending_temporaries.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_names.h"
#include "platform/windows/windows_text.h"

namespace lumov {

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long a file another program holds for a moment is tried again.
constexpr int sharingRetries = 20;
constexpr DWORD sharingPauseMilliseconds = 50;

[[noreturn]] void fail(int number) {
  raiseRunTimeError(number, "");
}

[[noreturn]] void failWithLastError() {
  fail(errorForWindows(GetLastError()));
}

// The open files, by descriptor number. Files are opened and closed by the
// program's thread and by the threads that work ahead.
struct OpenFiles {
  std::mutex lock;
  std::vector<HANDLE> handles;
};

OpenFiles& openFiles() {
  static OpenFiles files;
  return files;
}

int keep(HANDLE handle) {
  OpenFiles& files = openFiles();
  std::lock_guard<std::mutex> locked(files.lock);
  auto free = std::find(files.handles.begin(), files.handles.end(), INVALID_HANDLE_VALUE);
  if (free != files.handles.end()) {
    *free = handle;
    return static_cast<int>(free - files.handles.begin());
  }
  files.handles.push_back(handle);
  return static_cast<int>(files.handles.size() - 1);
}

HANDLE handleOf(int descriptor) {
  OpenFiles& files = openFiles();
  std::lock_guard<std::mutex> locked(files.lock);
  if (descriptor < 0 || static_cast<std::size_t>(descriptor) >= files.handles.size()) {
    return INVALID_HANDLE_VALUE;
  }
  return files.handles[static_cast<std::size_t>(descriptor)];
}

HANDLE forget(int descriptor) {
  OpenFiles& files = openFiles();
  std::lock_guard<std::mutex> locked(files.lock);
  if (descriptor < 0 || static_cast<std::size_t>(descriptor) >= files.handles.size()) {
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = files.handles[static_cast<std::size_t>(descriptor)];
  files.handles[static_cast<std::size_t>(descriptor)] = INVALID_HANDLE_VALUE;
  return handle;
}

// The errno of a fault a test injects into this call, 0 when none: an
// interrupted call is made again, and a short transfer is continued, as on
// POSIX.
int injectedError(HostOperation operation, int descriptor = -1) {
  while (hostFaultDue(operation, descriptor)) {
    if (errno != EINTR && errno != 0) return errno;
  }
  return 0;
}

// The same as the number that host error has on POSIX.
void failIfInjected(HostOperation operation, int descriptor, DiskAccess access) {
  const int error = injectedError(operation, descriptor);
  if (error == 0) return;
  fail(operation == HostOperation::open ? errorForOpen(error, access) : errorForFault(error));
}

// A call tried again while another program holds the file for a moment; a
// move over a file held open is refused as access denied, with or without
// FILE_SHARE_DELETE, also when only that hold is in the way.
template <class Call>
bool retryingSharing(Call call, bool deniedWhileHeld = false) {
  for (int attempt = 0;; ++attempt) {
    if (call()) return true;
    const DWORD code = GetLastError();
    const bool held = isSharingViolation(code) || (deniedWhileHeld && code == ERROR_ACCESS_DENIED);
    if (!held || attempt == sharingRetries) return false;
    Sleep(sharingPauseMilliseconds);
    SetLastError(code);
  }
}

// The attributes of a path; false when it is not there, a failure to look raises.
bool attributesOf(const WindowsPath& path, DWORD& attributes) {
  failIfInjected(HostOperation::status, -1, DiskAccess::read);
  attributes = GetFileAttributesW(path.wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
  fail(errorForWindows(code));
}

bool isFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
bool isReadOnly(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A folder, or a read-only file, that the program neither removes nor replaces.
bool isUnchangeable(DWORD attributes) {
  return isFolder(attributes) || isReadOnly(attributes);
}

// Whether a path names a folder that is there; a failure to look raises.
bool isFolderAt(const WindowsPath& path) {
  DWORD attributes;
  return attributesOf(path, attributes) && isFolder(attributes);
}

// The file key of an open file: its volume serial number and file index, one
// file whatever name reaches it; "" when it cannot be told.
std::string fileKeyOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return "";
  return std::to_string(information.dwVolumeSerialNumber) + ":" +
         std::to_string((static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                        information.nFileIndexLow);
}

// What a path names, a folder too, opened only to read its attributes.
HANDLE openForAttributes(const WindowsPath& path) {
  return CreateFileW(path.wide.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The file key of what a path names as opened; a file not there yet is its
// path, in small letters as the file system matches names.
std::string keyAsOpenedAt(const WindowsPath& path) {
  HANDLE handle = openForAttributes(path);
  if (handle != INVALID_HANDLE_VALUE) {
    std::string key = fileKeyOfHandle(handle);
    CloseHandle(handle);
    if (!key.empty()) return key;
  }
  return utf8FromWide(inSmallLetters(path.wide));
}

// The file key of a place (Disk::fileKeyOfPlace): the folder's file key and
// the last component in small letters.
std::string keyOfPlace(const WindowsPath& path) {
  return keyAsOpenedAt(parentPath(path)) + "/" + utf8FromWide(inSmallLetters(lastComponent(path)));
}

// A failure names the file it concerns and the host path that name leads to.
void nameFailedFile(RunTimeError& error, const std::string& name) {
  if (!error.name.empty()) return;
  error.name = name;
  error.hostPath = windowsHostPathOf(name);
}

struct OpenMode {
  DWORD access;
  DWORD disposition;
};

OpenMode openMode(DiskAccess access) {
  switch (access) {
    case DiskAccess::write:
      return {GENERIC_WRITE, CREATE_ALWAYS};
    case DiskAccess::readWrite:
      return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS};
    default:
      return {GENERIC_READ, OPEN_EXISTING};
  }
}

// What the program refuses before it asks Windows: a folder, and a read-only
// file to write (the attribute is the program's to read: a run as
// administrator, or under Wine as root, may otherwise be let through).
void checkBeforeOpen(const WindowsPath& path, DiskAccess access) {
  DWORD attributes;
  if (!attributesOf(path, attributes)) return;
  if (isFolder(attributes)) fail(errorNumber::pathFileAccessError);
  const bool reading = isReading(access);
  if (!reading && isReadOnly(attributes)) fail(errorNumber::pathFileAccessError);
}

std::atomic<unsigned> temporaryCount{0};

// A name of the folder that no file has: ".lumov-" and a number.
std::wstring temporaryName() {
  const unsigned number = temporaryCount.fetch_add(1) * 7919u + GetCurrentProcessId() * 31u +
                          static_cast<unsigned>(GetTickCount64());
  wchar_t name[32];
  swprintf(name, 32, L".lumov-%06x", number & 0xFFFFFFu);
  return name;
}

// Created exclusively under a unique name, so that no other file is touched.
HANDLE createTemporary(const WindowsPath& folder, WindowsPath& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = childPath(folder, temporaryName());
    HANDLE handle = CreateFileW(temporary.wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
  }
  return INVALID_HANDLE_VALUE;
}

// The temporary file's remembered path: its "\\?\" form, as UTF-8.
std::string rememberedPath(const WindowsPath& temporary) {
  return utf8FromWide(temporary.wide);
}

bool removeFile(const std::wstring& path) {
  return retryingSharing([&] { return DeleteFileW(path.c_str()) != 0; });
}

}  // namespace

std::string WindowsDisk::fileKeyAsOpened(const std::string& name) try {
  return keyAsOpenedAt(windowsPathOf(name));
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

OpenedFile WindowsDisk::open(const std::string& name, DiskAccess access) try {
  const WindowsPath path = windowsPathOf(name);
  checkBeforeOpen(path, access);
  failIfInjected(HostOperation::open, -1, access);
  const OpenMode mode = openMode(access);
  HANDLE handle = INVALID_HANDLE_VALUE;
  retryingSharing([&] {
    handle = CreateFileW(path.wide.c_str(), mode.access, shareAll, nullptr, mode.disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const bool reading = isReading(access);
    // A drive that is not there is a missing path, whatever Windows says.
    if (code == ERROR_FILE_NOT_FOUND && !isFolderAt(parentPath(path))) {
      fail(errorNumber::pathNotFound);
    }
    if (code == ERROR_FILE_NOT_FOUND && !reading) fail(errorNumber::pathNotFound);
    fail(errorForWindows(code));
  }
  Descriptor descriptor(*this, keep(handle));
  if (GetFileType(handle) != FILE_TYPE_DISK && access == DiskAccess::readRegular)
    fail(errorNumber::pathFileAccessError);
  std::string key = fileKeyOfHandle(handle);
  if (key.empty()) key = keyAsOpenedAt(path);
  return OpenedFile{std::move(descriptor), std::move(key), false, path.shown};
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

std::int64_t WindowsDisk::read(int descriptor, char* buffer, std::int64_t size) {
  HANDLE handle = handleOf(descriptor);
  std::int64_t done = 0;
  while (done < size) {
    std::int64_t wanted = std::min<std::int64_t>(size - done, 1 << 30);
    if (const int error = injectedError(HostOperation::read, descriptor))
      fail(errorForFault(error));
    DWORD got = 0;
    if (!ReadFile(handle, buffer + done, static_cast<DWORD>(wanted), &got, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) break;
      failWithLastError();
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void WindowsDisk::write(int descriptor, const char* data, std::int64_t size) {
  HANDLE handle = handleOf(descriptor);
  while (size > 0) {
    std::int64_t wanted = std::min<std::int64_t>(size, 1 << 30);
    if (const int error = injectedError(HostOperation::write, descriptor)) {
      // A disk that fills in the middle of the write.
      DWORD part = 0;
      if (installedHostFaults()->partWritten && size > 1) {
        WriteFile(handle, data, static_cast<DWORD>(wanted / 2), &part, nullptr);
      }
      fail(errorForFault(error));
    }
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(wanted), &written, nullptr))
      failWithLastError();
    if (written == 0) fail(errorNumber::diskFull);
    data += written;
    size -= written;
  }
}

std::int64_t WindowsDisk::length(int descriptor) {
  failIfInjected(HostOperation::length, descriptor, DiskAccess::read);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handleOf(descriptor), &size)) failWithLastError();
  return size.QuadPart;
}

// The end moved, the position where it was.
void WindowsDisk::setLength(int descriptor, std::int64_t length) {
  failIfInjected(HostOperation::setLength, descriptor, DiskAccess::read);
  HANDLE handle = handleOf(descriptor);
  LARGE_INTEGER zero{};
  LARGE_INTEGER position;
  if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) failWithLastError();
  LARGE_INTEGER end;
  end.QuadPart = length;
  if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    failWithLastError();
  }
  if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) failWithLastError();
}

void WindowsDisk::seek(int descriptor, std::int64_t position) {
  failIfInjected(HostOperation::seek, descriptor, DiskAccess::read);
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (!SetFilePointerEx(handleOf(descriptor), to, nullptr, FILE_BEGIN)) failWithLastError();
}

void WindowsDisk::close(int descriptor) {
  const int injected = injectedError(HostOperation::close, descriptor);
  HANDLE handle = forget(descriptor);
  if (handle == INVALID_HANDLE_VALUE) return;
  const bool closed = CloseHandle(handle) != 0;
  if (injected != 0) fail(errorForFault(injected));
  if (!closed) failWithLastError();
}

void WindowsDisk::remove(const std::string& name) try {
  const WindowsPath path = windowsPathOf(name);
  DWORD attributes;
  if (!attributesOf(path, attributes)) {
    fail(isFolderAt(parentPath(path)) ? errorNumber::fileNotFound : errorNumber::pathNotFound);
  }
  if (isUnchangeable(attributes)) fail(errorNumber::pathFileAccessError);
  failIfInjected(HostOperation::remove, -1, DiskAccess::read);
  if (!removeFile(path.wide)) failWithLastError();
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

Replacement WindowsDisk::beginReplacement(const std::string& name) try {
  const WindowsPath target = windowsPathOf(name);
  Replacement replacement;
  DWORD attributes;
  if (attributesOf(target, attributes)) {
    if (isUnchangeable(attributes)) fail(errorNumber::pathFileAccessError);
    replacement.mode = attributes;  // the replaced listing keeps its attributes
  } else {
    replacement.mode = FILE_ATTRIBUTE_NORMAL;
  }
  const WindowsPath folder = parentPath(target);
  if (!isFolderAt(folder)) fail(errorNumber::pathNotFound);
  replacement.keyOfPlace = keyOfPlace(target);
  replacement.keyAsOpened = keyAsOpenedAt(target);

  failIfInjected(HostOperation::createTemporary, -1, DiskAccess::write);
  WindowsPath temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD code = 0;
  bool remembered = false;
  {
    BlockedSignals blocked;
    if (!beginCreatingTemporary()) fail(errorNumber::tooManyFiles);
    handle = createTemporary(folder, temporary);
    code = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) {
      remembered = rememberTemporary(rememberedPath(temporary));
      if (!remembered) {
        CloseHandle(handle);
        DeleteFileW(temporary.wide.c_str());
      }
    }
    endCreatingTemporary();
  }
  if (handle == INVALID_HANDLE_VALUE) fail(errorForWindows(code));
  if (!remembered) fail(errorNumber::tooManyFiles);
  replacement.descriptor = Descriptor(*this, keep(handle));
  replacement.temporary = utf8FromWide(temporary.wide);
  replacement.target = utf8FromWide(target.wide);
  replacement.directory = utf8FromWide(folder.wide);
  return replacement;
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

// Flushed to the disk, given the old listing's attributes, closed.
void WindowsDisk::makeDurable(Replacement& replacement) {
  const int descriptor = replacement.descriptor.release();
  HANDLE handle = forget(descriptor);
  int failure = 0;
  if (const int error = injectedError(HostOperation::sync, descriptor)) {
    failure = errorForFault(error);
  } else if (!FlushFileBuffers(handle)) {
    failure = errorForWindows(GetLastError());
  }
  const DWORD attributes = static_cast<DWORD>(replacement.mode) &
                           ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY);
  if (failure == 0 && attributes != 0) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes;
    if (const int error = injectedError(HostOperation::changeMode, descriptor)) {
      failure = errorForFault(error);
    } else if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) {
      failure = errorForWindows(GetLastError());
    }
  }
  const int injected = injectedError(HostOperation::close, descriptor);
  if (!CloseHandle(handle) && failure == 0) failure = errorForWindows(GetLastError());
  if (injected != 0 && failure == 0) failure = errorForFault(injected);
  if (failure != 0) fail(failure);
}

// Moved over the old listing, which is not held: Windows refuses to replace a
// file that a handle holds open.
OldListing WindowsDisk::putInPlace(Replacement& replacement) {
  const std::wstring temporary = wideFromUtf8(replacement.temporary);
  const std::wstring target = wideFromUtf8(replacement.target);
  const std::string remembered = replacement.temporary;
  replacement.temporary.clear();
  int failure = 0;
  if (const int error = injectedError(HostOperation::rename)) {
    failure = errorForOpen(error, DiskAccess::write);
  } else if (!retryingSharing(
                 [&] {
                   return MoveFileExW(temporary.c_str(), target.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
                 },
                 true)) {
    failure = errorForWindows(GetLastError());
  }
  if (failure != 0) DeleteFileW(temporary.c_str());
  forgetTemporary(remembered);
  if (failure != 0) fail(failure);
  return OldListing();
}

// MOVEFILE_WRITE_THROUGH has made the move durable; a folder cannot be flushed.
void WindowsDisk::syncDirectory(const std::string& directory) {
  (void)directory;
  failIfInjected(HostOperation::sync, -1, DiskAccess::read);
}

void WindowsDisk::abandonReplacement(Replacement& replacement) noexcept {
  replacement.descriptor = Descriptor();
  if (replacement.temporary.empty()) return;
  try {
    DeleteFileW(wideFromUtf8(replacement.temporary).c_str());
  } catch (...) {
  }
  forgetTemporary(replacement.temporary);
  replacement.temporary.clear();
}

std::string WindowsDisk::fileKeyOfPlace(const std::string& name) noexcept {
  try {
    return keyOfPlace(windowsPathOf(name));
  } catch (...) {
    return "";
  }
}

std::string WindowsDisk::fileKey(const std::string& name) noexcept {
  try {
    const WindowsPath path = windowsPathOf(name);
    HANDLE handle = openForAttributes(path);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "" : "?";
    }
    std::string key = fileKeyOfHandle(handle);
    CloseHandle(handle);
    return key.empty() ? "?" : key;
  } catch (...) {
    return "?";
  }
}

FileKind WindowsDisk::kindOf(const std::string& name) try {
  DWORD attributes;
  if (!attributesOf(windowsPathOf(name), attributes)) return FileKind::missing;
  if (isFolder(attributes)) return FileKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::other;
  return FileKind::file;
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

std::vector<std::string> WindowsDisk::fileNames(const std::string& directory) try {
  const WindowsPath folder = windowsPathOf(directory);
  failIfInjected(HostOperation::listDirectory, -1, DiskAccess::read);
  WIN32_FIND_DATAW found;
  const std::wstring pattern = childPath(folder, L"*").wide;
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> files;
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return files;  // an empty root
    const int number = errorForWindows(GetLastError());
    fail(number == errorNumber::fileNotFound ? errorNumber::pathNotFound : number);
  }
  do {
    if (!isFolder(found.dwFileAttributes)) files.push_back(cp437FromWide(found.cFileName));
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) fail(errorForWindows(code));
  std::sort(files.begin(), files.end());
  return files;
} catch (RunTimeError& error) {
  nameFailedFile(error, directory);
  throw;
}

// What the change would meet: a folder or a read-only file in its place, or
// no folder to make it in.
void WindowsDisk::checkChange(const std::string& name, DiskChange change) try {
  const WindowsPath path = windowsPathOf(name);
  DWORD attributes;
  if (attributesOf(path, attributes)) {
    if (isUnchangeable(attributes)) fail(errorNumber::pathFileAccessError);
    return;
  }
  const bool inFolder = isFolderAt(parentPath(path));
  if (change == DiskChange::remove)
    fail(inFolder ? errorNumber::fileNotFound : errorNumber::pathNotFound);
  if (!inFolder) fail(errorNumber::pathNotFound);
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

std::string WindowsDisk::hostPathOf(const std::string& name) noexcept {
  return windowsHostPathOf(name);
}

}  // namespace lumov
