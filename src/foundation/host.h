// What the program needs from its host: environment, command line, clock, files,
// screen and keyboard. Everything above this layer is host-free.
#pragma once

#include <string>

#include "foundation/clock.h"
#include "foundation/screen.h"

namespace lumov {

enum class HostAccess {
  read,       // an existing file, from its first byte
  write,      // created, or emptied when it exists
  readWrite,  // created empty when missing, for reading and writing
};

struct HostOpened {
  int descriptor = -1;
  std::string path;  // the host path the name resolved to
};

struct HostReplacement {
  int descriptor = -1;
  std::string temporaryPath;  // written aside, in the target's directory
  std::string targetPath;
};

// Every file operation raises RunTimeError with the run-time error number of its
// failure (the `where` text may be left empty for the caller to fill in).
class Host {
 public:
  virtual ~Host() = default;

  virtual std::string environmentValue(const std::string& name) = 0;  // "" when unset
  virtual std::string commandLineText() = 0;  // the arguments joined by single blanks
  virtual ClockReading clockReading() = 0;

  virtual HostOpened openFile(const std::string& name, HostAccess access) = 0;
  virtual long readFile(int descriptor, char* buffer, long size) = 0;  // 0 at the end
  virtual void writeFile(int descriptor, const char* data, long size) = 0;
  virtual long fileLength(int descriptor) = 0;
  virtual void setFileLength(int descriptor, long length) = 0;
  virtual void seekFile(int descriptor, long position) = 0;
  virtual void closeFile(int descriptor) = 0;
  virtual void removeFile(const std::string& name) = 0;
  // An existing target that is a directory or read-only: 75, nothing created.
  virtual HostReplacement beginReplacement(const std::string& name) = 0;
  // Makes the written file durable and renames it over the target; a failure
  // closes and removes the temporary file as well, leaving the target as it was.
  virtual void finishReplacement(const HostReplacement& replacement) = 0;
  // Closes and removes the temporary file; never raises.
  virtual void abandonReplacement(const HostReplacement& replacement) noexcept = 0;

  // The grid changed; the host may draw it later (throttled).
  virtual void screenChanged(const Screen& screen) = 0;
  // A moment of the screen log: "clear" (before clearing) or "key" (before a wait).
  virtual void screenEvent(const Screen& screen, const char* event) = 0;
  // One keystroke or "" when none; with wait, blocks until one comes, but returns
  // "" at once when input is exhausted.
  virtual std::string readKeystroke(bool wait) = 0;
  virtual void soundBell() = 0;
};

Host& host();
void setHost(Host& newHost);

}  // namespace lumov
