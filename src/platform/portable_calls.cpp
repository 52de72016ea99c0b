#include "platform/portable_calls.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform_features.h"

namespace lumov {

int openReference(const char* path) noexcept {
#if LUMOV_HAVE_O_PATH
  return ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
  // Opened for reading: a file this user may not read is simply not held.
  return ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
}

int lookupDirectoryFlags() noexcept {
#if LUMOV_HAVE_O_PATH
  return O_PATH | O_DIRECTORY;
#elif defined(O_SEARCH)
  return O_SEARCH | O_DIRECTORY;
#else
  return O_RDONLY | O_DIRECTORY;
#endif
}

int makeTemporaryFile(char* templ) noexcept {
#if LUMOV_HAVE_MKOSTEMP
  return ::mkostemp(templ, O_CLOEXEC);
#else
  // The program starts no other program, so nothing can inherit the
  // descriptor between the two calls.
  const int descriptor = ::mkstemp(templ);
  if (descriptor >= 0) ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return descriptor;
#endif
}

timespec modificationTime(const struct stat& info) noexcept {
#if LUMOV_HAVE_STAT_MTIM
  return info.st_mtim;
#else
  timespec time{};
  time.tv_sec = info.st_mtime;
  return time;
#endif
}

}  // namespace lumov
