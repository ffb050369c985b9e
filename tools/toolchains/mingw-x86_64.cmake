# Cross-building for 64-bit Windows (x86_64) with mingw-w64.
set(KIT_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
