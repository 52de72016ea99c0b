#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// Temporary listings being written, so that a signal can remove them: a slot's
// path is complete before it is marked in use, and unmarked before it changes.
struct PendingTemporary {
  volatile sig_atomic_t inUse = 0;
  char path[PATH_MAX];
};
PendingTemporary pendingTemporaries[4];

void rememberTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.inUse) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.inUse = 1;
    return;
  }
}

void forgetTemporary(const std::string& path) {
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.inUse && path == slot.path) slot.inUse = 0;
  }
}

[[noreturn]] void fail(int number) {
  raiseRunTimeError(number, "");
}

// The failures that mean the same for opening a file and for using an open one:
// a full disk, a lock or read-only medium, refused access; 0 for any other.
int commonErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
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
    default:
      return 0;
  }
}

// A fault of a descriptor that is already open: reading, writing, sizing, closing.
int runTimeErrorForFault(int error) {
  int number = commonErrorNumber(error);
  return number != 0 ? number : 57;
}

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char foldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const char* entry, const std::string& component) {
  size_t i = 0;
  for (; entry[i] != '\0'; ++i) {
    if (i == component.size() || foldCase(entry[i]) != foldCase(component[i])) return false;
  }
  return i == component.size();
}

std::string joinPath(const std::string& directory, const std::string& component) {
  if (directory.empty()) return component;
  if (directory.back() == '/') return directory + component;
  return directory + "/" + component;
}

std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A directory's names, read when a component is not found in its exact
// spelling. Kept while the directory is unchanged, so that a file appended to
// line by line (the error log) does not cost a directory read each time. A
// change within the timestamp's granularity cannot be seen, so a listing read
// within a second of the directory's last change is read again next time.
struct ScannedDirectory {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  bool settled = false;
  std::vector<std::string> names;  // in byte order
};

std::map<std::string, ScannedDirectory>& scannedDirectories() {
  static std::map<std::string, ScannedDirectory> scanned;
  return scanned;
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

const std::vector<std::string>* directoryNames(const std::string& directory) {
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat info;
  if (stat(path, &info) != 0) return nullptr;
  auto& scanned = scannedDirectories();
  auto known = scanned.find(directory);
  if (known != scanned.end() && known->second.settled && known->second.device == info.st_dev &&
      known->second.inode == info.st_ino && sameTime(known->second.modified, info.st_mtim)) {
    return &known->second.names;
  }
  DIR* dir = opendir(path);
  if (dir == nullptr) return nullptr;
  ScannedDirectory read;
  read.device = info.st_dev;
  read.inode = info.st_ino;
  read.modified = info.st_mtim;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  read.settled = now.tv_sec > info.st_mtim.tv_sec + 1;
  while (dirent* entry = readdir(dir)) read.names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(read.names.begin(), read.names.end());
  if (scanned.size() >= 64) scanned.clear();
  return &(scanned[directory] = std::move(read)).names;
}

// The first entry of the directory equal to the component but for letter case,
// in byte order of the names; "" when there is none.
std::string findIgnoringCase(const std::string& directory, const std::string& component) {
  const std::vector<std::string>* names = directoryNames(directory);
  if (names == nullptr) return "";
  for (const std::string& name : *names) {
    if (equalIgnoringCase(name.c_str(), component)) return name;
  }
  return "";
}

// The components of a name after "." and ".." are resolved. Without a root
// (a relative host path) a ".." that would climb above the start is kept.
std::vector<std::string> splitComponents(const std::string& path, bool rooted) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!components.empty() && components.back() != "..") {
        components.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    components.push_back(std::move(component));
  }
  return components;
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Permission bits that grant nobody write access mark a file read-only, for
// root as for anyone else.
bool grantsNoWrite(const struct stat& info) {
  return (info.st_mode & 0222) == 0;
}
bool grantsNoRead(const struct stat& info) {
  return (info.st_mode & 0444) == 0;
}

// A file is created or removed in the directory of path: one without write bits
// refuses, for root too.
void checkDirectoryWritable(const std::string& path) {
  struct stat info;
  if (stat(parentOf(path).c_str(), &info) == 0 && grantsNoWrite(info)) fail(75);
}

