#include "platform/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/portable_calls.h"
#include "platform/terminal_output.h"

namespace lumov {

namespace {

// Before each attempt: a call may wait (an open or a read of a named pipe, a
// write to one), and a resize or a continue interrupts it to be redrawn before
// the call is made again. A signal that comes while the screen is drawn asks
// once more; one that comes in the instant before the call is met by the
// timer of the wait (terminal_output.h).
void beforeAttempt() {
  for (int redrawn = 0; redrawn < 4 && redrawIfAsked(); ++redrawn) {
  }
}

// One system call on a descriptor (-1: on none), made again while a signal
// interrupts it.
template <class Call>
auto retrying(HostOperation operation, int descriptor, Call call) -> decltype(call()) {
  for (;;) {
    beforeAttempt();
    if (hostFaultDue(operation, descriptor)) {
      if (errno == EINTR) continue;
      return -1;
    }
    auto result = call();
    if (result < 0 && errno == EINTR) continue;
    return result;
  }
}

template <class Call>
auto retrying(HostOperation operation, Call call) -> decltype(call()) {
  return retrying(operation, -1, call);
}

}  // namespace

int hostOpen(const char* path, int flags, mode_t mode) {
  return retrying(HostOperation::open, [&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

std::int64_t hostRead(int descriptor, char* buffer, std::int64_t size) {
  std::int64_t done = 0;
  while (done < size) {
    beforeAttempt();
    std::int64_t wanted = size - done;
    if (hostFaultDue(HostOperation::read, descriptor)) {
      if (errno == EINTR) continue;
      if (errno != 0) return -1;
      if (wanted > 1) wanted /= 2;
    }
    ssize_t got = ::read(descriptor, buffer + done, static_cast<size_t>(wanted));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool hostWrite(int descriptor, const char* data, std::int64_t size) {
  while (size > 0) {
    beforeAttempt();
    std::int64_t wanted = size;
    if (hostFaultDue(HostOperation::write, descriptor)) {
      if (errno == EINTR) continue;
      if (errno != 0) {
        // A disk that fills in the middle of the write.
        const int error = errno;
        if (installedHostFaults()->partWritten && size > 1) {
          [[maybe_unused]] ssize_t part = ::write(descriptor, data, static_cast<size_t>(size / 2));
        }
        errno = error;
        return false;
      }
      if (wanted > 1) wanted /= 2;
    }
    ssize_t written = ::write(descriptor, data, static_cast<size_t>(wanted));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool hostSeek(int descriptor, off_t position) {
  return retrying(HostOperation::seek, descriptor,
                  [&] { return ::lseek(descriptor, position, SEEK_SET); }) >= 0;
}

bool hostDescriptorStatus(int descriptor, struct stat& info) {
  return retrying(HostOperation::length, descriptor, [&] { return ::fstat(descriptor, &info); }) ==
         0;
}

bool hostSetLength(int descriptor, off_t length) {
  return retrying(HostOperation::setLength, descriptor,
                  [&] { return ::ftruncate(descriptor, length); }) == 0;
}

bool hostClose(int descriptor) {
  int injected = hostFaultDue(HostOperation::close, descriptor) ? errno : 0;
  // Never made again: the descriptor is gone even when close reports EINTR, and
  // its number may already belong to another file.
  int result = ::close(descriptor);
  if (injected != 0 && injected != EINTR) {
    errno = injected;
    return false;
  }
  return result == 0 || errno == EINTR;
}

bool hostSync(int descriptor) {
  return retrying(HostOperation::sync, descriptor, [&] { return ::fsync(descriptor); }) == 0;
}

int hostCreateTemporary(std::string& templ) {
  const std::string pattern = templ;
  return retrying(HostOperation::createTemporary, [&] {
    templ = pattern;  // a failed attempt may have changed it
    return makeTemporaryFile(templ.data());
  });
}

bool hostRename(const char* from, const char* to) {
  return retrying(HostOperation::rename, [&] { return ::rename(from, to); }) == 0;
}

bool hostRemove(const char* path) {
  return retrying(HostOperation::remove, [&] { return ::unlink(path); }) == 0;
}

bool hostChangeMode(int descriptor, mode_t mode) {
  return retrying(HostOperation::changeMode, descriptor,
                  [&] { return ::fchmod(descriptor, mode); }) == 0;
}

bool hostStatus(const char* path, struct stat& info) {
  return retrying(HostOperation::status, [&] { return ::stat(path, &info); }) == 0;
}

bool hostLinkStatus(const char* path, struct stat& info) {
  return retrying(HostOperation::status, [&] { return ::lstat(path, &info); }) == 0;
}

int hostOpenAt(int directory, const char* name, int flags, mode_t mode) {
  return retrying(HostOperation::open,
                  [&] { return ::openat(directory, name, flags | O_CLOEXEC, mode); });
}

bool hostStatusAt(int directory, const char* name, struct stat& info) {
  return retrying(HostOperation::status,
                  [&] { return ::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW); }) == 0;
}

bool hostReadLink(int directory, const char* name, std::string& target) {
  // A link's size may be told as 0 (some file systems do): read until it fits.
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = retrying(HostOperation::status, [&] {
      return ::readlinkat(directory, name, buffer.data(), buffer.size());
    });
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool hostMayWrite(int directory, const char* name) {
  return retrying(HostOperation::status,
                  [&] { return ::faccessat(directory, name, W_OK, AT_EACCESS); }) == 0;
}

bool hostRemoveAt(int directory, const char* name) {
  return retrying(HostOperation::remove, [&] { return ::unlinkat(directory, name, 0); }) == 0;
}

namespace {

// One attempt at listing an open directory, through a descriptor of its own,
// which the listing owns: the one given may be held only for looking names up.
// 0, or -1 with errno set.
int listOnce(int directory, std::vector<std::string>& names) {
  names.clear();
  const int own = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return -1;
  DIR* listing = ::fdopendir(own);
  if (listing == nullptr) {
    const int error = errno;
    ::close(own);
    errno = error;
    return -1;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    names.emplace_back(name);
  }
  ::closedir(listing);
  if (error == 0) return 0;
  names.clear();
  errno = error;
  return -1;
}

}  // namespace

bool hostListDirectory(int directory, std::vector<std::string>& names) {
  names.clear();
  return retrying(HostOperation::listDirectory, [&] { return listOnce(directory, names); }) == 0;
}

}  // namespace lumov
