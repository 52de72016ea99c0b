// The program's file names on a POSIX host, and the file operations that both
// the real host and the test host use.
#pragma once

#include <string>

#include "foundation/host.h"

namespace lumov {

// The host path of a name: "\" and "/" separate, "X:" is the directory in
// LUMOV_DRIVE_X, "." and ".." resolve on the name, and each component matches an
// existing entry without regard to letter case (exact spelling first; a missing
// one keeps its spelling). Empty name: 52; unmapped drive or missing directory: 76;
// a component the host refuses: 64.
std::string resolveHostPath(Host& host, const std::string& name);

// The run-time error number for a failed system call on a file.
int runTimeErrorForErrno(int error, HostAccess access);

HostOpened posixOpenFile(Host& host, const std::string& name, HostAccess access);
long posixReadFile(int descriptor, char* buffer, long size);
void posixWriteFile(int descriptor, const char* data, long size);
long posixFileLength(int descriptor);
void posixSetFileLength(int descriptor, long length);
void posixSeekFile(int descriptor, long position);
void posixCloseFile(int descriptor);
void posixRemoveFile(Host& host, const std::string& name);
HostReplacement posixBeginReplacement(Host& host, const std::string& name);
void posixFinishReplacement(const HostReplacement& replacement);
void posixAbandonReplacement(const HostReplacement& replacement) noexcept;

// Removes the temporary files of replacements still being written; uses only
// calls that are safe in a signal handler.
void removeTemporaryFilesFromSignal() noexcept;

}  // namespace lumov
