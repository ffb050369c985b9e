# Cross-building for 32-bit ARM Linux with hardware floating point
# (Debian's armhf).
set(KIT_CROSS_PROCESSOR arm)
set(KIT_CROSS_TRIPLE arm-linux-gnueabihf)
set(KIT_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
