# Cross-building for Linux on another processor with Debian's cross
# compilers, for the processor that the including toolchain file names:
# KIT_CROSS_PROCESSOR (CMake's name), KIT_CROSS_TRIPLE (the compilers' prefix)
# and KIT_QEMU (qemu's name of the processor). The tests run under qemu's
# user mode: qemu-<processor>-static run directly, with the target's C and
# C++ libraries from /usr/<triple>; nothing is registered in the host kernel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KIT_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${KIT_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KIT_CROSS_TRIPLE}-g++)
set(CMAKE_STRIP ${KIT_CROSS_TRIPLE}-strip CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${KIT_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(KIT_QEMU_PROGRAM /usr/bin/qemu-${KIT_QEMU}-static)
set(KIT_QEMU_ROOT /usr/${KIT_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR ${KIT_QEMU_PROGRAM} -L ${KIT_QEMU_ROOT})
