# Cross-building for IBM Z Linux, big-endian (Debian's s390x).
set(KIT_CROSS_PROCESSOR s390x)
set(KIT_CROSS_TRIPLE s390x-linux-gnu)
set(KIT_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
