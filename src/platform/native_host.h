// The host this build runs on, for the entry point and the tests: the POSIX
// host, or the Windows one.
#pragma once

#ifdef _WIN32
#include "platform/windows/windows_disk.h"
#include "platform/windows/windows_host.h"
#else
#include "platform/posix_disk.h"
#include "platform/posix_host.h"
#endif

namespace lumov {

#ifdef _WIN32
using NativeHost = WindowsHost;
using NativeDisk = WindowsDisk;
#else
using NativeHost = PosixHost;
using NativeDisk = PosixDisk;
#endif

}  // namespace lumov