// A missing file is 53 when its directory exists, else 76.
int missingFileError(const std::string& path) {
  return isDirectory(parentOf(path)) ? 53 : 76;
}

int openRetrying(const std::string& path, int flags) {
  int descriptor;
  do {
    descriptor = open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

std::string resolveHostPath(Host& host, const std::string& name) {
  if (name.empty()) fail(52);
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }

  std::string current;  // the directory matched so far; "" is the working directory
  bool rooted = true;
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
    char letter = path[0] >= 'a' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
    current = host.environmentValue(std::string("LUMOV_DRIVE_") + letter);
    if (current.empty() || !isDirectory(current)) fail(76);
    while (current.size() > 1 && current.back() == '/') current.pop_back();
    path.erase(0, 2);
  } else if (path[0] == '/') {
    current = "/";
  } else {
    rooted = false;
  }

  std::vector<std::string> components = splitComponents(path, rooted);
  if (components.empty()) return current.empty() ? "." : current;
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    if (component.size() > NAME_MAX || component.find('\0') != std::string::npos) fail(64);
    std::string exact = joinPath(current, component);
    struct stat info;
    if (stat(exact.c_str(), &info) == 0) {
      current = std::move(exact);
      continue;
    }
    const int error = errno;
    if (error == ENOTDIR) fail(76);
    if (error == ENAMETOOLONG) fail(64);
    if (error != ENOENT) {
      // The directory cannot be searched: take the rest as spelled and let the
      // operation report what the host says.
      for (size_t j = i; j < components.size(); ++j) current = joinPath(current, components[j]);
      return current;
    }
    std::string match = findIgnoringCase(current, component);
    if (!match.empty()) {
      current = joinPath(current, match);
    } else if (last) {
      current = std::move(exact);  // a new file keeps the spelling it was given
    } else {
      fail(76);
    }
  }
  return current;
}

int runTimeErrorForErrno(int error, HostAccess access) {
  const bool reading = access == HostAccess::read;
  switch (error) {
    case ENOENT:
      // Creating a file fails this way only when its directory is missing.
      return reading ? 53 : 76;
    case ENOTDIR:
      return 76;
    case EISDIR:
      return 75;
    case EIO:
      return 57;
    case ENAMETOOLONG:
    case EILSEQ:
      return 64;
  }
  int number = commonErrorNumber(error);
  if (number != 0) return number;
  return reading ? 53 : 67;
}

HostOpened posixOpenFile(Host& host, const std::string& name, HostAccess access) {
  std::string path = resolveHostPath(host, name);
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) fail(75);
    if (access != HostAccess::write && grantsNoRead(info)) fail(75);
    if (access != HostAccess::read && grantsNoWrite(info)) fail(75);
  } else if (errno == ENOENT && access != HostAccess::read) {
    checkDirectoryWritable(path);
  }

  int flags = O_RDONLY;
  if (access == HostAccess::write) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (access == HostAccess::readWrite) flags = O_RDWR | O_CREAT;
  int descriptor = openRetrying(path, flags);
  if (descriptor < 0) {
    const int error = errno;
    if (error == ENOENT && access == HostAccess::read) fail(missingFileError(path));
    fail(runTimeErrorForErrno(error, access));
  }
  return HostOpened{descriptor, std::move(path)};
}

long posixReadFile(int descriptor, char* buffer, long size) {
  ssize_t count;
  do {
    count = read(descriptor, buffer, static_cast<size_t>(size));
  } while (count < 0 && errno == EINTR);
  if (count < 0) fail(errno == EISDIR ? 75 : runTimeErrorForFault(errno));
  return static_cast<long>(count);
}

void posixWriteFile(int descriptor, const char* data, long size) {
  while (size > 0) {
    ssize_t count = write(descriptor, data, static_cast<size_t>(size));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) fail(runTimeErrorForFault(errno));
    if (count == 0) fail(61);
    data += count;
    size -= static_cast<long>(count);
  }
}

long posixFileLength(int descriptor) {
  struct stat info;
  if (fstat(descriptor, &info) != 0) fail(runTimeErrorForFault(errno));
  return static_cast<long>(info.st_size);
}

