# The Linux program for s390x, built with Debian's cross compiler, run under qemu-s390x.
set(PELVOR_CROSS_PROCESSOR s390x)
set(PELVOR_CROSS_TRIPLE s390x-linux-gnu)
set(PELVOR_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
