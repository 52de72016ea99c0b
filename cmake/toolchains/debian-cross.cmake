# What the Debian cross toolchain files share: the compiler of the triplet,
# the target's libraries from the multiarch folders (/usr/lib/<triplet>), and
# qemu-user as the emulator that ctest and the whole-run tests run the
# programs under.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${LUMOV_TARGET_PROCESSOR})
set(CMAKE_C_COMPILER ${LUMOV_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LUMOV_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${LUMOV_TARGET_TRIPLET})

# Headers, libraries and package files from the system's folders (multiarch:
# /usr/include, /usr/lib/<triplet>) and the cross compiler's own, programs
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMOV_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${LUMOV_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)

find_program(LUMOV_QEMU ${LUMOV_TARGET_EMULATOR})
if(NOT LUMOV_QEMU)
  set(LUMOV_QEMU ${LUMOV_TARGET_EMULATOR})  # installed later: found on PATH by then
endif()
# The programs run with the multiarch loader and libraries (libc6:<arch>,
# which libarchive-dev:<arch> brings), not with "-L /usr/<triplet>": that
# loader, of the cross compiler's own C library, would take the multiarch C
# library of another build, and a program hangs or crashes at its first thread.
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMOV_QEMU})