void posixSetFileLength(int descriptor, long length) {
  int result;
  do {
    result = ftruncate(descriptor, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) fail(runTimeErrorForFault(errno));
}

void posixSeekFile(int descriptor, long position) {
  if (lseek(descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
    fail(runTimeErrorForFault(errno));
  }
}

void posixCloseFile(int descriptor) {
  // The descriptor is gone whatever close says; EINTR is no failure to report.
  if (close(descriptor) != 0 && errno != EINTR) fail(runTimeErrorForFault(errno));
}

void posixRemoveFile(Host& host, const std::string& name) {
  std::string path = resolveHostPath(host, name);
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    const int error = errno;
    fail(error == ENOENT ? missingFileError(path) : runTimeErrorForErrno(error, HostAccess::read));
  }
  if (S_ISDIR(info.st_mode)) fail(75);
  if (S_ISREG(info.st_mode) && grantsNoWrite(info)) fail(75);
  checkDirectoryWritable(path);
  if (unlink(path.c_str()) != 0) {
    const int error = errno;
    fail(error == ENOENT ? missingFileError(path) : runTimeErrorForErrno(error, HostAccess::read));
  }
}

HostReplacement posixBeginReplacement(Host& host, const std::string& name) {
  std::string target = resolveHostPath(host, name);
  struct stat info;
  // A listing that is a link is written where the link leads, as writing it in
  // place would; only the link's target is replaced.
  if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode) || grantsNoWrite(info)) fail(75);
    // Someone else's listing that this user may not write stays theirs.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      fail(runTimeErrorForErrno(errno, HostAccess::write));
    }
  } else if (errno != ENOENT) {
    fail(runTimeErrorForErrno(errno, HostAccess::write));
  }
  std::string directory = parentOf(target);
  if (stat(directory.c_str(), &info) != 0) fail(runTimeErrorForErrno(errno, HostAccess::write));
  if (!S_ISDIR(info.st_mode)) fail(76);
  if (grantsNoWrite(info)) fail(75);

  // Created exclusively under a unique name, so that no other file is touched.
  std::string temporary = joinPath(directory, ".lumov-XXXXXX");
  int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) fail(runTimeErrorForErrno(errno, HostAccess::write));
  rememberTemporary(temporary);
  return HostReplacement{descriptor, std::move(temporary), std::move(target)};
}

void posixFinishReplacement(const HostReplacement& replacement) {
  int descriptor = replacement.descriptor;
  int number = 0;
  if (fsync(descriptor) != 0) number = runTimeErrorForFault(errno);

  // The new file takes the old one's permission bits (and owner, where allowed).
  struct stat info;
  if (number == 0) {
    if (stat(replacement.targetPath.c_str(), &info) == 0) {
      if (fchmod(descriptor, info.st_mode & 07777) != 0) number = runTimeErrorForFault(errno);
      if (info.st_uid != geteuid() || info.st_gid != getegid()) {
        [[maybe_unused]] int ignored = fchown(descriptor, info.st_uid, info.st_gid);
      }
    } else if (fchmod(descriptor, 0666 & ~currentUmask()) != 0) {
      number = runTimeErrorForFault(errno);
    }
  }

  if (close(descriptor) != 0 && errno != EINTR && number == 0) {
    number = runTimeErrorForFault(errno);
  }
  if (number == 0 &&
      rename(replacement.temporaryPath.c_str(), replacement.targetPath.c_str()) != 0) {
    number = runTimeErrorForErrno(errno, HostAccess::write);
  }
  if (number != 0) {
    unlink(replacement.temporaryPath.c_str());
    forgetTemporary(replacement.temporaryPath);
    fail(number);
  }
  forgetTemporary(replacement.temporaryPath);

  // The rename itself is made durable with the directory; a failure here no
  // longer endangers either file.
  int directory = openRetrying(parentOf(replacement.targetPath), O_RDONLY | O_DIRECTORY);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
}

void posixAbandonReplacement(const HostReplacement& replacement) noexcept {
  if (replacement.descriptor >= 0) close(replacement.descriptor);
  if (!replacement.temporaryPath.empty()) {
    unlink(replacement.temporaryPath.c_str());
    forgetTemporary(replacement.temporaryPath);
  }
}

void removeTemporaryFilesFromSignal() noexcept {
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.inUse) unlink(slot.path);
  }
}

}  // namespace lumov
