# The Linux program for i686, built with Debian's cross compiler, run under qemu-i386.
set(PELVOR_CROSS_PROCESSOR i686)
set(PELVOR_CROSS_TRIPLE i686-linux-gnu)
set(PELVOR_CROSS_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
