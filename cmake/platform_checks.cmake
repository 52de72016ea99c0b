# What the host offers beyond POSIX. Each feature found is used; without it the
# program takes a POSIX fallback. LUMOV_PORTABLE_FALLBACKS=ON takes every
# fallback even where the feature is there, which is how a build for a host
# without them (macOS, the BSDs) is tested on Linux.
#
# Gives platform_features.h in LUMOV_GENERATED_INCLUDE_DIR, included by the
# platform's sources only.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)

option(LUMOV_PORTABLE_FALLBACKS "Use the POSIX fallback of every host feature beyond POSIX" OFF)

set(LUMOV_PLATFORM_FEATURES
    LUMOV_HAVE_O_PATH LUMOV_HAVE_ARENA_MAX
    LUMOV_HAVE_SCHED_GETAFFINITY LUMOV_HAVE_MKOSTEMP LUMOV_HAVE_STAT_MTIM)

if(LUMOV_PORTABLE_FALLBACKS)
  foreach(feature ${LUMOV_PLATFORM_FEATURES})
    set(${feature} 0)
  endforeach()
  message(STATUS "Host features beyond POSIX: none used (LUMOV_PORTABLE_FALLBACKS)")
else()
  check_cxx_symbol_exists(O_PATH fcntl.h LUMOV_HAVE_O_PATH)
  check_cxx_source_compiles("
    #include <malloc.h>
    int main() { return mallopt(M_ARENA_MAX, 1); }" LUMOV_HAVE_ARENA_MAX)
  check_cxx_source_compiles("
    #include <sched.h>
    int main() {
      cpu_set_t allowed;
      return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    }" LUMOV_HAVE_SCHED_GETAFFINITY)
  check_cxx_symbol_exists(mkostemp stdlib.h LUMOV_HAVE_MKOSTEMP)
  check_cxx_source_compiles("
    #include <sys/stat.h>
    int main() { struct stat info{}; return static_cast<int>(info.st_mtim.tv_nsec); }"
    LUMOV_HAVE_STAT_MTIM)
endif()

foreach(feature ${LUMOV_PLATFORM_FEATURES})
  if(${feature})
    set(${feature} 1)
  else()
    set(${feature} 0)
  endif()
endforeach()

set(LUMOV_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/platform_features.h.in
               ${LUMOV_GENERATED_INCLUDE_DIR}/platform_features.h @ONLY)
