# Cross build for 64-bit ARM Linux (arm64: Raspberry Pi OS 64-bit) with
# Debian's cross compiler and the arm64 libraries of a multiarch system
# (libarchive-dev:arm64, libgtest-dev:arm64). The tests run under qemu-user.
set(LUMOV_TARGET_TRIPLET aarch64-linux-gnu)
set(LUMOV_TARGET_PROCESSOR aarch64)
set(LUMOV_TARGET_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
