#include "platform/posix_disk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "foundation/run_time_error.h"
#include "platform/background_placement.h"
#include "platform/host_errors.h"
#include "platform/host_names.h"
#include "platform/pending_temporaries.h"
#include "platform/portable_calls.h"
#include "platform/system_calls.h"
#include "platform/terminal_output.h"

namespace lumov {

namespace {

[[noreturn]] void fail(int number) {
  raiseRunTimeError(number, "");
}

// The status of a path that is there; a failure to look raises, absence gives
// false.
bool statusOf(const std::string& path, struct stat& info) {
  if (hostStatus(path.c_str(), info)) return true;
  if (errno == ENOENT) return false;
  fail(errorForLookup(errno));
}

// Permission bits that grant nobody write access mark a file read-only, for
// root as for anyone else.
bool grantsNoWrite(const struct stat& info) {
  return (info.st_mode & 0222) == 0;
}
bool grantsNoRead(const struct stat& info) {
  return (info.st_mode & 0444) == 0;
}

// A missing file is 53 when its directory exists, else 76.
int missingFileError(const std::string& path) {
  struct stat info;
  return statusOf(parentOf(path), info) && S_ISDIR(info.st_mode) ? 53 : 76;
}

// A file is created or removed in the directory of path: one without write bits
// refuses, for root too.
void checkDirectoryWritable(const std::string& path) {
  struct stat info;
  if (!statusOf(parentOf(path), info)) fail(76);
  if (grantsNoWrite(info)) fail(75);
}

// What putting the replacement in place takes; its descriptor goes with it.
PlacementJob placementOf(Replacement& replacement) {
  PlacementJob work;
  work.descriptor = replacement.descriptor.release();
  work.mode = replacement.mode;
  work.owner = replacement.owner;
  work.group = replacement.group;
  work.temporary = replacement.temporary;
  work.target = replacement.target;
  return work;
}

// The descriptors of open files that are not regular files (a named pipe, a
// device): opening or reading one may wait for as long as its other end
// pleases, so the screen is drawn first and shows what is awaited. Files are
// opened also by the threads that work ahead.
struct FilesThatMayWait {
  std::mutex lock;
  std::vector<int> descriptors;
  std::atomic<bool> any{false};
};

FilesThatMayWait& filesThatMayWait() {
  static FilesThatMayWait files;
  return files;
}

void noteFileThatMayWait(int descriptor) {
  FilesThatMayWait& files = filesThatMayWait();
  std::lock_guard<std::mutex> held(files.lock);
  files.descriptors.push_back(descriptor);
  files.any = true;
}

bool mayWaitOn(int descriptor) {
  FilesThatMayWait& files = filesThatMayWait();
  if (!files.any.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> held(files.lock);
  return std::find(files.descriptors.begin(), files.descriptors.end(), descriptor) !=
         files.descriptors.end();
}

void forgetFileThatMayWait(int descriptor) {
  FilesThatMayWait& files = filesThatMayWait();
  if (!files.any.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> held(files.lock);
  std::erase(files.descriptors, descriptor);
  files.any = !files.descriptors.empty();
}

// Read once: setting the mask, even for a moment to read it, would apply to
// whatever another thread makes meanwhile, and nothing changes it later.
mode_t currentUmask() {
  static const mode_t mask = [] {
    const mode_t found = umask(0);
    umask(found);
    return found;
  }();
  return mask;
}

// A directory entry as Disk::entryOf names it: the directory's device and
// inode, and the last component of the path in small letters.
std::string entryKey(const struct stat& directoryInfo, const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  std::string key = std::to_string(directoryInfo.st_dev) + ":" +
                    std::to_string(directoryInfo.st_ino) + "/" +
                    (slash == std::string::npos ? path : path.substr(slash + 1));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// The rename made durable with its directory. A directory this user may not
// open cannot be synced, which endangers neither file; a fault syncing it is
// reported, and a directory gone meanwhile is missing.
void syncDirectoryAt(Disk& disk, const std::string& directory) {
  int number = hostOpen(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (number < 0) {
    if (errno == EACCES || errno == EPERM) return;
    fail(errorForLookup(errno));
  }
  Descriptor descriptor(disk, number);
  if (!hostSync(number)) fail(errorForFault(errno));
  descriptor.close();
}

}  // namespace

std::string PosixDisk::identityOf(const std::string& name) {
  return resolveHostPath(name);
}

OpenedFile PosixDisk::open(const std::string& name, DiskAccess access) {
  std::string path = resolveHostPath(name);
  struct stat info;
  bool mayWait = false;
  if (statusOf(path, info)) {
    if (S_ISDIR(info.st_mode)) fail(75);
    if (access != DiskAccess::write && grantsNoRead(info)) fail(75);
    if (access != DiskAccess::read && grantsNoWrite(info)) fail(75);
    mayWait = !S_ISREG(info.st_mode);
  } else if (access != DiskAccess::read) {
    checkDirectoryWritable(path);
  }

  int flags = O_RDONLY;
  if (access == DiskAccess::write) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (access == DiskAccess::readWrite) flags = O_RDWR | O_CREAT;
  int number;
  if (mayWait) {
    WaitOnFile wait;
    number = hostOpen(path.c_str(), flags, 0666);
  } else {
    number = hostOpen(path.c_str(), flags, 0666);
  }
  if (number < 0) {
    const int error = errno;
    if (error == ENOENT && access == DiskAccess::read) fail(missingFileError(path));
    fail(errorForOpen(error, access));
  }
  Descriptor descriptor(*this, number);
  if (mayWait) noteFileThatMayWait(number);
  return OpenedFile{std::move(descriptor), std::move(path)};
}

long PosixDisk::read(int descriptor, char* buffer, long size) {
  long count;
  if (mayWaitOn(descriptor)) {
    WaitOnFile wait;
    count = hostRead(descriptor, buffer, size);
  } else {
    count = hostRead(descriptor, buffer, size);
  }
  if (count < 0) fail(errorForFault(errno));
  return count;
}

void PosixDisk::write(int descriptor, const char* data, long size) {
  bool written;
  if (mayWaitOn(descriptor)) {
    WaitOnFile wait;  // a pipe whose reader is slow
    written = hostWrite(descriptor, data, size);
  } else {
    written = hostWrite(descriptor, data, size);
  }
  if (!written) fail(errorForFault(errno));
}

long PosixDisk::length(int descriptor) {
  struct stat info;
  if (!hostLength(descriptor, info)) fail(errorForFault(errno));
  return static_cast<long>(info.st_size);
}

void PosixDisk::setLength(int descriptor, long length) {
  if (!hostSetLength(descriptor, static_cast<off_t>(length))) fail(errorForFault(errno));
}

void PosixDisk::seek(int descriptor, long position) {
  if (!hostSeek(descriptor, static_cast<off_t>(position))) fail(errorForFault(errno));
}

void PosixDisk::close(int descriptor) {
  forgetFileThatMayWait(descriptor);
  if (!hostClose(descriptor)) fail(errorForFault(errno));
}

void PosixDisk::remove(const std::string& name) {
  std::string path = resolveHostPath(name);
  struct stat info;
  if (!hostLinkStatus(path.c_str(), info)) {
    fail(errno == ENOENT ? missingFileError(path) : errorForLookup(errno));
  }
  if (S_ISDIR(info.st_mode)) fail(75);
  if (S_ISREG(info.st_mode) && grantsNoWrite(info)) fail(75);
  checkDirectoryWritable(path);
  if (!hostRemove(path.c_str())) {
    const int error = errno;
    fail(error == ENOENT ? missingFileError(path) : errorForOpen(error, DiskAccess::read));
  }
}

Replacement PosixDisk::beginReplacement(const std::string& name) {
  std::string target = resolveHostPath(name);
  struct stat info;
  // A listing that is a link is written where the link leads, as writing it in
  // place would; only the link's target is replaced.
  bool exists = hostLinkStatus(target.c_str(), info);
  if (!exists && errno != ENOENT) fail(errorForLookup(errno));
  if (exists && S_ISLNK(info.st_mode)) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    exists = statusOf(target, info);
  }

  Replacement replacement;
  // The new file takes the old one's permission bits and owner, read now and
  // from the one status that found it: a listing is never widened by a second
  // look that fails or says it is gone.
  if (exists) {
    if (S_ISDIR(info.st_mode) || grantsNoWrite(info)) fail(75);
    // Someone else's listing that this user may not write stays theirs.
    if (!hostMayWrite(target.c_str())) fail(errorForOpen(errno, DiskAccess::write));
    replacement.mode = info.st_mode & 07777;
    replacement.owner = static_cast<long>(info.st_uid);
    replacement.group = static_cast<long>(info.st_gid);
  } else {
    replacement.mode = 0666 & ~currentUmask();
  }
  std::string directory = parentOf(target);
  if (!statusOf(directory, info) || !S_ISDIR(info.st_mode)) fail(76);
  if (grantsNoWrite(info)) fail(75);
  replacement.entry = entryKey(info, target);

  // Created exclusively under a unique name, so that no other file is touched,
  // and remembered before a signal can end the run and leave it behind. One
  // that cannot be remembered is not kept: too many files written aside.
  std::string temporary = joinPath(directory, ".lumov-XXXXXX");
  int number;
  int error;
  bool remembered = false;
  {
    SignalsHeld held;
    number = hostCreateTemporary(temporary);
    error = errno;
    if (number >= 0) {
      remembered = rememberTemporary(temporary);
      if (!remembered) {
        hostClose(number);
        hostRemove(temporary.c_str());
      }
    }
  }
  if (number < 0) fail(errorForOpen(error, DiskAccess::write));
  if (!remembered) fail(67);
  replacement.descriptor = Descriptor(*this, number);
  replacement.temporary = std::move(temporary);
  replacement.target = std::move(target);
  replacement.directory = std::move(directory);
  return replacement;
}

void PosixDisk::finishReplacement(Replacement& replacement) {
  putInPlace(replacement);
  syncDirectory(replacement.directory);
}

// So that its fsync, soon after, finds most of it written. Outside the fault
// seam: a failure here changes nothing, and the call is made on the threads
// that write listings, in no fixed order with the program's own calls.
void PosixDisk::beginWritingOut(Replacement& replacement) noexcept {
  if (replacement.descriptor.isOpen()) {
    startWritingOut(replacement.descriptor.number());
  }
}

// The descriptor goes to the threads that put listings in place, which make
// the file durable at once, and rename it once it is released (placeLater,
// putInPlace).
void PosixDisk::startMakingDurable(Replacement& replacement) noexcept {
  if (replacement.placement != 0 || !replacement.descriptor.isOpen()) return;
  PlacementJob work = placementOf(replacement);
  replacement.placement = queuePlacement(work);
  // Without a ticket it stays the program's, put in place when asked.
  if (replacement.placement == 0) replacement.descriptor = Descriptor(*this, work.descriptor);
}

void PosixDisk::placeLater(Replacement& replacement) noexcept {
  if (replacement.placement != 0) releasePlacement(replacement.placement);
}

void PosixDisk::syncDirectory(const std::string& directory) {
  syncDirectoryAt(*this, directory);
}

std::string PosixDisk::entryOf(const std::string& name) noexcept {
  try {
    const std::string path = resolveHostPath(name);
    struct stat info;
    if (hostLinkStatus(path.c_str(), info)) {
      if (S_ISLNK(info.st_mode)) return "";
    } else if (errno != ENOENT) {
      return "";
    }
    if (!hostStatus(parentOf(path).c_str(), info) || !S_ISDIR(info.st_mode)) return "";
    return entryKey(info, path);
  } catch (...) {
    return "";
  }
}

void PosixDisk::putInPlace(Replacement& replacement) {
  int failure;
  if (replacement.placement != 0) {
    failure = awaitPlacement(replacement.placement);
    replacement.placement = 0;
  } else {
    PlacementJob work = placementOf(replacement);
    failure = placeNow(work);
  }
  if (failure != 0) fail(failure);
}

void PosixDisk::abandonReplacement(Replacement& replacement) noexcept {
  if (replacement.placement != 0) {
    dropPlacement(replacement.placement);
    replacement.placement = 0;
    return;
  }
  replacement.descriptor = Descriptor();
  if (replacement.temporary.empty()) return;
  hostRemove(replacement.temporary.c_str());
  forgetTemporary(replacement.temporary);
}

FileKind PosixDisk::kindOf(const std::string& name) {
  struct stat info;
  if (!statusOf(resolveHostPath(name), info)) return FileKind::missing;
  if (S_ISREG(info.st_mode)) return FileKind::file;
  if (S_ISDIR(info.st_mode)) return FileKind::directory;
  return FileKind::other;
}

std::vector<std::string> PosixDisk::fileNames(const std::string& directory) {
  const std::string path = resolveHostPath(directory);
  std::vector<std::string> files;
  for (const std::string& name : std::vector<std::string>(directoryNames(path))) {
    struct stat info;
    if (statusOf(joinPath(path, name), info) && S_ISREG(info.st_mode)) files.push_back(name);
  }
  return files;
}

}  // namespace lumov
