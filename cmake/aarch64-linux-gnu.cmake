# Cross-compiling for 64-bit ARM Linux (Debian arm64, Raspberry Pi OS 64-bit) with Debian's
# cross compiler (g++-aarch64-linux-gnu) against Debian's arm64 libraries, installed beside the
# build machine's own by multiarch (scripts/bootstrap arm64).
# Use: cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# (scripts/build-arm64 does that).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VORNEL_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross compiler's own sysroot (/usr/aarch64-linux-gnu: its libc and libstdc++) and the
# multiarch folders of the arm64 packages (/usr/lib/aarch64-linux-gnu, /usr/include with
# /usr/include/aarch64-linux-gnu), which CMake finds below / by the library architecture.
set(CMAKE_LIBRARY_ARCHITECTURE ${VORNEL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${VORNEL_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs that the build runs (the manual page and the XScreenSaver file, written by
# vornel-config) and the tests run under Debian's user-mode emulator, with the arm64 packages'
# own loader and libraries (/lib/ld-linux-aarch64.so.1 and /usr/lib/aarch64-linux-gnu, from
# libc6:arm64, which every :arm64 library brings). Not with -L /usr/aarch64-linux-gnu: the cross
# compiler's sysroot holds a loader of another build of the C library (libc6-arm64-cross) than
# the libc.so.6 that the loader then finds in the multiarch folders, and the mixed pair hangs
# in the first pthread_create.
find_program(VORNEL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(VORNEL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORNEL_QEMU_AARCH64})
endif()

# Debian's hardening flags are the target's (cmake/hardening.cmake): dpkg-buildflags gives
# amd64's otherwise, some of which (Debian 13's -fcf-protection) an arm64 compiler refuses.
set(VORNEL_DEB_HOST_ARCH arm64)
