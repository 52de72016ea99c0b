#include "platform/posix_disk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "platform/host_errors.h"
#include "platform/host_names.h"
#include "platform/pending_temporaries.h"
#include "platform/portable_calls.h"
#include "platform/system_calls.h"
#include "platform/terminal_output.h"

namespace lumov {

// Files past 2 GiB on every host: 32-bit hosts are built with
// _FILE_OFFSET_BITS=64.
static_assert(sizeof(off_t) >= 8, "off_t narrower than 64 bits");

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
  return statusOf(parentOf(path), info) && S_ISDIR(info.st_mode) ? errorNumber::fileNotFound
                                                                 : errorNumber::pathNotFound;
}

// A file is created or removed in the directory found: one without write bits
// refuses, for root too. The directory's status.
struct stat checkDirectoryWritable(const FoundName& found) {
  struct stat info;
  if (!hostStatusAt(found.directory.number(), ".", info)) fail(errorForLookup(errno));
  if (grantsNoWrite(info)) fail(errorNumber::pathFileAccessError);
  return info;
}

// A name looked up and the entry at its end examined on the same directory
// descriptor.
struct FoundEntry {
  FoundName name;
  bool exists = false;
  struct stat info {};
};

// The entry a name leads to, a link on the way followed under the link rule.
// A link put at its end since the lookup looked there is looked up again.
FoundEntry findEntry(const std::string& name) {
  for (int lookups = 1;; ++lookups) {
    FoundEntry entry{findHostName(name)};
    const FoundName& found = entry.name;
    entry.exists = hostStatusAt(found.directory.number(), found.leaf.c_str(), entry.info);
    if (!entry.exists && errno != ENOENT) fail(errorForLookup(errno));
    if (!entry.exists || !S_ISLNK(entry.info.st_mode)) return entry;
    if (lookups == 4) fail(errorForLookup(ELOOP));
  }
}

// Whether a file may be opened so: a directory, a file without the read or
// write permission asked for, and a file that is no regular file when only
// one is wanted are 75, and so is a new file in a directory without write
// permission. Whether opening it may wait (it is no regular file).
bool checkOpening(const FoundEntry& entry, DiskAccess access) {
  const bool reading = isReading(access);
  const struct stat& info = entry.info;
  if (!entry.exists) {
    if (!reading) checkDirectoryWritable(entry.name);
    return false;
  }
  if (S_ISDIR(info.st_mode)) fail(errorNumber::pathFileAccessError);
  if (access != DiskAccess::write && grantsNoRead(info)) fail(errorNumber::pathFileAccessError);
  if (!reading && grantsNoWrite(info)) fail(errorNumber::pathFileAccessError);
  const bool mayWait = !S_ISREG(info.st_mode);
  if (mayWait && access == DiskAccess::readRegular) fail(errorNumber::pathFileAccessError);
  return mayWait;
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
  std::lock_guard<std::mutex> locked(files.lock);
  files.descriptors.push_back(descriptor);
  files.any = true;
}

