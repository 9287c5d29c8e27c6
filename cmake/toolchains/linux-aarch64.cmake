# The Linux program for aarch64, built with Debian's cross compiler, run under qemu-aarch64.
set(PELVOR_CROSS_PROCESSOR aarch64)
set(PELVOR_CROSS_TRIPLE aarch64-linux-gnu)
set(PELVOR_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
