// The host's file system calls, as the POSIX disk makes them: a call interrupted
// by a signal is made again, and a short read or write is continued, so neither
// is ever a failure. Failures return -1 (or false) with errno set. Tests inject
// faults here.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_faults.h"

namespace lumov {

int hostOpen(const char* path, int flags, mode_t mode);
// Reads until size bytes or the end of the file; the count, or -1.
std::int64_t hostRead(int descriptor, char* buffer, std::int64_t size);
// Writes all of it; false on failure (a write that takes nothing is ENOSPC).
bool hostWrite(int descriptor, const char* data, std::int64_t size);
bool hostSeek(int descriptor, off_t position);
bool hostDescriptorStatus(int descriptor, struct stat& info);  // fstat, counted as length
bool hostSetLength(int descriptor, off_t length);
// The descriptor is gone afterwards whatever the result; an interrupted close
// is no failure.
bool hostClose(int descriptor);
bool hostSync(int descriptor);
// templ ends in XXXXXX; the descriptor, or -1.
int hostCreateTemporary(std::string& templ);
bool hostRename(const char* from, const char* to);
bool hostRemove(const char* path);
bool hostChangeMode(int descriptor, mode_t mode);
bool hostStatus(const char* path, struct stat& info);      // stat
bool hostLinkStatus(const char* path, struct stat& info);  // lstat, counted as status

// The same relative to an open directory (AT_FDCWD: the working directory).
int hostOpenAt(int directory, const char* name, int flags, mode_t mode);  // openat, as open
// fstatat of the entry itself, a link not followed; counted as status.
bool hostStatusAt(int directory, const char* name, struct stat& info);
// What a link holds (readlinkat), counted as status.
bool hostReadLink(int directory, const char* name, std::string& target);
bool hostMayWrite(int directory, const char* name);  // faccessat W_OK, as status
bool hostRemoveAt(int directory, const char* name);  // unlinkat, as remove
// Every name of an open directory but "." and "..", or false: a listing cut
// short by an error is a failure, never a shorter list.
bool hostListDirectory(int directory, std::vector<std::string>& names);

}  // namespace lumov
