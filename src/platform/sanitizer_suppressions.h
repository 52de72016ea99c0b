// What ThreadSanitizer is not to report, built into each program and test
// executable that runs threads: include this in exactly one of its sources.
// The C library guards its time-zone state (read by libarchive for the dates
// in an archive, on the workers) with a lock of its own that ThreadSanitizer
// cannot see.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
  return "race:tzset_internal\n";
}
#endif