bool mayWaitOn(int descriptor) {
  FilesThatMayWait& files = filesThatMayWait();
  if (!files.any.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> locked(files.lock);
  return std::find(files.descriptors.begin(), files.descriptors.end(), descriptor) !=
         files.descriptors.end();
}

void forgetFileThatMayWait(int descriptor) {
  FilesThatMayWait& files = filesThatMayWait();
  if (!files.any.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> locked(files.lock);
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

// The file key of a place (Disk::fileKeyOfPlace): the directory's device and
// inode, and the last component of the path in small letters.
std::string keyOfPlace(const struct stat& directoryInfo, const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return lowerCase(std::to_string(directoryInfo.st_dev) + ":" +
                   std::to_string(directoryInfo.st_ino) + "/" +
                   (slash == std::string::npos ? path : path.substr(slash + 1)));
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

// The file written aside was made by its path: it must be in the directory
// the lookup examined, so that no link put on the way since (by a user whose
// links are not followed) has it made elsewhere. Abandoned otherwise.
void checkMadeIn(Disk& disk, Replacement& replacement, const HeldDirectory& directory) {
  const std::string& temporary = replacement.temporary;
  const std::string name = temporary.substr(temporary.rfind('/') + 1);
  struct stat there;
  struct stat made;
  int failure = 0;
  if (!hostStatusAt(directory.number(), name.c_str(), there)) {
    failure = errorForLookup(errno);
  } else if (!hostDescriptorStatus(replacement.descriptor.number(), made)) {
    failure = errorForFault(errno);
  } else if (there.st_dev != made.st_dev || there.st_ino != made.st_ino) {
    failure = errorNumber::pathFileAccessError;
  }
  if (failure == 0) return;
  disk.abandonReplacement(replacement);
  fail(failure);
}

// A failure names the file it concerns and the host path that name leads to.
void nameFailedFile(RunTimeError& error, const std::string& name) {
  if (!error.name.empty()) return;
  error.name = name;
  error.hostPath = hostPathOf(name);
}

// Removes the file found (a link at the end itself, as unlink does); info is
// its status before.
void removeHostFile(const FoundName& found, struct stat& info) {
  const int directory = found.directory.number();
  if (!hostStatusAt(directory, found.leaf.c_str(), info)) {
    fail(errno == ENOENT ? missingFileError(found.followed) : errorForLookup(errno));
  }
  if (S_ISDIR(info.st_mode)) fail(errorNumber::pathFileAccessError);
  if (S_ISREG(info.st_mode) && grantsNoWrite(info)) fail(errorNumber::pathFileAccessError);
  checkDirectoryWritable(found);
  if (!hostRemoveAt(directory, found.leaf.c_str())) {
    const int error = errno;
    fail(error == ENOENT ? missingFileError(found.followed)
                         : errorForOpen(error, DiskAccess::read));
  }
}

}  // namespace

std::string PosixDisk::fileKeyAsOpened(const std::string& name) try {
  return resolveHostPath(name);
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

// Kept whole: one case for each access.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
OpenedFile PosixDisk::open(const std::string& name, DiskAccess access) try {
  FoundEntry entry = findEntry(name);
  const FoundName& found = entry.name;
  const bool reading = isReading(access);
  const bool mayWait = checkOpening(entry, access);

  int flags = O_RDONLY;
  if (access == DiskAccess::write) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (access == DiskAccess::readWrite) flags = O_RDWR | O_CREAT;
  // Never through a link: one put there since the lookup is refused (ELOOP).
  flags |= O_NOFOLLOW;
  // What was a regular file a moment ago may be a pipe now: never waited for.
  if (access == DiskAccess::readRegular) flags |= O_NONBLOCK;
  const int directory = found.directory.number();
  int number;
  if (mayWait) {
    WaitOnFile wait;
    number = hostOpenAt(directory, found.leaf.c_str(), flags, 0666);
  } else {
    number = hostOpenAt(directory, found.leaf.c_str(), flags, 0666);
  }
  if (number < 0) {
    const int error = errno;
    if (error == ENOENT && reading) fail(missingFileError(found.followed));
    fail(errorForOpen(error, access));
  }
  Descriptor descriptor(*this, number);
  if (access == DiskAccess::readRegular) {
    struct stat opened;
    if (!hostDescriptorStatus(number, opened)) fail(errorForFault(errno));
    if (!S_ISREG(opened.st_mode)) fail(errorNumber::pathFileAccessError);
  }
  if (access == DiskAccess::readWrite) takeFromOldFile(number, name);
  if (mayWait) noteFileThatMayWait(number);
  // On this host the file key as opened is the host path.
  return OpenedFile{std::move(descriptor), std::string(found.path), mayWait,
                    std::string(found.path)};
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

std::int64_t PosixDisk::read(int descriptor, char* buffer, std::int64_t size) {
  std::int64_t count;
  if (mayWaitOn(descriptor)) {
    WaitOnFile wait;
    count = hostRead(descriptor, buffer, size);
  } else {
    count = hostRead(descriptor, buffer, size);
  }
  if (count < 0) fail(errorForFault(errno));
  return count;
}

void PosixDisk::write(int descriptor, const char* data, std::int64_t size) {
  bool written;
  if (mayWaitOn(descriptor)) {
    WaitOnFile wait;  // a pipe whose reader is slow
    written = hostWrite(descriptor, data, size);
  } else {
    written = hostWrite(descriptor, data, size);
  }
  if (!written) fail(errorForFault(errno));
}

std::int64_t PosixDisk::length(int descriptor) {
  struct stat info;
  if (!hostDescriptorStatus(descriptor, info)) fail(errorForFault(errno));
  return static_cast<std::int64_t>(info.st_size);
}

void PosixDisk::setLength(int descriptor, std::int64_t length) {
  if (!hostSetLength(descriptor, static_cast<off_t>(length))) fail(errorForFault(errno));
}

void PosixDisk::seek(int descriptor, std::int64_t position) {
  if (!hostSeek(descriptor, static_cast<off_t>(position))) fail(errorForFault(errno));
}

void PosixDisk::close(int descriptor) {
  forgetFileThatMayWait(descriptor);
  if (!hostClose(descriptor)) fail(errorForFault(errno));
}

void PosixDisk::remove(const std::string& name) try {
  struct stat info;
  removeHostFile(findHostName(name, true), info);
  // A link or another kind of file leaves nothing to take.
  if (!S_ISREG(info.st_mode)) return;
  removed_ = OldFile{name, info.st_mode & 07777, info.st_uid, info.st_gid};
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

// A file opened for appending under the name of one removed, made anew (the
// old log may have been spelled otherwise; the new one is made as named).
// Only a file this process made (its own and still empty) takes anything: one
// someone else made meanwhile stays as they made it. Root gives it the old
// owner; anyone else may at least give it the old group, when it is theirs.
void PosixDisk::takeFromOldFile(int descriptor, const std::string& name) {
  if (!removed_ || removed_->name != name) return;
  const OldFile& old = *removed_;
  struct stat info;
  if (!hostDescriptorStatus(descriptor, info)) fail(errorForFault(errno));
  if (info.st_uid == geteuid() && info.st_size == 0) {
    if (old.owner != info.st_uid || old.group != info.st_gid) {
      if (fchown(descriptor, old.owner, old.group) != 0) {
        [[maybe_unused]] int ignored = fchown(descriptor, static_cast<uid_t>(-1), old.group);
      }
    }
    // After the owner, whose change may clear the set-user and set-group bits.
    if (!hostChangeMode(descriptor, old.mode)) fail(errorForFault(errno));
  }
  removed_.reset();
}

Replacement PosixDisk::beginReplacement(const std::string& name) try {
  // A listing that is a link is written where the link leads, as writing it in
  // place would; only the link's target is replaced (the lookup follows a link
  // of this user or root only).
  FoundEntry entry = findEntry(name);
  const FoundName& found = entry.name;
  std::string target = found.followed;
  const struct stat& info = entry.info;
  const bool exists = entry.exists;

  Replacement replacement;
  // The new file takes the old one's permission bits and owner, read now and
  // from the one status that found it: a listing is never widened by a second
  // look that fails or says it is gone.
  if (exists) {
    if (S_ISDIR(info.st_mode) || grantsNoWrite(info)) fail(errorNumber::pathFileAccessError);
    // Someone else's listing that this user may not write stays theirs.
    if (!hostMayWrite(found.directory.number(), found.leaf.c_str())) {
      fail(errorForOpen(errno, DiskAccess::write));
    }
    replacement.mode = info.st_mode & 07777;
    replacement.owner = static_cast<std::int64_t>(info.st_uid);
    replacement.group = static_cast<std::int64_t>(info.st_gid);
  } else {
    replacement.mode = 0666 & ~currentUmask();
  }
  std::string directory = parentOf(target);
  replacement.keyOfPlace = keyOfPlace(checkDirectoryWritable(found), target);

  // Created exclusively under a unique name, so that no other file is touched,
  // and remembered before a signal can end the run and leave it behind. One
  // that cannot be remembered is not kept: too many files written aside.
  std::string temporary = joinPath(directory, ".lumov-XXXXXX");
  int number;
  int error;
  bool remembered = false;
  {
    BlockedSignals blocked;
    if (!beginCreatingTemporary()) fail(errorNumber::tooManyFiles);
    number = hostCreateTemporary(temporary);
    error = errno;
    if (number >= 0) {
      remembered = rememberTemporary(temporary);
      if (!remembered) {
        hostClose(number);
        hostRemove(temporary.c_str());
      }
    }
    endCreatingTemporary();
  }
  if (number < 0) fail(errorForOpen(error, DiskAccess::write));
  if (!remembered) fail(errorNumber::tooManyFiles);
  replacement.descriptor = Descriptor(*this, number);
  replacement.temporary = std::move(temporary);
  checkMadeIn(*this, replacement, found.directory);
  replacement.keyAsOpened = target;
  replacement.target = std::move(target);
  replacement.directory = std::move(directory);
  return replacement;
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

// fsync, permission bits, owner, close. Made on the threads that convert
// directories as on the program's own.
void PosixDisk::makeDurable(Replacement& replacement) {
  const int descriptor = replacement.descriptor.release();
  int failure = 0;
  if (!hostSync(descriptor)) failure = errorForFault(errno);
  if (failure == 0 && !hostChangeMode(descriptor, static_cast<mode_t>(replacement.mode))) {
    failure = errorForFault(errno);
  }
  if (failure == 0 && replacement.owner >= 0 &&
      (static_cast<uid_t>(replacement.owner) != geteuid() ||
       static_cast<gid_t>(replacement.group) != getegid())) {
    // Only root may give a file away; for anyone else the owner is this user.
    [[maybe_unused]] int ignored = fchown(descriptor, static_cast<uid_t>(replacement.owner),
                                          static_cast<gid_t>(replacement.group));
  }
  if (!hostClose(descriptor) && failure == 0) failure = errorForFault(errno);
  if (failure != 0) fail(failure);
}

// The old listing held by a descriptor of its own, outside the fault seam:
// holding it only defers the freeing of its blocks, so a failure to open it
// changes nothing but how long the rename takes.
OldListing PosixDisk::putInPlace(Replacement& replacement) {
  const std::string temporary = std::move(replacement.temporary);
  replacement.temporary.clear();
  const int old = openReference(replacement.target.c_str());
  OldListing oldListing = old >= 0 ? OldListing(*this, old) : OldListing();
  int failure = 0;
  if (!hostRename(temporary.c_str(), replacement.target.c_str())) {
    failure = errorForOpen(errno, DiskAccess::write);
    hostRemove(temporary.c_str());
  }
  forgetTemporary(temporary);
  if (failure != 0) fail(failure);  // the old listing let go of as it goes
  return oldListing;
}

void PosixDisk::letGo(int descriptor) noexcept {
  ::close(descriptor);
}

void PosixDisk::syncDirectory(const std::string& directory) {
  syncDirectoryAt(*this, directory);
}

std::string PosixDisk::fileKeyOfPlace(const std::string& name) noexcept {
  try {
    const std::string path = resolveHostPath(name);
    struct stat info;
    if (hostLinkStatus(path.c_str(), info)) {
      if (S_ISLNK(info.st_mode)) return "";
    } else if (errno != ENOENT) {
      return "";
    }
    if (!hostStatus(parentOf(path).c_str(), info) || !S_ISDIR(info.st_mode)) return "";
    return keyOfPlace(info, path);
  } catch (...) {
    return "";
  }
}

// The file key of a file: its device and inode.
std::string PosixDisk::fileKey(const std::string& name) noexcept {
  try {
    const std::string path = resolveHostPath(name);
    struct stat info;
    if (hostStatus(path.c_str(), info)) {
      return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    if (errno == ENOENT && !hostLinkStatus(path.c_str(), info) && errno == ENOENT) return "";
    return "?";
  } catch (...) {
    return "?";
  }
}

void PosixDisk::abandonReplacement(Replacement& replacement) noexcept {
  replacement.descriptor = Descriptor();
  if (replacement.temporary.empty()) return;
  hostRemove(replacement.temporary.c_str());
  forgetTemporary(replacement.temporary);
  replacement.temporary.clear();
}

// Outside the fault seam: a hint that changes nothing but what is drawn first.
bool PosixDisk::mayWaitToOpen(const std::string& name) noexcept {
  try {
    struct stat info;
    return ::stat(resolveHostPath(name).c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
  } catch (...) {
    return false;
  }
}

FileKind PosixDisk::kindOf(const std::string& name) try {
  struct stat info;
  if (!statusOf(resolveHostPath(name), info)) return FileKind::missing;
  if (S_ISREG(info.st_mode)) return FileKind::file;
  if (S_ISDIR(info.st_mode)) return FileKind::directory;
  return FileKind::other;
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

std::vector<std::string> PosixDisk::fileNames(const std::string& directory) try {
  const FoundName found = findHostName(directory);
  const std::string& path = found.path;
  const int number = hostOpenAt(found.directory.number(), found.leaf.c_str(),
                                lookupDirectoryFlags() | O_NOFOLLOW, 0);
  if (number < 0) fail(errorForLookup(errno));
  const HeldDirectory listed(number);
  std::vector<std::string> files;
  const DirectoryNames names = directoryNames(listed.number());
  for (const std::string& name : *names) {
    struct stat info;
    if (statusOf(joinPath(path, name), info) && S_ISREG(info.st_mode)) files.push_back(name);
  }
  return files;
} catch (RunTimeError& error) {
  nameFailedFile(error, directory);
  throw;
}

namespace {

// Whether this user may write the path, as the host answers it for the
// checks; a check is no operation of the run, and outside the fault seam.
bool userMayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The status a change looks at: a replacement's through its link, as
// beginReplacement follows it; false when the name is not there.
bool statusForChange(std::string& path, DiskChange change, struct stat& info) {
  if (change == DiskChange::create || change == DiskChange::append) return statusOf(path, info);
  const bool exists = hostLinkStatus(path.c_str(), info);
  if (!exists && errno != ENOENT) fail(errorForLookup(errno));
  if (!exists || change != DiskChange::replace || !S_ISLNK(info.st_mode)) return exists;
  if (char* real = realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  return statusOf(path, info);
}

// An existing file: what opening it, or removing it, refuses.
void checkFileForChange(const std::string& path, const struct stat& info, DiskChange change) {
  if (S_ISDIR(info.st_mode)) fail(errorNumber::pathFileAccessError);
  if (change == DiskChange::append && grantsNoRead(info)) fail(errorNumber::pathFileAccessError);
  const bool removesOnly = change == DiskChange::remove;
  if ((!removesOnly || S_ISREG(info.st_mode)) && grantsNoWrite(info))
    fail(errorNumber::pathFileAccessError);
  if (!removesOnly && !userMayWrite(path)) fail(errorForOpen(errno, DiskAccess::write));
}

// A file created, written aside or removed in the directory of path.
void checkDirectoryForChange(const std::string& path) {
  const std::string directory = parentOf(path);
  struct stat info;
  if (!statusOf(directory, info) || !S_ISDIR(info.st_mode)) fail(errorNumber::pathNotFound);
  if (grantsNoWrite(info)) fail(errorNumber::pathFileAccessError);
  if (!userMayWrite(directory)) fail(errorForOpen(errno, DiskAccess::write));
}

}  // namespace

// The checks open, beginReplacement and remove make before they change
// anything, and the host's own answer to whether this user may write.
void PosixDisk::checkChange(const std::string& name, DiskChange change) try {
  std::string path = resolveHostPath(name);
  struct stat info;
  const bool exists = statusForChange(path, change, info);
  if (!exists && change == DiskChange::remove) fail(missingFileError(path));
  if (exists) checkFileForChange(path, info, change);
  if (!exists || change == DiskChange::replace || change == DiskChange::remove) {
    checkDirectoryForChange(path);
  }
} catch (RunTimeError& error) {
  nameFailedFile(error, name);
  throw;
}

std::string PosixDisk::hostPathOf(const std::string& name) noexcept {
  return lumov::hostPathOf(name);
}

}  // namespace lumov
