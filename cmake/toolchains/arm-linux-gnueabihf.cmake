# Cross build for 32-bit ARM Linux (armhf: Raspberry Pi OS 32-bit, where long
# is 32 bits) with Debian's cross compiler and the armhf libraries of a
# multiarch system (libarchive-dev:armhf, libgtest-dev:armhf). The tests run
# under qemu-user.
set(LUMOV_TARGET_TRIPLET arm-linux-gnueabihf)
set(LUMOV_TARGET_PROCESSOR arm)
set(LUMOV_TARGET_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
