# Cross-compiling the Windows program with mingw-w64 on a Debian machine.
#
#   cmake --preset windows      (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows.cmake)
#
# The -posix compilers are the ones with std::mutex and std::thread, which GoogleTest needs.
# Test executables run through wine, so CTest can run the unit tests on this machine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELVOR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELVOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELVOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PELVOR_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PELVOR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian installs the 64-bit loader off PATH. It has no preloader and loads at a fixed address:
# with address-space randomisation its heap now and then lands on the page wine needs for its
# shared user data and wine fails to start, so it is started without randomisation.
set(CMAKE_CROSSCOMPILING_EMULATOR setarch x86_64 -R /usr/lib/wine/wine64)
