# Cross-building for 64-bit ARM Linux (Debian's arm64).
set(KIT_CROSS_PROCESSOR aarch64)
set(KIT_CROSS_TRIPLE aarch64-linux-gnu)
set(KIT_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
