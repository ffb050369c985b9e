# Cross-building for Windows with mingw-w64, for the processor that the
# including toolchain file names in KIT_MINGW_PROCESSOR (i686 or x86_64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KIT_MINGW_PROCESSOR})
set(triple ${KIT_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_STRIP ${triple}-strip CACHE FILEPATH "")  # cpack strips the ZIP's programs with it
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The tests run under Debian sid's wine, whose WoW64 mode runs 32-bit
# programs where the kernel cannot; tools/wine-sid.sh keeps it in a root of
# its own ("sh tools/wine-sid.sh setup" makes it once; running needs root).
get_filename_component(KIT_WINE_SID ${CMAKE_CURRENT_LIST_DIR}/../wine-sid.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${KIT_WINE_SID} run)
