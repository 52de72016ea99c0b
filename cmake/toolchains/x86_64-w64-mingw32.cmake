# Windows x86-64 with mingw-w64 (the posix thread model, for std::thread), one
# static lumov.exe with no runtime DLLs beside it. The tests run under wine.
#   cmake -S . -B build-windows \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
#     -DLUMOV_WINDOWS_PREFIX="$(setup/build-windows-libraries)"
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LUMOV_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${LUMOV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMOV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMOV_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${LUMOV_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${LUMOV_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# The libraries built for Windows (setup/build-windows-libraries) come first.
set(LUMOV_WINDOWS_PREFIX "" CACHE PATH "Prefix of the libraries built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${LUMOV_MINGW_TRIPLET} ${LUMOV_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# The C and C++ runtimes and the threads library linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(LUMOV_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(LUMOV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMOV_WINE})
endif()
