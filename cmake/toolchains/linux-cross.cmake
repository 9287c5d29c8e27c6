# Cross-compiling the Linux program for another processor with Debian's cross compilers, the
# programs run under qemu's user-mode emulator. Included by one small file per target, which sets
# PELVOR_CROSS_PROCESSOR (the processor's name for CMake), PELVOR_CROSS_TRIPLE (the GNU triple of
# the compilers and of /usr/<triple>) and PELVOR_CROSS_QEMU (the emulator's name for it):
#
#   cmake --preset linux-s390x    (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-s390x.cmake)
#
# Every executable is linked statically (CMakeLists.txt, tests/CMakeLists.txt), so the emulator
# needs no copy of the target's shared libraries.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PELVOR_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${PELVOR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PELVOR_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${PELVOR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the target's programs through the emulator, and the tests that start a program of
# their own (the probe, the end-to-end tests) are given the same command as PELVOR_EMULATOR.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${PELVOR_CROSS_QEMU})
